import { getHostedAuthClient, readHostedSession } from "../remote/hostedAuth";
import {
  ApiResponseError,
  NOT_CONFIGURED_MESSAGE,
  SIGN_IN_REQUIRED_MESSAGE,
  permissionsChanged,
} from "./errors";
import { commercialGeneration, commercialMemo, inventoryMemo } from "./bootstrapMemo";
import { currentPermissionEpoch } from "./permissionEpoch";
import { readThroughCache } from "./readThroughCache";
import { commercialBootstrapCacheKey, inventoryBootstrapCacheKey } from "./readThroughKeys";
import { apiRequest } from "./request";

export { invalidateCommercialBootstrap, invalidateInventoryBootstrap } from "./bootstrapMemo";

export const INVENTORY_FRESH_MS = 15_000;
export const COMMERCIAL_FRESH_MS = 2_000;

// The documents' fields are read by their pages; here they pass as they come.
export type InventoryBootstrap = Record<string, unknown>;
export type CommercialBootstrap = Record<string, unknown>;

function forget<T>(map: Map<string, Promise<T>>, key: string, request: Promise<T>): void {
  if (map.get(key) === request) map.delete(key);
}

export async function getInventoryBootstrap(
  tenantId: string,
  options: { force?: boolean } = {},
): Promise<InventoryBootstrap> {
  if (!getHostedAuthClient()) throw new Error(NOT_CONFIGURED_MESSAGE);
  const session = await readHostedSession();
  if (!session) throw new Error(SIGN_IN_REQUIRED_MESSAGE);
  // The expiry is part of the key, so a refreshed token starts a new entry.
  const memoKey = `${tenantId}:${session.userId || session.accessToken}:${session.expiresAt || 0}`;

  if (!options.force) {
    const fresh = inventoryMemo.fresh.get(memoKey);
    if (fresh && fresh.expiresAt > Date.now()) return fresh.value as InventoryBootstrap;
  }
  const joined = inventoryMemo.inFlight.get(memoKey);
  if (joined) return joined as Promise<InventoryBootstrap>;

  const epoch = currentPermissionEpoch();
  const request = (async () => {
    const value = await readThroughCache(
      inventoryBootstrapCacheKey(tenantId, session.userId),
      () => apiRequest<InventoryBootstrap>("/v1/inventory/bootstrap", tenantId),
      tenantId,
    );
    if (currentPermissionEpoch() !== epoch) throw permissionsChanged();
    inventoryMemo.fresh.set(memoKey, { value, expiresAt: Date.now() + INVENTORY_FRESH_MS });
    return value;
  })();
  inventoryMemo.inFlight.set(memoKey, request);
  request.then(
    () => forget(inventoryMemo.inFlight, memoKey, request),
    () => forget(inventoryMemo.inFlight, memoKey, request),
  );
  return request;
}

export async function getCommercialBootstrap(tenantId: string): Promise<CommercialBootstrap> {
  if (!getHostedAuthClient()) throw new Error(NOT_CONFIGURED_MESSAGE);
  const session = await readHostedSession();
  if (!session) throw new ApiResponseError(SIGN_IN_REQUIRED_MESSAGE, 401);
  const memoKey = `${tenantId}:${session.userId || session.accessToken}`;

  const fresh = commercialMemo.fresh.get(memoKey);
  if (fresh && fresh.expiresAt > Date.now()) return fresh.value as CommercialBootstrap;
  const joined = commercialMemo.inFlight.get(memoKey);
  if (joined) return joined as Promise<CommercialBootstrap>;

  const generation = commercialGeneration(tenantId);
  const epoch = currentPermissionEpoch();
  const request = (async () => {
    const value = await readThroughCache(
      commercialBootstrapCacheKey(tenantId, session.userId),
      () => apiRequest<CommercialBootstrap>("/v1/commercial/bootstrap", tenantId, { cache: "no-store" }),
      tenantId,
    );
    if (currentPermissionEpoch() !== epoch) throw permissionsChanged();
    // An invalidation while this was in flight means the answer may predate
    // the change it announced; hand it to this caller but do not keep it.
    if (commercialGeneration(tenantId) === generation) {
      commercialMemo.fresh.set(memoKey, { value, expiresAt: Date.now() + COMMERCIAL_FRESH_MS });
    }
    return value;
  })();
  commercialMemo.inFlight.set(memoKey, request);
  request.then(
    () => forget(commercialMemo.inFlight, memoKey, request),
    () => forget(commercialMemo.inFlight, memoKey, request),
  );
  return request;
}
