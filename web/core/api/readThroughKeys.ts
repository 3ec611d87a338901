// Keys of the read-through cache in the shell's store, which keeps each entry
// per tenant, user and device.

export function inventoryBootstrapCacheKey(tenantId: string, userId: string | undefined): string {
  return `${tenantId}:${userId || "unidentified"}:inventory-bootstrap-v2`;
}

export function commercialBootstrapCacheKey(tenantId: string, userId: string | undefined): string {
  return `${tenantId}:${userId || "unidentified"}:commercial-bootstrap-v2`;
}

export function portfolioCacheKey(tenantId: string): string {
  return `${tenantId}:portfolio-v2`;
}

export function cashStatusBranchKey(tenantId: string, branchId: string): string {
  return `${tenantId}:cash-status-v2:${branchId}`;
}

// The last cash status read or made on this device, whatever its branch.
export function cashStatusCurrentKey(tenantId: string): string {
  return `${tenantId}:cash-status-current-v2`;
}
