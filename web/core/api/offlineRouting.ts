import { DesktopOfflineBridge } from "../desktop/offlineBridge";
import type { JsonObject, OperationKind } from "../desktop/offlineRecords";
import { isDesktopShell } from "../desktop/shell";
import { offlineSyncCoordinator } from "../sync/offlineSyncCoordinator";
import type { OfflineQueuedResult } from "../sync/syncTypes";
import { browserOnline } from "./readThroughCache";
import type { TenantDataTopic } from "./tenantDataChange";

export const OFFLINE_REFUSALS = {
  saleForOrder: "Conéctate para facturar este pedido. Así evitamos emitir dos facturas por un reintento.",
  saleWithAdvance: "Conéctate para usar un anticipo. El saldo debe verificarse antes de guardar la venta.",
  cashOpenUnknownBranch: "Abre esta caja una vez con conexión antes de usarla offline.",
  cashCloseUnknownSession: "No encontramos esta caja abierta en este equipo.",
  remittanceCorrection: "Conéctate para modificar esta remisión y comprobar inventario y caja.",
} as const;

export const OFFLINE_TOPICS = {
  "sale.create": ["cash", "sales", "commercial", "inventory", "products"],
  "cash.open": ["cash"],
  "cash.close": ["cash"],
  "portfolio.payment": ["cash", "commercial", "portfolio"],
  "inventory.movement": ["inventory", "products"],
} as const satisfies Record<OperationKind, readonly TenantDataTopic[]>;

export function isOfflineDesktop(): boolean {
  return isDesktopShell() && !browserOnline();
}

export async function projectionBaseVersion(kind: OperationKind, aggregateKey: string): Promise<number> {
  const projection = await DesktopOfflineBridge.projection(kind, aggregateKey);
  return projection?.aggregateVersion ?? 0;
}

export function hasValue(value: unknown): boolean {
  return value !== undefined && value !== null && value !== "";
}

export async function queueOffline(
  kind: OperationKind,
  aggregateKey: string,
  input: object,
  isElectronicInvoice = false,
): Promise<OfflineQueuedResult> {
  const baseVersion = await projectionBaseVersion(kind, aggregateKey);
  return offlineSyncCoordinator.enqueue(
    { kind, aggregateKey, baseVersion, payload: { ...input } as JsonObject },
    OFFLINE_TOPICS[kind],
    isElectronicInvoice,
  );
}
