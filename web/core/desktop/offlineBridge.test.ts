import { describe, expect, it, vi } from "vitest";
import { DesktopOfflineBridge } from "./offlineBridge";
import { DesktopCommandError, invokeDesktopCommand, isDesktopShell } from "./shell";

function installChannel(answer: (command: string, args: Record<string, unknown>) => Promise<unknown> = async () => null) {
  const invoke = vi.fn(answer);
  window.__QUARVEL_DESKTOP__ = { invoke };
  return invoke;
}

const scope = { tenantId: "t1", userId: "u1" };
const operation = { kind: "sale.create" as const, aggregateKey: "branch:b1:sales", baseVersion: 2, payload: { total: 1 } };

describe("DesktopOfflineBridge sends exactly these arguments", () => {
  it.each([
    ["cacheGet", () => DesktopOfflineBridge.cacheGet("k1"), "desktop_offline_cache_get", { key: "k1" }],
    ["cacheGet with scope", () => DesktopOfflineBridge.cacheGet("k1", scope), "desktop_offline_cache_get", { key: "k1", expectedScope: scope }],
    ["cachePut", () => DesktopOfflineBridge.cachePut("k1", { a: 1 }), "desktop_offline_cache_put", { input: { key: "k1", value: { a: 1 } } }],
    ["cachePut with scope", () => DesktopOfflineBridge.cachePut("k1", { a: 1 }, scope), "desktop_offline_cache_put", { input: { key: "k1", value: { a: 1 } }, expectedScope: scope }],
    ["accept", () => DesktopOfflineBridge.accept({ operationId: "o1", status: "applied", cursor: 7, serverResult: { n: 1 } }), "desktop_offline_accept", { input: { operationId: "o1", status: "applied", cursor: 7, serverResult: { n: 1 } } }],
    ["applyPull", () => DesktopOfflineBridge.applyPull({ events: [], hasMore: false, nextCursor: 3 }), "desktop_offline_apply_pull", { batch: { events: [], hasMore: false, nextCursor: 3 } }],
    ["claim", () => DesktopOfflineBridge.claim(), "desktop_offline_claim", { limit: 100 }],
    ["claim with a limit", () => DesktopOfflineBridge.claim(5), "desktop_offline_claim", { limit: 5 }],
    ["conflict", () => DesktopOfflineBridge.conflict({ operationId: "o1", reason: "r", serverValue: { v: 1 } }), "desktop_offline_conflict", { input: { operationId: "o1", reason: "r", serverValue: { v: 1 } } }],
    ["deviceId", () => DesktopOfflineBridge.deviceId(), "desktop_offline_device_id", {}],
    ["enqueue", () => DesktopOfflineBridge.enqueue(operation), "desktop_offline_enqueue", { input: operation }],
    ["grant", () => DesktopOfflineBridge.grant({ tenantId: "t1", userId: "u1", loginIdentifier: "ana", offlineUnlockSecret: "secreto1", permissionSnapshot: {}, expiresAt: "2026-12-19T00:00:00Z" }), "desktop_offline_grant", { input: { tenantId: "t1", userId: "u1", loginIdentifier: "ana", offlineUnlockSecret: "secreto1", permissionSnapshot: {}, expiresAt: "2026-12-19T00:00:00Z" } }],
    ["logout", () => DesktopOfflineBridge.logout(false), "desktop_offline_logout", { revokeGrant: false }],
    ["logout with scope", () => DesktopOfflineBridge.logout(true, scope), "desktop_offline_logout", { revokeGrant: true, expectedScope: scope }],
    ["projection", () => DesktopOfflineBridge.projection("cash.open", "branch:b1:cash"), "desktop_offline_projection", { aggregateKey: "branch:b1:cash", kind: "cash.open" }],
    ["resume", () => DesktopOfflineBridge.resume({ loginIdentifier: "ana", offlineUnlockSecret: "secreto1" }), "desktop_offline_resume", { input: { loginIdentifier: "ana", offlineUnlockSecret: "secreto1" } }],
    ["retry", () => DesktopOfflineBridge.retry({ operationId: "o1", error: "e" }), "desktop_offline_retry", { input: { operationId: "o1", error: "e" } }],
    ["status", () => DesktopOfflineBridge.status(), "desktop_offline_status", {}],
  ])("%s", async (_case, call, command, args) => {
    const invoke = installChannel();
    await call();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0]?.[0]).toBe(command);
    // toStrictEqual also fails on keys present with undefined.
    expect(invoke.mock.calls[0]?.[1]).toStrictEqual(args);
  });

  it("returns the shell's result unchanged", async () => {
    const projection = { kind: "cash.open", aggregateKey: "k", value: null, aggregateVersion: 3, syncStatus: "synced", cloudStatus: null };
    installChannel(async () => projection);
    await expect(DesktopOfflineBridge.projection("cash.open", "k")).resolves.toBe(projection);
  });
});

describe("shell detection and invocation", () => {
  it.each([
    ["no bridge object", undefined, false],
    ["an object without invoke", {}, false],
    ["the injected bridge", { invoke: async () => null }, true],
  ])("%s → %s", (_case, bridge, expected) => {
    if (bridge !== undefined) (window as { __QUARVEL_DESKTOP__?: unknown }).__QUARVEL_DESKTOP__ = bridge;
    expect(isDesktopShell()).toBe(expected);
  });

  it("rejects with the shell's failure text as the error message", async () => {
    installChannel(async () => {
      throw "offline_scope_mismatch: request scope does not match active tenant/user";
    });
    const failure = await invokeDesktopCommand("desktop_offline_cache_get", { key: "k" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(DesktopCommandError);
    expect(failure).toMatchObject({ message: "offline_scope_mismatch: request scope does not match active tenant/user", command: "desktop_offline_cache_get" });
  });

  it("outside the shell fails in Spanish without invoking anything", async () => {
    await expect(invokeDesktopCommand("desktop_offline_status")).rejects.toThrow("Esta función solo está disponible en Quarvel POS Desktop.");
  });
});
