// The advance ledger as the history, the cash page and the workbook read it:
// every use or refund is traced back to the receipts it came from, oldest
// first, so each receipt shows what is left of it.
export type AdvanceKind = "received" | "applied" | "refunded";

export interface AdvanceMovement {
  id: string;
  amountCop: number;
  createdAt: string;
  effectiveOn: string;
  kind: AdvanceKind;
  number: number;
  paymentMethodName: string;
  reference: string;
  saleId: string | null;
  reversedAt: string | null;
  customerId: string;
  customerName: string;
  customerDocument: string;
  branchId: string;
  cashSessionId: string | null;
  saleNumber: string | null;
  saleBranchId: string | null;
  saleCashSessionId: string | null;
}

export interface AdvanceApplication {
  movement: AdvanceMovement;
  amountCop: number;
}

export interface AdvanceReceipt {
  movement: AdvanceMovement;
  availableCop: number;
  usedCop: number;
  refundedCop: number;
  applications: AdvanceApplication[];
}

export const LEDGER_NOT_RECONCILED = "El historial de anticipos no está conciliado. Consulta Dirección.";

export class AdvanceLedgerError extends Error {
  override readonly name = "AdvanceLedgerError";
  constructor() {
    super(LEDGER_NOT_RECONCILED);
  }
}

type Row = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const opt = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function advanceMovementFrom(row: Row): AdvanceMovement {
  const kind = row.kind === "applied" || row.kind === "refunded" ? row.kind : "received";
  return {
    id: str(row.id),
    amountCop: num(row.amount_cop ?? row.amountCop),
    createdAt: str(row.created_at ?? row.createdAt),
    effectiveOn: str(row.effective_on ?? row.effectiveOn),
    kind,
    number: num(row.number),
    paymentMethodName: str(row.payment_method_name ?? row.paymentMethodName),
    reference: str(row.reference),
    saleId: opt(row.sale_id ?? row.saleId),
    reversedAt: opt(row.reversed_at ?? row.reversedAt),
    customerId: str(row.customer_id ?? row.customerId),
    customerName: str(row.customer_name ?? row.customerName),
    customerDocument: str(row.customer_document ?? row.customerDocument),
    branchId: str(row.branch_id ?? row.branchId),
    cashSessionId: opt(row.cash_session_id ?? row.cashSessionId),
    saleNumber: opt(row.sale_number ?? row.saleNumber),
    saleBranchId: opt(row.sale_branch_id ?? row.saleBranchId),
    saleCashSessionId: opt(row.sale_cash_session_id ?? row.saleCashSessionId),
  };
}

function byCreation(a: AdvanceMovement, b: AdvanceMovement): number {
  if (a.createdAt !== b.createdAt) return a.createdAt < b.createdAt ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

export function allocateAdvanceLedger(movements: AdvanceMovement[]): AdvanceReceipt[] {
  const ordered = [...movements].sort(byCreation);
  const receipts: AdvanceReceipt[] = [];
  for (const movement of ordered) {
    if (movement.kind === "received") {
      receipts.push({ movement, availableCop: movement.amountCop, usedCop: 0, refundedCop: 0, applications: [] });
      continue;
    }
    let remaining = movement.amountCop;
    const reversed = movement.reversedAt !== null;
    for (const receipt of receipts) {
      if (remaining <= 0) break;
      if (receipt.movement.customerId !== movement.customerId) continue;
      // A reversed use gave its money back: it is traced to its receipt but
      // takes nothing from what is available.
      const take = Math.min(remaining, reversed ? receipt.movement.amountCop : receipt.availableCop);
      if (take <= 0) continue;
      receipt.applications.push({ movement, amountCop: take });
      if (!reversed) {
        receipt.availableCop -= take;
        if (movement.kind === "applied") receipt.usedCop += take;
        else receipt.refundedCop += take;
      }
      remaining -= take;
    }
    if (remaining > 0) throw new AdvanceLedgerError();
  }
  return receipts;
}

export function applicationLabel(application: AdvanceApplication): string {
  if (application.movement.reversedAt) return "Aplicación revertida · factura ANULADA";
  return application.movement.kind === "applied" ? "Aplicado a factura" : "Devuelto";
}
