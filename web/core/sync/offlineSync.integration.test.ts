// The coordinator and the bridge over the real offline store (through the
// headless command driver) and the real local POS service. Nothing in between
// is replaced; only navigator.onLine is set, as the browser would report it.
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

if (!binariesPresent) {
  console.warn(`offline sync integration skipped: build ${invokeBinary} and ${serviceBinary} first`);
}

describe.skipIf(!binariesPresent)("offline sync against the real store and service", () => {
  let service: RunningService;
  let deviceA: InvokeDriver;
  let deviceB: InvokeDriver;
  let tenantId: string;
  let userId: string;
  const pushAnswers: Array<{ results: Array<{ operationId: string; status: string; cursor: number }> }> = [];
  const pushedBatches: OutboxOperation[][] = [];

  // Loaded after the service is up, so the build settings can point at it.
  let api: typeof import("../api");
  let sync: typeof import("./offlineSyncCoordinator");
  let transportModule: typeof import("./cloudSyncTransport");
  let bridge: typeof import("../desktop/offlineBridge");

  beforeAll(async () => {
    const scratch = scratchDir("qpos-web-sync-");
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
  });

  const sale = (n: number) => ({
    requestId: crypto.randomUUID(),
    branchId: "demo-branch",
    customerId: "consumidor-final",
    documentType: "remittance" as const,
    invoiceDiscountPercent: 0,
    lines: [{ discountPercent: 0, productId: `p-${n}`, quantity: n, unitPriceCop: 2500 }],
    locationId: "demo-location",
    paymentMethodId: "cash",
    priceListId: "general",
    receivedCop: 2500 * n,
    sellerId: "seller-1",
  });

  it("queues offline, pushes when online, pulls another device's change and sees a repeat as a duplicate", async () => {
    const coordinator = sync.offlineSyncCoordinator;
    const status = () => bridge.DesktopOfflineBridge.status();
    window.__QUARVEL_DESKTOP__ = deviceA.channel;

    // Offline on device A: two sales and a stock exit go to the outbox.
    setBrowserOnline(false);
    await coordinator.setTenant(tenantId);
    const queued = [
      await api.createSale(tenantId, sale(1)),
      await api.createSale(tenantId, sale(2)),
      await api.createInventoryMovement(tenantId, {
        effectiveDate: "2026-12-18",
        kind: "exit",
        lines: [{ productId: "p-1", quantity: 1 }],
        locationId: "demo-location",
        reason: "damage",
      }),
    ];
    expect(queued.every((result) => (result as { offlineQueued?: boolean }).offlineQueued === true)).toBe(true);
    expect(await status()).toMatchObject({ pending: 3, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0, cursor: 0 });
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "offline", pendingCount: 3, conflictCount: 0, errorCount: 0, tenantId });
    expect(pushedBatches).toHaveLength(0);

    // Back online with the service's worker ready: one run pushes all three.
    setBrowserOnline(true);
    const transport = transportModule.createCloudSyncTransport();
    await expect(transport.offlineCapabilities(tenantId)).resolves.toEqual({ cloudWorkerReady: true });
    coordinator.configureCloudTransport(transport);
    await coordinator.flush();
    await coordinator.flush();

    expect(pushedBatches[0]?.map((op) => op.kind)).toEqual(["sale.create", "sale.create", "inventory.movement"]);
    expect(pushAnswers[0]?.results.map((r) => r.status)).toEqual(["applied", "applied", "applied"]);
    const afterPush = await status();
    expect(afterPush).toMatchObject({ pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0 });
    expect(afterPush.cursor).toBeGreaterThanOrEqual(Math.max(...pushAnswers[0]!.results.map((r) => r.cursor)));
    expect(afterPush.cursor).toBeGreaterThanOrEqual(3);
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "synced", pendingCount: 0, conflictCount: 0, errorCount: 0 });
    const salesProjection = await bridge.DesktopOfflineBridge.projection("sale.create", "branch:demo-branch:sales");
    expect(["accepted", "synced"]).toContain(salesProjection?.syncStatus);

    // Device B records a stock entry at another location and syncs it.
    window.__QUARVEL_DESKTOP__ = deviceB.channel;
    const other = new sync.OfflineSyncCoordinator();
    other.configureCloudTransport(transportModule.createCloudSyncTransport());
    await other.setTenant(tenantId);
    await other.flush();
    const fromB = await other.enqueue(
      { kind: "inventory.movement", aggregateKey: "location:bodega-norte:inventory", baseVersion: 0, payload: { kind: "entry", lines: [{ productId: "p-9", quantity: 12, unitCostCop: 1800 }], locationId: "bodega-norte", effectiveDate: "2026-12-18" } },
      ["inventory", "products"],
    );
    await other.flush();
    await other.flush();
    expect(await status()).toMatchObject({ pending: 0, inFlight: 0, conflicts: 0 });

    // Device A pulls it into its projections.
    window.__QUARVEL_DESKTOP__ = deviceA.channel;
    const cursorBefore = (await status()).cursor;
    await coordinator.flush();
    const pulled = await bridge.DesktopOfflineBridge.projection("inventory.movement", "location:bodega-norte:inventory");
    expect(pulled).toMatchObject({ syncStatus: "synced", aggregateVersion: 1 });
    expect(pulled?.value).toMatchObject({ operationId: fromB.operationId });
    expect((await status()).cursor).toBeGreaterThan(cursorBefore);
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "synced", pendingCount: 0, conflictCount: 0, errorCount: 0 });

    // The same operations pushed again are duplicates, and nothing changes locally.
    const deviceId = await bridge.DesktopOfflineBridge.deviceId();
    const repeat = await transport.push(tenantId, deviceId, pushedBatches[0]!);
    expect(repeat.map((r) => r.status)).toEqual(["duplicate", "duplicate", "duplicate"]);
    expect(await status()).toMatchObject({ pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0 });
  });
});
