// What drives one desktop shell, in a test or in an offline phase: its store,
// the page's session, the online sign-in form, and what a phase runs with
// inside its network namespace beside the driver and the shell. A phase talks
// to the test outside by lines (runOfflinePhase in offlineDayKit.mjs answers
// them): it prints a request, such as "NEED_NETWORK", and waits for the answer
// on its input; its last line is "RESULT " + JSON. Nothing here registers
// tests, so a phase can load it as a plain script.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { createInterface } from "node:readline";
import { startServiceRelay } from "../../lib/relay.mjs";
import { DesktopSession, waitFor } from "../../lib/webdriver.mjs";
import { SHELL_NAV } from "./counterPage.mjs";
import { storeFile } from "./desktopEnv.mjs";

export function storeQuery(dataHome, sql) {
  const file = storeFile(dataHome);
  if (!existsSync(file)) return "";
  const result = spawnSync("sqlite3", [file, sql], { encoding: "utf8" });
  return result.status === 0 ? result.stdout.trim() : "";
}

// The page's hosted token and tenant, to ask the service directly.
export const READ_SESSION = `
  const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
  const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
  return { token: JSON.parse(localStorage.getItem(tokenKey)).access_token, tenantId: sessionStorage.getItem(tenantKey) };`;

// The online sign-in form of a shell just started, as the cashier fills it.
export async function signInThroughForm(session, identifier, password = "demo1234") {
  await session.waitForText("Abre tu caja", 60_000);
  await session.type('input[autocomplete="username"]', identifier);
  await session.type('input[autocomplete="current-password"]', password);
  await session.click('button[type="submit"]');
  await waitFor("the shell", () => session.script(`return !!document.querySelector('${SHELL_NAV}');`), 30_000);
}

let lines = null;
function nextLine() {
  lines ??= createInterface({ input: process.stdin });
  return new Promise((resolve) => lines.once("line", resolve));
}

// Prints `request` and fails with `failure` unless the test answers `expected`.
export async function ask(request, expected, failure) {
  console.log(request);
  if ((await nextLine()) !== expected) throw new Error(failure);
}

// A shell started on the phase's environment (phaseEnv in offlineDayKit.mjs),
// `env` laid over it.
export function startShell(env = {}) {
  return DesktopSession.start({ binary: process.env.QPOS_DESKTOP_BIN, env: { ...process.env, ...env } });
}

// Starts the relay to the service (`options` as startServiceRelay takes them
// besides the address) and asks the test for the network; answers the relay.
export async function networkBack(options = {}) {
  const relay = await startServiceRelay({ port: Number(process.env.QPOS_SERVICE_PORT), socketPath: process.env.QPOS_SERVICE_SOCKET, ...options });
  await ask("NEED_NETWORK", "NETWORK_UP", "the network did not come back");
  return relay;
}

// The failure of a phase with what the windows showed, for whoever reads the
// log: the pushes the relay saw and each window's text; the first window's
// screenshot is saved as `shot` when named.
export async function phaseFailure(error, { sessions, relay, shot }) {
  if (shot) await sessions[0]?.screenshot(shot).catch(() => undefined);
  const texts = await Promise.all(sessions.map((s) => s.pageText().catch(() => "")));
  const pushes = relay ? `\n--- pushes ---\n${JSON.stringify(relay.pushes)}` : "";
  const pages = texts.length > 1 ? `\n--- pages ---\n${texts.join("\n=====\n")}` : `\n--- page ---\n${texts[0] ?? ""}`;
  return new Error(`${error.message}${pushes}${pages}`);
}

// Runs the phase: prints its result as the last line and exits 0, or prints
// the failure and exits 1.
export function runPhase(phase) {
  phase().then(
    (result) => {
      if (result !== undefined) console.log(`RESULT ${JSON.stringify(result)}`);
      process.exit(0);
    },
    (error) => {
      console.error(error.stack ?? String(error));
      process.exit(1);
    },
  );
}
