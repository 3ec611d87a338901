import type { OfflineQueuedResult } from "../../sync/syncTypes";
import { invalidateInventoryBootstrap } from "../bootstrapMemo";
import { isOfflineDesktop, queueOffline } from "../offlineRouting";
import { apiRequest, jsonInit } from "../request";
import { broadcastTenantDataChange } from "../tenantDataChange";

export interface InventoryMovementLine {
  productId: string;
  quantity: number;
  unitCostCop?: number;
  lot?: string;
  expiresOn?: string;
}

export interface InventoryMovementInput {
  effectiveDate: string;
  invoiceNumber?: string;
  kind: "entry" | "exit";
  lines: InventoryMovementLine[];
  locationId: string;
  note?: string;
  reason?: string;
  [field: string]: unknown;
}

export async function createInventoryMovement<T = unknown>(
  tenantId: string,
  input: InventoryMovementInput,
): Promise<T | OfflineQueuedResult> {
  if (isOfflineDesktop()) {
    return queueOffline("inventory.movement", `location:${input.locationId}:inventory`, input);
  }
  const answer = await apiRequest<T>("/v1/inventory/movements", tenantId, jsonInit("POST", input));
  invalidateInventoryBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["inventory", "products"]);
  return answer;
}
