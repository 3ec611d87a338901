// The desktop shell end to end: an online sign-in writes an offline grant;
// a relaunch without a network unlocks it on the device.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { e2eDir } from "../../lib/binaries.mjs";
import { interfaceForFreePort } from "../../lib/buildWeb.mjs";
import { startService } from "../../lib/service.mjs";
import { DesktopSession, waitFor } from "../../lib/webdriver.mjs";
import { startXvfb } from "../../lib/xvfb.mjs";
import { desktopBinary, desktopEnv, missingForDesktop, serviceBinary } from "./desktopEnv.mjs";
import { storeQuery } from "./shellKit.mjs";

const reasons = missingForDesktop(["Xvfb", "WebKitWebDriver", "unshare", "ip", "sqlite3"]);

const activeGrants = (dataHome) => Number(storeQuery(dataHome, "SELECT count(*) FROM offline_session_grants WHERE revoked_at IS NULL;"));

// On CI a missing piece is a broken build, not a reason to skip.
const skip = reasons.length > 0 && !process.env.CI ? `needs ${reasons.join("; ")}` : false;

describe("desktop shell: offline unlock after an online sign-in", { skip }, () => {
  let xvfb;
  let web;
  let service;
  let dataHome;
  let env;

  before(async () => {
    assert.deepEqual(reasons, [], `missing: ${reasons.join("; ")}`);
    xvfb = await startXvfb();
    web = await interfaceForFreePort();
    service = await startService({ binary: serviceBinary, port: web.port });
    dataHome = mkdtempSync(path.join(os.tmpdir(), "qpos-e2e-desktop-"));
    env = { ...desktopEnv(xvfb.display, dataHome), ...web.desktopEnv };
  });

  after(async () => {
    await service?.stop();
    web?.remove();
    await xvfb?.stop();
    if (dataHome) rmSync(dataHome, { recursive: true, force: true });
  });

  it("signs in online as the owner and leaves a grant in the store", async () => {
    const session = await DesktopSession.start({ binary: desktopBinary, env });
    try {
      await session.waitForText("Abre tu caja", 60_000);
      await session.screenshot("desktop-sign-in");
      await session.type('input[autocomplete="username"]', "dueno");
      await session.type('input[autocomplete="current-password"]', "demo1234");
      await session.click('button[type="submit"]');
      await waitFor("the shell", () => session.script("return !!document.querySelector('nav[aria-label=\"Módulos del punto de venta\"]');"), 30_000);
      await waitFor("the offline grant", () => activeGrants(dataHome) === 1, 30_000);
      await session.screenshot("desktop-online-shell");
    } finally {
      await session.close();
    }
  });

  it("unlocks the device offline: wrong password refused in Spanish, right one opens the offline shell", () => {
    const script = path.join(e2eDir, "tests", "desktop", "offlinePhase.mjs");
    const result = spawnSync("unshare", ["-n", "--", "sh", "-c", 'ip link set lo up && exec "$0" "$1"', process.execPath, script], {
      env: { ...env, QPOS_DESKTOP_BIN: desktopBinary },
      encoding: "utf8",
      timeout: 180_000,
    });
    assert.equal(result.status, 0, `offline phase failed:\n${result.stdout}\n${result.stderr}`);
  });
});
