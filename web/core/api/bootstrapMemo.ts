// In-memory memos of the two bootstrap documents. Only state lives here so
// that both the readers and the auth-failure path can clear it.
export interface MemoEntry {
  value: unknown;
  expiresAt: number;
}

export const inventoryMemo = {
  fresh: new Map<string, MemoEntry>(),
  inFlight: new Map<string, Promise<unknown>>(),
};

export const commercialMemo = {
  fresh: new Map<string, MemoEntry>(),
  inFlight: new Map<string, Promise<unknown>>(),
  generation: new Map<string, number>(),
};

export function commercialGeneration(tenantId: string): number {
  return commercialMemo.generation.get(tenantId) ?? 0;
}

export function clearBootstrapMemos(): void {
  inventoryMemo.fresh.clear();
  inventoryMemo.inFlight.clear();
  commercialMemo.fresh.clear();
  commercialMemo.inFlight.clear();
}

function deletePrefixed<V>(map: Map<string, V>, prefix: string): void {
  for (const key of [...map.keys()]) if (key.startsWith(prefix)) map.delete(key);
}

export function invalidateCommercialBootstrap(tenantId: string): void {
  commercialMemo.generation.set(tenantId, commercialGeneration(tenantId) + 1);
  deletePrefixed(commercialMemo.fresh, `${tenantId}:`);
  deletePrefixed(commercialMemo.inFlight, `${tenantId}:`);
}

// Requests already in flight are left to finish; only settled answers go.
export function invalidateInventoryBootstrap(tenantId: string): void {
  deletePrefixed(inventoryMemo.fresh, `${tenantId}:`);
}
