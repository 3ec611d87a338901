import { useState } from "react";
import { listPurchases, type Purchase, type PurchasingBootstrap } from "../../core/api";
import { formatCop } from "../../core/format";
import type { ShellPageProps } from "../../core/shell";
import { PurchaseReceipt } from "./PurchaseReceipt";
import { Alert, FilterSelect, ReportFilters, SummaryTiles, useMonthToDate, useNewestAnswer, useWorkbookExport } from "./PurchasingParts";
import { STATUS_LABELS, summaryFileName, summarySheets } from "./summaryExport";
import { WithholdingDeclarationBlock } from "./WithholdingDeclaration";

interface PurchaseSummaryProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
}

export function PurchaseSummary({ tenantId, tenantName, branding, isActive, isDirection, bootstrap }: PurchaseSummaryProps) {
  const period = useMonthToDate();
  const { from, to } = period;
  const [supplierId, setSupplierId] = useState("");
  const [purchases, setPurchases] = useState<Purchase[]>([]);
  const { exportError, exportWorkbook } = useWorkbookExport();
  const [receipt, setReceipt] = useState<Purchase | null>(null);
  const error = useNewestAnswer(
    isActive,
    () => listPurchases(tenantId, { from, to, supplierId }),
    (answer) => setPurchases(answer.purchases.filter((p) => p.invoiceDate >= from && p.invoiceDate <= to)),
    "No pudimos cargar las compras.",
    [tenantId, from, to, supplierId, bootstrap],
  );

  const sum = (pick: (p: Purchase) => number) => purchases.reduce((total, p) => total + pick(p), 0);

  return (
    <div className="purchasing-summary">
      <ReportFilters
        label="Periodo"
        period={period}
        intro={
          <div>
            <strong>Elige el periodo que quieres revisar</strong>
            <p className="purchasing-muted">
              Del {from} al {to}
            </p>
          </div>
        }
        canExport={purchases.length > 0}
        onExport={() => exportWorkbook(summaryFileName(from, to), summarySheets(purchases))}
      >
        <FilterSelect label="Proveedor" allLabel="Todos los proveedores" value={supplierId} options={bootstrap.suppliers} onChange={setSupplierId} />
      </ReportFilters>
      <Alert message={error} />
      <Alert message={exportError} />
      <SummaryTiles
        tiles={[
          { label: "Total comprado", value: formatCop(sum((p) => p.grossTotalCop)) },
          { label: "IVA", value: formatCop(sum((p) => p.taxCop)) },
          { label: "Retenciones", value: formatCop(sum((p) => p.totalWithholdingCop)) },
          { label: "Compras", value: String(purchases.length) },
        ]}
      />
      <p className="purchasing-muted">Cada compra bien registrada te ayuda a cuidar el inventario, negociar mejor y vender con más confianza.</p>
      {purchases.length === 0 ? (
        <div className="purchasing-card purchasing-empty">
          <strong>No hay compras en este periodo.</strong>
          <p className="purchasing-muted">Cambia las fechas o el proveedor para consultar otro momento.</p>
        </div>
      ) : (
        <div className="purchasing-card purchasing-table-wrap">
          <table className="purchasing-table" aria-label="Compras del periodo">
            <thead>
              <tr>
                <th>Fecha</th>
                <th>Compra</th>
                <th>Proveedor</th>
                <th>Factura proveedor</th>
                <th>Productos</th>
                <th>Total</th>
                <th>Neto</th>
                <th>Estado</th>
              </tr>
            </thead>
            <tbody>
              {purchases.map((p) => (
                <tr key={p.id}>
                  <td className="purchasing-nowrap">{p.invoiceDate}</td>
                  <td>
                    <button type="button" className="purchasing-link purchasing-nowrap" onClick={() => setReceipt(p)}>
                      {p.number} →
                    </button>
                  </td>
                  <td>{p.supplierName}</td>
                  <td>{p.supplierInvoiceNumber}</td>
                  <td>{p.lineCount}</td>
                  <td className="purchasing-nowrap">{formatCop(p.grossTotalCop)}</td>
                  <td className="purchasing-nowrap">{formatCop(p.netPayableCop)}</td>
                  <td>{STATUS_LABELS[p.status] ?? p.status}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {purchases
        .filter((p) => p.withholdings.length > 0)
        .map((p) => (
          <WithholdingDeclarationBlock key={p.id} tenantId={tenantId} purchase={p} isDirection={isDirection} />
        ))}
      {receipt ? <PurchaseReceipt purchase={receipt} tenantName={tenantName} branding={branding} onClose={() => setReceipt(null)} /> : null}
    </div>
  );
}

