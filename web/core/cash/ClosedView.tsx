import type { CashStatus } from "../api/cashStatus";
import { formatCop } from "../format/money";

const num = (record: unknown, field: string) => {
  const v = (record as Record<string, unknown> | null | undefined)?.[field];
  return typeof v === "number" ? v : 0;
};

function Card({ label, value, highlight }: { label: string; value: number; highlight?: boolean }) {
  return (
    <div className={highlight ? "cash-kpi cash-kpi--alert" : "cash-kpi"}>
      <span>{label}</span>
      <strong>{formatCop(value)}</strong>
    </div>
  );
}

export function ClosedView({ status, onNewShift }: { status: CashStatus; onNewShift(): void }) {
  const s = status.session;
  const sales = status.sales;
  const total = num(sales, "totalSalesCop");
  const net = typeof (sales as Record<string, unknown> | undefined)?.netSalesCop === "number" ? num(sales, "netSalesCop") : total - num(sales, "returnsCop");
  const returnsCount = num(status.returns, "count");
  const difference = num(s, "closingDifferenceCop");
  const withdrawn = num(s, "countedCashCop") - num(s, "baseForNextDayCop");
  return (
    <section className="cash-card" aria-labelledby="cash-closed-title">
      <p className="cash-kicker">Turno terminado</p>
      <h3 id="cash-closed-title">¡Caja cerrada y día bajo control!</h3>
      <p className="cash-hint">La información quedó guardada y Facturación ya está protegida.</p>
      <div className="cash-kpis">
        <Card label="Venta neta" value={net} />
        {returnsCount > 0 && <Card label={`Devoluciones (${returnsCount})`} value={num(status.returns, "totalCop")} />}
        <Card label="Recaudo de cartera" value={num(status.collections, "totalCop")} />
        <Card label="Efectivo contado" value={num(s, "countedCashCop")} />
        <Card label="Efectivo esperado" value={num(s, "expectedCashCop")} />
        <Card label="Diferencia" value={difference} highlight={difference !== 0} />
        <Card label="Base de mañana" value={num(s, "baseForNextDayCop")} />
        {withdrawn > 0 && <Card label={s?.bankDepositEnabled ? "Retiro para banco" : "Retiro de caja"} value={withdrawn} />}
        <Card label="Efectivo en resguardo" value={num(s, "safeguardedCashCop")} />
      </div>
      {status.canStartNextShift === true && (
        <button type="button" className="cash-button cash-button--primary" onClick={onNewShift}>
          Abrir un nuevo turno de caja
        </button>
      )}
    </section>
  );
}
