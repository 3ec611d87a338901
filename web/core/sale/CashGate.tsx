import type { CashStatus } from "../api/cashStatus";
import { bogotaBusinessDate } from "../format/dates";

export function isOpenToday(status: CashStatus, today = bogotaBusinessDate()): boolean {
  return status.state === "open" && status.session?.businessDate === today;
}

// The key of a register that is not open today; dismissing the gate once
// lets the cashier sell until the register's state changes.
export function cashGateKey(branchId: string, status: CashStatus | null): string | null {
  if (!status || isOpenToday(status)) return null;
  const session = status.session;
  return [branchId, status.state, session?.id || session?.businessDate || "none"].join(":");
}

export function CashGate({ onOpenCash, onContinue }: { onOpenCash(): void; onContinue(): void }) {
  return (
    <section className="sale-gate" aria-labelledby="sale-gate-title">
      <p className="sale-gate__kicker">Antes de la primera venta</p>
      <h2 id="sale-gate-title">Abre y cuenta la caja</h2>
      <p>Registra el dinero con el que inicia el turno. Si necesitas vender ahora, puedes continuar sin bloquear la facturación.</p>
      <div className="sale-gate__actions">
        <button type="button" className="sale-button sale-button--primary" onClick={onOpenCash}>
          Abrir y contar caja
        </button>
        <button type="button" className="sale-button" onClick={onContinue}>
          Continuar por ahora
        </button>
      </div>
    </section>
  );
}
