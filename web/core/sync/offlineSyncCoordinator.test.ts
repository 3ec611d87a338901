import { beforeEach, describe, expect, it, vi } from "vitest";
import { TENANT_DATA_CHANGE_EVENT } from "../api/tenantDataChange";
import type { OutboxOperation } from "../desktop/offlineRecords";
import { setBrowserOnline, type FakeDesktopStore } from "../testing/fakeDesktopStore";
import type { FakeNetwork, RecordedRequest } from "../testing/fakeNetwork";
import { renderHook } from "@testing-library/react";
import { enableCloudSync, useCloudSync } from "./cloudSyncEnablement";
import { offlineSyncCoordinator } from "./offlineSyncCoordinator";
import { createCloudSyncTransport } from "./cloudSyncTransport";
import { OfflineSyncCoordinator } from "./offlineSyncCoordinator";
import { isOfflineQueued } from "./syncTypes";
import { ownerOnDevice } from "../testing/ownerDevice";

const TENANT = "tenant-1";
let network: FakeNetwork;
let store: FakeDesktopStore;
let coordinator: OfflineSyncCoordinator;
let pushResults: (operations: OutboxOperation[]) => unknown[];
let pullPages: Array<{ events: unknown[]; hasMore: boolean; nextCursor: number }>;

const sale = { kind: "sale.create" as const, aggregateKey: "branch:b1:sales", baseVersion: 0, payload: { totalCop: 1000 } };

async function queue(count: number): Promise<OutboxOperation[]> {
  const stored: OutboxOperation[] = [];
  for (let i = 0; i < count; i += 1) {
    stored.push((await store.invoke("desktop_offline_enqueue", { input: { ...sale, payload: { n: i } } })) as OutboxOperation);
  }
  store.calls.length = 0;
  return stored;
}

function storeCalls(...names: string[]) {
  return store.calls.filter((c) => names.includes(c.command)).map((c) => [c.command, c.args]);
}

beforeEach(async () => {
  ({ network, store } = await ownerOnDevice(TENANT));
  setBrowserOnline(true);
  pushResults = (operations) => operations.map((op, i) => ({ operationId: op.id, status: "applied", cursor: 10 + i }));
  pullPages = [];
  network.on("POST", "/v1/offline/devices", { body: { ok: true } });
  network.on("POST", "/v1/offline/push", (request) => ({
    body: { results: pushResults((request.body as { operations: OutboxOperation[] }).operations) },
  }));
  network.on("GET", "/v1/offline/pull", () => ({ body: pullPages.shift() ?? { events: [], hasMore: false, nextCursor: store.cursor } }));
  coordinator = new OfflineSyncCoordinator();
  coordinator.configureCloudTransport(createCloudSyncTransport());
  await coordinator.setTenant(TENANT);
  await coordinator.flush();
  network.requests.length = 0;
  store.calls.length = 0;
  store.pulled.length = 0;
});

describe("run guards", () => {
  it.each([
    ["the browser is offline", () => setBrowserOnline(false), "offline"],
    ["no transport is set", () => coordinator.configureCloudTransport(null), "synced"],
    ["the page is not in the desktop shell", () => delete window.__QUARVEL_DESKTOP__, "synced"],
  ])("when %s a run only refreshes the status", async (_case, arrange, phase) => {
    arrange();
    await coordinator.flush();
    expect(network.serviceRequests()).toHaveLength(0);
    expect(store.commands("desktop_offline_claim")).toHaveLength(0);
    expect(coordinator.getSnapshot()).toMatchObject({ phase, tenantId: TENANT });
  });

  it("without an active tenant nothing is sent and the store's missing session is no error", async () => {
    store.failing.set("desktop_offline_status", "no active offline session");
    const fresh = new OfflineSyncCoordinator();
    fresh.configureCloudTransport(createCloudSyncTransport());
    await fresh.flush();
    expect(network.serviceRequests()).toHaveLength(0);
    expect(fresh.getSnapshot()).toEqual({ phase: "synced", pendingCount: 0, conflictCount: 0, errorCount: 0 });
  });
});

describe("a sync run", () => {
  it("with nothing claimed makes no push but still pulls, broadcasts and refreshes", async () => {
    const topics: string[][] = [];
    const listener = (e: Event) => topics.push((e as CustomEvent<{ topics: string[] }>).detail.topics);
    window.addEventListener(TENANT_DATA_CHANGE_EVENT, listener);
    await coordinator.flush(["inventory"]);
    window.removeEventListener(TENANT_DATA_CHANGE_EVENT, listener);
    expect(network.serviceRequests().map((r) => `${r.method} ${r.path}`)).toEqual(["GET /v1/offline/pull"]);
    expect(topics).toEqual([["inventory"]]);
    expect(store.commands("desktop_offline_status").length).toBeGreaterThanOrEqual(2);
  });

  it("pushes the claimed operations unchanged with the device id and the tenant", async () => {
    const queued = await queue(2);
    await coordinator.flush();
    const [push] = network.to("POST", "/v1/offline/push");
    expect(push?.headers["x-tenant-id"]).toBe(TENANT);
    expect(push?.body).toEqual({ deviceId: store.deviceId, operations: queued });
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "synced", pendingCount: 0 });
  });

  it("records each result in claim order, as the outcome table says", async () => {
    const [applied, duplicate, conflict, conflictNoMessage, rejected, missing] = await queue(6);
    pushResults = () => [
      { operationId: rejected!.id, status: "rejected", cursor: 0 },
      { operationId: duplicate!.id, status: "duplicate", cursor: 12 },
      { operationId: conflict!.id, status: "conflict", cursor: 0, message: "La caja ya fue cerrada.", serverResult: { state: "closed" } },
      { operationId: applied!.id, status: "applied", cursor: 11, serverResult: { sale: { id: "s1" } } },
      { operationId: conflictNoMessage!.id, status: "conflict", cursor: 0 },
    ];
    await coordinator.flush();
    expect(storeCalls("desktop_offline_accept", "desktop_offline_conflict", "desktop_offline_retry")).toEqual([
      ["desktop_offline_accept", { input: { operationId: applied!.id, status: "applied", cursor: 11, serverResult: { sale: { id: "s1" } } } }],
      ["desktop_offline_accept", { input: { operationId: duplicate!.id, status: "duplicate", cursor: 12 } }],
      ["desktop_offline_conflict", { input: { operationId: conflict!.id, reason: "La caja ya fue cerrada.", serverValue: { state: "closed" } } }],
      ["desktop_offline_conflict", { input: { operationId: conflictNoMessage!.id, reason: "Conflicto con otro equipo." } }],
      ["desktop_offline_conflict", { input: { operationId: rejected!.id, reason: "Operación rechazada por el servidor." } }],
      ["desktop_offline_retry", { input: { operationId: missing!.id, error: "El servidor no confirmó la operación." } }],
    ]);
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "error", pendingCount: 1, conflictCount: 3 });
  });

  it.each([
    ["the push request fails", () => network.on("POST", "/v1/offline/push", { status: 500, body: { error: { message: "Servicio en mantenimiento." } } }), "Servicio en mantenimiento."],
    ["recording a result fails", () => store.failing.set("desktop_offline_accept", ""), "No fue posible sincronizar."],
  ])("when %s every claimed operation goes back to retry with the failure text", async (_case, arrange, error) => {
    const queued = await queue(2);
    arrange();
    await coordinator.flush();
    expect(storeCalls("desktop_offline_retry")).toEqual(queued.map((op) => ["desktop_offline_retry", { input: { operationId: op.id, error } }]));
  });

  it("registers the device once per tenant and transport", async () => {
    const registrations = () => network.to("POST", "/v1/offline/devices");
    await coordinator.flush();
    expect(registrations()).toHaveLength(0);
    coordinator.configureCloudTransport(createCloudSyncTransport());
    await coordinator.flush();
    await coordinator.flush();
    await coordinator.setTenant("tenant-2");
    await vi.waitFor(() => expect(registrations()).toHaveLength(2));
    expect(registrations().map((r) => [r.headers["x-tenant-id"], r.body])).toEqual([
      [TENANT, { deviceId: store.deviceId, name: "Quarvel POS Desktop", platform: "desktop" }],
      ["tenant-2", { deviceId: store.deviceId, name: "Quarvel POS Desktop", platform: "desktop" }],
    ]);
  });

  it("a registration failure ends the run before any claim and shows an error", async () => {
    await queue(1);
    coordinator.configureCloudTransport(createCloudSyncTransport());
    network.on("POST", "/v1/offline/devices", { status: 503, body: {} });
    await expect(coordinator.flush()).resolves.toBeUndefined();
    expect(store.commands("desktop_offline_claim")).toHaveLength(0);
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "error", errorCount: 1 });
  });

  it.each([
    ["the push answer is lost", () => network.on("POST", "/v1/offline/push", () => Promise.reject(new TypeError("Failed to fetch")))],
    ["an operation is missing from the answer", () => (pushResults = () => [])],
  ])("when %s, no pull runs until the retry is answered, so the operation never meets its own change", async (_case, arrange) => {
    const [op] = await queue(1);
    arrange();
    await coordinator.flush();
    expect(store.state(op!.id)).toBe("retry_wait");
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(0);

    store.outbox[0]!.state = "pending";
    pushResults = (operations) => operations.map((o) => ({ operationId: o.id, status: "duplicate", cursor: 21 }));
    network.on("POST", "/v1/offline/push", (request) => ({ body: { results: pushResults((request.body as { operations: OutboxOperation[] }).operations) } }));
    await coordinator.flush();
    expect(store.state(op!.id)).toBe("accepted");
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(1);
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "synced", pendingCount: 0, conflictCount: 0 });
  });

  it("a pull failure after a push keeps the push results recorded", async () => {
    const [op] = await queue(1);
    network.on("GET", "/v1/offline/pull", { status: 502, body: {} });
    await coordinator.flush();
    expect(store.state(op!.id)).toBe("accepted");
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "error", errorCount: 1 });
  });

  it("is single-flight: a flush during a run gets that run and no second one starts", async () => {
    const first = coordinator.flush();
    const second = coordinator.flush(["purchases"]);
    expect(second).toBe(first);
    await first;
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(1);
    await coordinator.flush();
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(2);
  });
});

describe("the pull loop", () => {
  const event = (n: number, extra: Record<string, unknown> = {}) => ({
    kind: "sale.create",
    aggregateKey: `branch:b${n}:sales`,
    aggregateVersion: n,
    payload: { local: n },
    ...extra,
  });
  const pulledCursors = (requests: RecordedRequest[]) => requests.map((r) => r.url.search);

  it("starts from the store's cursor and follows nextCursor while hasMore", async () => {
    store.cursor = 40;
    pullPages = [
      { events: [event(1)], hasMore: true, nextCursor: 41 },
      { events: Array.from({ length: 100 }, (_, i) => event(i + 2)), hasMore: false, nextCursor: 141 },
    ];
    await coordinator.flush();
    expect(pulledCursors(network.to("GET", "/v1/offline/pull"))).toEqual(["?cursor=40&limit=100", "?cursor=41&limit=100"]);
    expect(store.pulled.map((b) => [b.events.length, b.hasMore, b.nextCursor])).toEqual([[1, true, 41], [100, false, 141]]);
    expect(store.commands("desktop_offline_status").length).toBe(2);
  });

  it("hands events to the store with serverResult as the payload and without the serverResult key", async () => {
    pullPages = [{
      events: [event(1, { serverResult: { sale: { id: "s1" } }, sequence: 9 }), event(2, { serverResult: null })],
      hasMore: false,
      nextCursor: 5,
    }];
    await coordinator.flush();
    expect(store.pulled[0]?.events).toStrictEqual([
      { kind: "sale.create", aggregateKey: "branch:b1:sales", aggregateVersion: 1, payload: { sale: { id: "s1" } }, sequence: 9 },
      { kind: "sale.create", aggregateKey: "branch:b2:sales", aggregateVersion: 2, payload: { local: 2 } },
    ]);
  });

  it("stops when a page claims more without moving the cursor", async () => {
    store.cursor = 7;
    pullPages = [{ events: [], hasMore: true, nextCursor: 7 }, { events: [], hasMore: true, nextCursor: 7 }];
    await coordinator.flush();
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(1);
  });
});

describe("status and enqueue", () => {
  it.each([
    ["offline wins over everything", false, { pending: 1, conflicts: 1 }, "offline"],
    ["a conflict needs attention", true, { conflicts: 1 }, "error"],
    ["a failed operation needs attention", true, { failed: 1 }, "error"],
    ["waiting operations are syncing", true, { retryWait: 2 }, "syncing"],
    ["nothing waiting is synced", true, {}, "synced"],
  ])("refreshStatus: %s", async (_case, online, counts, phase) => {
    setBrowserOnline(online);
    vi.spyOn(store, "status").mockReturnValue({ cursor: 0, pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0, dianPendingCloud: 0, ...counts });
    await coordinator.refreshStatus();
    expect(coordinator.getSnapshot().phase).toBe(phase);
  });

  it("counts pending, in flight and waiting operations as pending", async () => {
    vi.spyOn(store, "status").mockReturnValue({ cursor: 0, pending: 1, inFlight: 2, retryWait: 3, conflicts: 4, failed: 5, dianPendingCloud: 9 });
    await coordinator.refreshStatus();
    expect(coordinator.getSnapshot()).toEqual({ phase: "error", pendingCount: 6, conflictCount: 4, errorCount: 5, tenantId: TENANT });
  });

  it("enqueue while offline stores the operation, shows it pending and starts no run", async () => {
    setBrowserOnline(false);
    const listener = vi.fn();
    coordinator.subscribe(listener);
    const queued = await coordinator.enqueue(sale, ["sales"]);
    expect(queued).toEqual({ offlineQueued: true, operationId: store.outbox[0]?.operation.id, queuedAt: store.outbox[0]?.operation.occurredAt });
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "offline", pendingCount: 1 });
    expect(listener).toHaveBeenCalled();
    expect(store.commands("desktop_offline_claim")).toHaveLength(0);
  });

  it("two enqueues in quick succession online share one run", async () => {
    await coordinator.enqueue(sale, ["sales"]);
    await coordinator.enqueue({ ...sale, payload: { n: 2 } }, ["sales"]);
    await vi.waitFor(() => expect(store.commands("desktop_offline_status").length).toBeGreaterThanOrEqual(4));
    await coordinator.flush();
    expect(network.to("POST", "/v1/offline/push")).toHaveLength(1);
  });

  it("outside the desktop shell enqueue fails with its text", async () => {
    delete window.__QUARVEL_DESKTOP__;
    await expect(coordinator.enqueue(sale, ["sales"])).rejects.toThrow("La cola offline solo está disponible en Quarvel POS Desktop.");
  });
});

describe("cloud transport enablement", () => {
  it.each([
    ["ready", { cloudWorkerReady: true }, 200, 1],
    ["not ready", { cloudWorkerReady: false }, 200, 0],
    ["failing", { error: { message: "x" } }, 500, 0],
  ])("with the capabilities %s", async (_case, body, status, pushes) => {
    coordinator.configureCloudTransport(null);
    await queue(1);
    network.on("GET", "/v1/offline/capabilities", { status, body });
    const disable = enableCloudSync({ tenantId: TENANT, isOfflineSession: false }, coordinator);
    await vi.waitFor(() => expect(network.to("GET", "/v1/offline/capabilities")).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 10));
    await coordinator.flush();
    expect(network.to("POST", "/v1/offline/push")).toHaveLength(pushes);
    if (pushes === 0) expect(coordinator.getSnapshot()).toMatchObject({ phase: "syncing", pendingCount: 1 });
    disable();
  });

  it.each([
    ["started without a network", () => setBrowserOnline(false), 0],
    ["whose capabilities question failed", () => network.on("GET", "/v1/offline/capabilities", { status: 503, body: {} }), 1],
  ])("an online session %s asks again when the network returns and pushes what waited", async (_case, arrange, asked) => {
    coordinator.configureCloudTransport(null);
    await queue(1);
    arrange();
    const disable = enableCloudSync({ tenantId: TENANT, isOfflineSession: false }, coordinator);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(network.to("GET", "/v1/offline/capabilities")).toHaveLength(asked);
    setBrowserOnline(true);
    network.on("GET", "/v1/offline/capabilities", { body: { cloudWorkerReady: true } });
    window.dispatchEvent(new Event("online"));
    await vi.waitFor(() => expect(network.to("POST", "/v1/offline/push")).toHaveLength(1));
    await coordinator.flush();
    expect(coordinator.getSnapshot()).toMatchObject({ phase: "synced", pendingCount: 0 });
    disable();
    window.dispatchEvent(new Event("online"));
    expect(network.to("GET", "/v1/offline/capabilities")).toHaveLength(asked + 1);
  });

  it("the shell's hook turns the transport off again when it unmounts", async () => {
    network.on("GET", "/v1/offline/capabilities", { body: { cloudWorkerReady: true } });
    await offlineSyncCoordinator.setTenant(TENANT);
    const hook = renderHook(() => useCloudSync({ tenantId: TENANT, isOfflineSession: false }));
    await vi.waitFor(() => expect(network.to("GET", "/v1/offline/pull")).toHaveLength(1));
    await offlineSyncCoordinator.flush();
    const pullsWhileMounted = network.to("GET", "/v1/offline/pull").length;
    hook.unmount();
    await offlineSyncCoordinator.flush();
    expect(network.to("GET", "/v1/offline/pull")).toHaveLength(pullsWhileMounted);
  });

  it("an offline-unlocked session never asks for capabilities", () => {
    enableCloudSync({ tenantId: TENANT, isOfflineSession: true }, coordinator)();
    expect(network.serviceRequests()).toHaveLength(0);
  });
});

describe("isOfflineQueued", () => {
  it.each([
    [{ offlineQueued: true, operationId: "o1", queuedAt: "t" }, true],
    [{ offlineQueued: "true" }, false],
    [{ sale: { id: "s1" } }, false],
    [null, false],
    ["offlineQueued", false],
  ])("%o → %s", (value, expected) => {
    expect(isOfflineQueued(value)).toBe(expected);
  });
});
