// The coordinator and the bridge over the real offline store (through the
// headless command driver) and the real local POS service. Nothing in between
// is replaced; only navigator.onLine is set, as the browser would report it.
import { rmSync } from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import type { OutboxOperation } from "../desktop/offlineRecords";
import { setBrowserOnline } from "../testing/fakeDesktopStore";
import {
  binariesPresent,
  invokeBinary,
  scratchDir,
  serviceBinary,
  startInvokeDriver,
  startLocalService,
  type InvokeDriver,
  type RunningService,
} from "../testing/localBinaries";

// On CI the binaries are always built first, so their absence is a fault of
// the build, not a reason to skip.
if (!binariesPresent && process.env.CI) {
  throw new Error(`offline sync integration needs ${invokeBinary} and ${serviceBinary}`);
}
if (!binariesPresent) {
  console.warn(`offline sync integration skipped: build ${invokeBinary} and ${serviceBinary} first`);
}

describe.skipIf(!binariesPresent)("offline sync against the real store and service", () => {
  let service: RunningService;
  let deviceA: InvokeDriver;
  let deviceB: InvokeDriver;
  let scratch: string;
  let tenantId: string;
  let userId: string;
  const pushAnswers: Array<{ results: Array<{ operationId: string; status: string; cursor: number }> }> = [];
  const pushedBatches: OutboxOperation[][] = [];
  const pulledEvents: Array<{ aggregateKey: string; payload: unknown; serverResult?: unknown }> = [];
  type Option = { id: string; name: string };
  type Bootstrap = { [list: string]: Option[] | undefined } & { products?: Option[] };
  let ids: {
    branch: string;
    seller: string;
    cash: string;
    walkIn: string;
    location: string;
    otherLocation: string;
    priceList: string;
    products: string[];
  };

  // Loaded after the service is up, so the build settings can point at it.
  let api: typeof import("../api");
  let sync: typeof import("./offlineSyncCoordinator");
  let transportModule: typeof import("./cloudSyncTransport");
  let bridge: typeof import("../desktop/offlineBridge");

  beforeAll(async () => {
    scratch = scratchDir("qpos-web-sync-");
    service = await startLocalService(path.join(scratch, "service"));
    deviceA = startInvokeDriver(path.join(scratch, "device-a.sqlite3"));
    deviceB = startInvokeDriver(path.join(scratch, "device-b.sqlite3"));

    vi.doMock("../config/buildSettings", () => {
      const settings = { ...__QPOS_BUILD_SETTINGS__, posApiUrl: service.origin, authUrl: service.origin };
      return { buildSettings: settings, APP_VERSION: settings.version };
    });
    api = await import("../api");
    sync = await import("./offlineSyncCoordinator");
    transportModule = await import("./cloudSyncTransport");
    bridge = await import("../desktop/offlineBridge");
    const { getHostedAuthClient } = await import("../remote/hostedAuth");

    // Watch the push exchanges without changing them.
    const realFetch = globalThis.fetch;
    vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
      const response = await realFetch(input, init);
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (url.endsWith("/v1/offline/push")) {
        pushedBatches.push((JSON.parse(String(init?.body)) as { operations: OutboxOperation[] }).operations);
        pushAnswers.push(await response.clone().json());
      }
      if (url.includes("/v1/offline/pull?")) {
        pulledEvents.push(...((await response.clone().json()) as { events: typeof pulledEvents }).events);
      }
      return response;
    });

    const hosted = getHostedAuthClient()!;
    const { data, error } = await hosted.auth.signInWithPassword({ email: "dueno@demo.local", password: "demo1234" });
    if (error) throw error;
    userId = data.user!.id;
    const tenants = await hosted.from("tenants").select("id,display_name");
    if (tenants.error) throw tenants.error;
    const demo = (tenants.data as Array<{ id: string; display_name: string }>).find((t) => t.display_name === "Tienda Demo");
    tenantId = demo!.id;

    // The demo business's own ids, so that the service's business rules take
    // the queued operations as the counter would send them.
    const commercial = await api.apiRequest<Bootstrap>("/v1/commercial/bootstrap", tenantId);
    const inventory = await api.apiRequest<Bootstrap>("/v1/inventory/bootstrap", tenantId);
    const named = (list: Option[] | undefined, name?: string) => (name ? list?.find((o) => o.name === name) : list?.[0])!.id;
    ids = {
      branch: named(commercial.branches),
      seller: named(commercial.sellers),
      cash: named(commercial.paymentMethods, "Efectivo"),
      walkIn: named(commercial.customers, "Consumidor final"),
      location: named(inventory.locations),
      otherLocation: inventory.locations![1]!.id,
      priceList: named(inventory.priceLists),
      products: inventory.products!.slice(0, 9).map((p) => p.id),
    };

    const expiresAt = new Date(Date.now() + 24 * 3600 * 1000).toISOString();
    for (const device of [deviceB, deviceA]) {
      window.__QUARVEL_DESKTOP__ = device.channel;
      await bridge.DesktopOfflineBridge.grant({
        tenantId,
        userId,
        loginIdentifier: "dueno@demo.local",
        offlineUnlockSecret: "demo1234",
        permissionSnapshot: { version: 1, userId, selectedTenantId: tenantId },
        expiresAt,
      });
    }
  });

  afterAll(async () => {
    await Promise.all([deviceA?.stop(), deviceB?.stop(), service?.stop()]);
    vi.doUnmock("../config/buildSettings");
    if (scratch) rmSync(scratch, { recursive: true, force: true });
  });

  // n units of the n-th demo product at 2 500 each, paid in cash.
  const sale = (n: number) => ({
    requestId: crypto.randomUUID(),
    branchId: ids.branch,
    customerId: ids.walkIn,
    documentType: "remittance" as const,
    invoiceDiscountPercent: 0,
    lines: [{ discountPercent: 0, productId: ids.products[n]!, quantity: n, unitPriceCop: 2500 }],
    locationId: ids.location,
    paymentMethodId: ids.cash,
    payments: [{ paymentMethodId: ids.cash, amountCop: 2500 * n }],
    priceListId: ids.priceList,
    receivedCop: 2500 * n,
    sellerId: ids.seller,
  });

  const status = () => bridge.DesktopOfflineBridge.status();
  const coordinator = () => sync.offlineSyncCoordinator;

  // The indicator's snapshot is derived from the store's counts at every step.
  async function expectSnapshotOf(phase: string) {
    const counts = await status();
    expect(coordinator().getSnapshot()).toEqual({
      phase,
      pendingCount: counts.pending + counts.inFlight + counts.retryWait,
      conflictCount: counts.conflicts,
      errorCount: counts.failed,
      tenantId,
    });
    return counts;
  }

  it("offline, two sales and a stock exit go to the outbox of device A", async () => {
    window.__QUARVEL_DESKTOP__ = deviceA.channel;
    setBrowserOnline(false);
    await coordinator().setTenant(tenantId);
    const queued = [
      await api.createSale(tenantId, sale(1)),
      await api.createSale(tenantId, sale(2)),
      await api.createInventoryMovement(tenantId, {
        effectiveDate: "2026-12-18",
        kind: "exit",
        lines: [{ productId: ids.products[1]!, quantity: 1 }],
        locationId: ids.location,
        reason: "merma",
      }),
    ];
    expect(queued.map((result) => api.isOfflineDesktop() && (result as { offlineQueued?: boolean }).offlineQueued)).toEqual([true, true, true]);
    const counts = await expectSnapshotOf("offline");
    expect(counts).toMatchObject({ pending: 3, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0, cursor: 0 });
    expect(pushedBatches).toHaveLength(0);
  });

  it("back online, one run pushes all three and records them with the server's cursor", async () => {
    setBrowserOnline(true);
    const transport = transportModule.createCloudSyncTransport();
    await expect(transport.offlineCapabilities(tenantId)).resolves.toEqual({ cloudWorkerReady: true });
    coordinator().configureCloudTransport(transport);
    await coordinator().flush();

    expect(pushedBatches).toHaveLength(1);
    expect(pushedBatches[0]?.map((op) => [op.kind, op.sequence])).toEqual([
      ["sale.create", 1],
      ["sale.create", 2],
      ["inventory.movement", 3],
    ]);
    expect(pushAnswers[0]?.results.map((r) => r.status)).toEqual(["applied", "applied", "applied"]);
    const counts = await expectSnapshotOf("synced");
    expect(counts).toMatchObject({ pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0 });
    // Accepted with the push's cursor, then moved on by the pull of the three changes.
    expect(counts.cursor).toBeGreaterThanOrEqual(Math.max(...pushAnswers[0]!.results.map((r) => r.cursor)));
    expect(counts.cursor).toBeGreaterThanOrEqual(3);
    const sales = await bridge.DesktopOfflineBridge.projection("sale.create", `branch:${ids.branch}:sales`);
    expect(sales).toMatchObject({ syncStatus: "synced", aggregateVersion: 2 });
  });

  it("a change made on device B is pulled into device A's projections", async () => {
    window.__QUARVEL_DESKTOP__ = deviceB.channel;
    const deviceBCoordinator = new sync.OfflineSyncCoordinator();
    deviceBCoordinator.configureCloudTransport(transportModule.createCloudSyncTransport());
    await deviceBCoordinator.setTenant(tenantId);
    await deviceBCoordinator.flush();
    const fromB = await deviceBCoordinator.enqueue(
      {
        kind: "inventory.movement",
        aggregateKey: `location:${ids.otherLocation}:inventory`,
        baseVersion: 0,
        payload: {
          effectiveDate: "2026-12-18",
          kind: "entry",
          lines: [{ productId: ids.products[8]!, quantity: 12, unitCostCop: 1800 }],
          locationId: ids.otherLocation,
        },
      },
      ["inventory", "products"],
    );
    await deviceBCoordinator.flush();
    expect(await status()).toMatchObject({ pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0 });

    window.__QUARVEL_DESKTOP__ = deviceA.channel;
    const cursorBefore = (await status()).cursor;
    await coordinator().flush();
    const pulled = await bridge.DesktopOfflineBridge.projection("inventory.movement", `location:${ids.otherLocation}:inventory`);
    expect(pulled).toMatchObject({ syncStatus: "synced", aggregateVersion: 1 });
    const remote = pulledEvents.filter((e) => e.aggregateKey === `location:${ids.otherLocation}:inventory`).at(-1);
    expect(JSON.stringify(remote)).toContain(fromB.operationId);
    expect(pulled?.value).toEqual(remote?.serverResult ?? remote?.payload);
    const counts = await expectSnapshotOf("synced");
    expect(counts.cursor).toBeGreaterThan(cursorBefore);
  });

  it("pushing the same operations again gives duplicates and changes nothing locally", async () => {
    const before = await status();
    const deviceId = await bridge.DesktopOfflineBridge.deviceId();
    const repeat = await transportModule.createCloudSyncTransport().push(tenantId, deviceId, pushedBatches[0]!);
    expect(repeat.map((r) => r.status)).toEqual(["duplicate", "duplicate", "duplicate"]);
    await coordinator().flush();
    expect(await expectSnapshotOf("synced")).toEqual(before);
  });
});
