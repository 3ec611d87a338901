// Reads of the advance ledger, shared with the sale screen and the cash page.
import { readHostedRows } from "../api/endpoints/portfolio";
import { advanceMovementFrom, type AdvanceMovement } from "./advanceLedger";

export interface AdvanceBalance {
  receivedCop: number;
  appliedCop: number;
  refundedCop: number;
  balanceCop: number;
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export async function getCustomerAdvanceBalance(tenantId: string, customerId: string): Promise<AdvanceBalance> {
  const rows = await readHostedRows("customer_advance_accounts", { tenant_id: tenantId, customer_id: customerId }, []);
  const row = rows[0] ?? {};
  return {
    receivedCop: num(row.received_cop),
    appliedCop: num(row.applied_cop),
    refundedCop: num(row.refunded_cop),
    balanceCop: num(row.balance_cop),
  };
}

export async function loadAdvanceLedger(tenantId: string, customerId?: string): Promise<AdvanceMovement[]> {
  const filters: Record<string, string> = { tenant_id: tenantId };
  if (customerId) filters.customer_id = customerId;
  const rows = await readHostedRows("customer_advance_ledger", filters, [
    { column: "created_at", ascending: true },
    { column: "id", ascending: true },
  ]);
  return rows.map(advanceMovementFrom);
}

export async function loadAdvanceEvents(tenantId: string, customerId: string): Promise<AdvanceMovement[]> {
  const rows = await readHostedRows(
    "customer_advance_events",
    { tenant_id: tenantId, customer_id: customerId },
    [{ column: "created_at", ascending: false }],
    200,
    200,
  );
  return rows.map(advanceMovementFrom);
}
