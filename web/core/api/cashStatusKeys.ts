export function cashStatusBranchKey(tenantId: string, branchId: string): string {
  return `${tenantId}:cash-status-v2:${branchId}`;
}

export function cashStatusCurrentKey(tenantId: string): string {
  return `${tenantId}:cash-status-current-v2`;
}

export function portfolioCacheKey(tenantId: string): string {
  return `${tenantId}:portfolio-v2`;
}
