import { useState } from "react";
import type { PurchasingBootstrap } from "../../core/api";
import { formatCop } from "../../core/format";
import type { ShellPageProps } from "../../core/shell";
import { Alert, useNewestAnswer } from "./PurchasingParts";
import { listSupplierPerformance, type SupplierPerformance } from "./supplierAccountsApi";

interface PerformanceViewProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
}

const oneDecimal = new Intl.NumberFormat("es-CO", { minimumFractionDigits: 1, maximumFractionDigits: 1 });

export function percentText(value: number): string {
  return `${oneDecimal.format(value)}%`;
}

export function PerformanceView({ tenantId, isActive, bootstrap }: PerformanceViewProps) {
  const [suppliers, setSuppliers] = useState<SupplierPerformance[] | null>(null);
  const error = useNewestAnswer(
    isActive,
    () => listSupplierPerformance(tenantId),
    (answer) => setSuppliers([...answer.suppliers].sort((a, b) => b.totalPurchasedCop - a.totalPurchasedCop)),
    "No pudimos calcular el desempeño.",
    [tenantId, bootstrap],
  );

  return (
    <div className="purchasing-summary purchasing-performance">
      <section className="purchasing-card">
        <h2 className="purchasing-section-title">Tus aliados para abastecerte mejor</h2>
        <p className="purchasing-muted">Mira con quién compras más y cómo cambian tus costos para preparar tu próxima compra.</p>
      </section>
      <Alert message={error} />
      {suppliers && suppliers.length === 0 ? (
        <div className="purchasing-card purchasing-empty">
          <p className="purchasing-muted">Tu próxima compra empieza a construir este historial. Aquí verás a tus principales proveedores y oportunidades para comprar mejor.</p>
        </div>
      ) : null}
      {suppliers && suppliers.length > 0 ? (
        <ol className="purchasing-rank" aria-label="Proveedores por total comprado">
          {suppliers.map((s, index) => (
            <li key={s.supplierId} className="purchasing-card purchasing-rank__card" aria-label={`#${index + 1} ${s.supplierName}`}>
              <div className="purchasing-section-head">
                <div>
                  <span className="purchasing-badge">#{index + 1}</span> <strong>{s.supplierName}</strong>
                  <p className="purchasing-muted">
                    {s.purchaseCount} compras · compra promedio {formatCop(s.averagePurchaseCop)}
                  </p>
                </div>
                <strong>{formatCop(s.totalPurchasedCop)}</strong>
              </div>
              <dl className="purchasing-rank__stats">
                <div>
                  <dt>Participación</dt>
                  <dd>{percentText(s.walletSharePercent)}</dd>
                </div>
                <div>
                  <dt>Días para pagar</dt>
                  <dd>{s.averagePaymentDays === undefined || s.averagePaymentDays === null ? "Sin datos" : String(s.averagePaymentDays)}</dd>
                </div>
                <div>
                  <dt>Devoluciones</dt>
                  <dd>{percentText(s.returnRatePercent)}</dd>
                </div>
                <div>
                  <dt>Tendencia de costo</dt>
                  <dd>{s.costTrendPercent === undefined || s.costTrendPercent === null ? "No hay suficiente información" : percentText(s.costTrendPercent)}</dd>
                </div>
              </dl>
            </li>
          ))}
        </ol>
      ) : null}
    </div>
  );
}
