// Pieces shared by the desktop tests of a day without network: the rig each
// one starts (display, interface build, service and the socket the shell
// reaches it by), the online sign-in that leaves a grant and the sale
// screen's data on the device, the service's own figures, and an offline
// phase run inside a network namespace whose network is given back on
// request. What drives a shell, inside a phase or out, is in shellKit.mjs.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before } from "node:test";
import { e2eDir } from "../../lib/binaries.mjs";
import { interfaceForFreePort } from "../../lib/buildWeb.mjs";
import { plugNetworkInto } from "../../lib/netns.mjs";
import { bridgePortToSocket } from "../../lib/relay.mjs";
import { startService } from "../../lib/service.mjs";
import { DesktopSession, waitFor } from "../../lib/webdriver.mjs";
import { startXvfb } from "../../lib/xvfb.mjs";
import { saleScreen } from "./counterPage.mjs";
import { desktopBinary, desktopEnv, missingForDesktop, serviceBinary } from "./desktopEnv.mjs";
import { READ_SESSION, signInThroughForm, storeQuery } from "./shellKit.mjs";

// What an offline day needs besides the two binaries: the display, the
// driver, the namespace tools and the store's reader.
const reasons = missingForDesktop(["Xvfb", "WebKitWebDriver", "unshare", "nsenter", "ip", "sqlite3"]);

// The `skip` of an offline day's describe. On CI a missing piece is a broken
// build, not a reason to skip.
export const offlineDaySkip = reasons.length > 0 && !process.env.CI ? `needs ${reasons.join("; ")}` : false;

// Registers, in the calling describe, the hooks that start and stop the rig
// of an offline day, and answers it; its fields are set once `before` ran:
// `xvfb`, `web`, `service`, `root` (a fresh folder: the store of a single
// counter, or the parent of one folder per counter) and `socketPath`, the
// service socket the shell reaches through the bridge.
// `rig.signIn(identifier, options)`: signInOnline on `root` (or
// `options.dataHome`); `rig.phaseEnv(extra, dataHome)`: the environment of
// an offline phase for the shell on `dataHome` (`root` unless given).
export function offlineDayRig(name) {
  const rig = {
    signIn: (identifier, options = {}) => signInOnline({ display: rig.xvfb.display, dataHome: rig.root, webEnv: rig.web.desktopEnv, identifier, ...options }),
    phaseEnv: (extra = {}, dataHome = rig.root) => ({
      ...desktopEnv(rig.xvfb.display, dataHome),
      ...rig.web.desktopEnv,
      QPOS_DESKTOP_BIN: desktopBinary,
      QPOS_SERVICE_SOCKET: rig.socketPath,
      QPOS_SERVICE_PORT: String(rig.web.port),
      ...extra,
    }),
  };

  before(async () => {
    assert.deepEqual(reasons, [], `missing: ${reasons.join("; ")}`);
    rig.xvfb = await startXvfb();
    rig.web = await interfaceForFreePort();
    rig.service = await startService({ binary: serviceBinary, port: rig.web.port });
    rig.root = mkdtempSync(path.join(os.tmpdir(), `qpos-e2e-${name}-`));
    rig.socketPath = path.join(rig.root, "service.sock");
    rig.bridge = await bridgePortToSocket(rig.socketPath, rig.web.port);
  });

  after(async () => {
    await rig.bridge?.close();
    await rig.service?.stop();
    rig.web?.remove();
    await rig.xvfb?.stop();
    if (rig.root) rmSync(rig.root, { recursive: true, force: true });
  });

  return rig;
}

// Signs in online in a fresh shell on `dataHome` and waits until the grant and
// both bootstraps are in its store; answers the page's session.
// `webEnv`: the interface build's part of the shell's environment;
// `whileOnline`: what else the day needs done with network, before the
// bootstraps are awaited (the screens it visits are cached too).
export async function signInOnline({ display, dataHome, webEnv, identifier, password = "demo1234", shot, whileOnline }) {
  const session = await DesktopSession.start({ binary: desktopBinary, env: { ...desktopEnv(display, dataHome), ...webEnv } });
  try {
    await signInThroughForm(session, identifier, password);
    await saleScreen(session);
    if (whileOnline) await whileOnline(session);
    await waitFor("the offline grant", () => storeQuery(dataHome, "SELECT count(*) FROM offline_session_grants WHERE revoked_at IS NULL;") === "1", 30_000);
    // Read before the grant existed, written once it did.
    await waitFor(
      "the bootstraps in the store's cache",
      () => Number(storeQuery(dataHome, "SELECT count(*) FROM read_model_cache WHERE cache_key LIKE '%bootstrap-v2';")) === 2,
      30_000,
    );
    if (shot) await session.screenshot(shot);
    return await session.script(READ_SESSION);
  } finally {
    await session.close();
  }
}

async function fromService(serviceUrl, session, route) {
  const answer = await fetch(`${serviceUrl}${route}`, { headers: { Authorization: `Bearer ${session.token}`, "x-tenant-id": session.tenantId } });
  const text = await answer.text();
  assert.equal(answer.status, 200, `${route} answered ${answer.status}: ${text}`);
  return JSON.parse(text);
}

// The service's sales and the stock of the named products, in the main
// warehouse and in all.
export async function counterFigures(serviceUrl, session, productNames) {
  const sales = (await fromService(serviceUrl, session, "/v1/sales?limit=100")).sales;
  const inventory = await fromService(serviceUrl, session, "/v1/inventory/bootstrap");
  const location = inventory.locations.find((l) => l.isDefault) ?? inventory.locations[0];
  const named = (name) => inventory.products.find((p) => p.name === name);
  const stock = Object.fromEntries(productNames.map((name) => [name, named(name).locationStock[location.id]]));
  // Over every warehouse, as the inventory page counts it.
  const totalStock = Object.fromEntries(productNames.map((name) => [name, named(name).stock]));
  return { sales, stock, totalStock };
}

// The register of the default branch as the service reports it.
export async function cashFigures(serviceUrl, session) {
  const commercial = await fromService(serviceUrl, session, "/v1/commercial/bootstrap");
  const branch = commercial.branches.find((b) => b.isDefault) ?? commercial.branches[0];
  return fromService(serviceUrl, session, `/v1/cash-register/status?branchId=${encodeURIComponent(branch.id)}`);
}

// One customer's portfolio as the service reports it: the balance, each
// invoice's balance by number, and the payments.
export async function portfolioFigures(serviceUrl, session, customerName) {
  const portfolio = await fromService(serviceUrl, session, "/v1/portfolio");
  const receivables = portfolio.receivables.filter((r) => r.customerName === customerName);
  const ids = new Set(receivables.map((r) => r.customerId));
  return {
    balanceCop: receivables.reduce((sum, r) => sum + r.balanceCop, 0),
    invoices: Object.fromEntries(receivables.map((r) => [r.saleNumber, r.balanceCop])),
    payments: portfolio.payments.filter((p) => ids.has(p.customerId)),
  };
}

// A cash sale of one unit of the named product recorded straight in the
// service, as another counter with network would: the same branch, the
// default warehouse and price list.
export async function sellElsewhere(serviceUrl, session, productName) {
  const commercial = await fromService(serviceUrl, session, "/v1/commercial/bootstrap");
  const inventory = await fromService(serviceUrl, session, "/v1/inventory/bootstrap");
  const pick = (list) => list.find((x) => x.isDefault) ?? list[0];
  const priceList = pick(inventory.priceLists);
  const product = inventory.products.find((p) => p.name === productName);
  const price = product.prices?.find((p) => p.priceListId === priceList.id)?.priceCop ?? product.salePriceCop;
  const body = {
    requestId: crypto.randomUUID(),
    branchId: pick(commercial.branches).id,
    locationId: pick(inventory.locations).id,
    sellerId: pick(commercial.sellers).id,
    customerId: commercial.customers.find((c) => c.name === "Consumidor final").id,
    priceListId: priceList.id,
    documentType: "remittance",
    lines: [{ productId: product.id, quantity: 1, unitPriceCop: price, discountPercent: 0, priceListId: priceList.id }],
    paymentMethodId: commercial.paymentMethods.find((m) => m.name === "Efectivo").id,
    receivedCop: price,
  };
  const answer = await fetch(`${serviceUrl}/v1/sales`, {
    method: "POST",
    headers: { Authorization: `Bearer ${session.token}`, "x-tenant-id": session.tenantId, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  const text = await answer.text();
  assert.ok(answer.ok, `the other counter's sale answered ${answer.status}: ${text}`);
  return price;
}

// Runs `script` inside a fresh network namespace with only loopback, and
// answers its "NEED_NETWORK" with a veth pair into that namespace; any other
// request line named in `requests` is answered with what its function
// returns. Resolves with the JSON of its "RESULT " line.
export function runOfflinePhase(scriptName, env, requests = {}) {
  return new Promise((resolve, reject) => {
    const script = path.join(e2eDir, "tests", "desktop", scriptName);
    const child = spawn("unshare", ["-n", "--", "sh", "-c", 'ip link set lo up && exec "$0" "$1"', process.execPath, script], { env, stdio: ["pipe", "pipe", "pipe"] });
    let output = "";
    let errors = "";
    let cable = null;
    const timer = setTimeout(() => child.kill("SIGKILL"), 420_000);
    const answered = new Set();
    child.stdout.on("data", (chunk) => {
      output += chunk.toString();
      for (const [line, answer] of Object.entries(requests)) {
        if (answered.has(line) || !output.includes(`${line}\n`)) continue;
        answered.add(line);
        Promise.resolve()
          .then(answer)
          .then(
            (reply) => child.stdin.write(`${reply}\n`),
            (error) => {
              errors += `${error.message}\n`;
              child.stdin.write("FAILED\n");
            },
          );
      }
      if (!cable && output.includes("NEED_NETWORK\n")) {
        try {
          cable = plugNetworkInto(child.pid);
          child.stdin.write("NETWORK_UP\n");
        } catch (error) {
          errors += `${error.message}\n`;
          child.stdin.write("NO_NETWORK\n");
        }
      }
    });
    child.stderr.on("data", (chunk) => {
      errors += chunk.toString();
    });
    child.on("error", reject);
    child.on("exit", (code) => {
      clearTimeout(timer);
      cable?.unplug();
      const line = output.split("\n").find((l) => l.startsWith("RESULT "));
      if (code !== 0 || !line) reject(new Error(`offline phase failed (${code}):\n${output}\n${errors}`));
      else resolve(JSON.parse(line.slice("RESULT ".length)));
    });
  });
}
