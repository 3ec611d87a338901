import { useState } from "react";
import type { PurchasingBootstrap } from "../../core/api";
import { formatCop } from "../../core/format";
import type { ShellPageProps } from "../../core/shell";
import { paymentsFileName, paymentsSheets } from "./paymentsExport";
import { PaymentVoucher } from "./PaymentVoucher";
import { Alert, FilterSelect, ReportFilters, SummaryTiles, useMonthToDate, useNewestAnswer, useWorkbookExport } from "./PurchasingParts";
import { listSupplierPayments, type PaymentsSummary, type SupplierPayment } from "./supplierAccountsApi";

interface PaymentsViewProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
}

const EMPTY_SUMMARY: PaymentsSummary = { paymentCount: 0, totalPaidCop: 0, totalWithheldCop: 0 };

export function PaymentsView({ tenantId, tenantName, branding, isActive, bootstrap }: PaymentsViewProps) {
  const period = useMonthToDate();
  const { from, to } = period;
  const [supplierId, setSupplierId] = useState("");
  const [paymentMethodId, setPaymentMethodId] = useState("");
  const [payments, setPayments] = useState<SupplierPayment[]>([]);
  const [summary, setSummary] = useState<PaymentsSummary>(EMPTY_SUMMARY);
  const { exportError, exportWorkbook } = useWorkbookExport();
  const [voucher, setVoucher] = useState<SupplierPayment | null>(null);
  const error = useNewestAnswer(
    isActive,
    () => listSupplierPayments(tenantId, { from, to, supplierId, paymentMethodId }),
    (answer) => {
      setPayments(answer.payments);
      setSummary(answer.summary);
    },
    "No pudimos cargar el reporte.",
    [tenantId, from, to, supplierId, paymentMethodId, bootstrap],
  );

  return (
    <div className="purchasing-summary purchasing-payments-report">
      <ReportFilters label="Filtros del reporte de pagos" period={period} canExport={payments.length > 0} onExport={() => exportWorkbook(paymentsFileName(from, to), paymentsSheets(payments))}>
        <FilterSelect label="Proveedor" allLabel="Todos" value={supplierId} options={bootstrap.suppliers} onChange={setSupplierId} />
        <FilterSelect label="Medio de pago" allLabel="Todos" value={paymentMethodId} options={bootstrap.paymentMethods} onChange={setPaymentMethodId} />
      </ReportFilters>
      <Alert message={error} />
      <Alert message={exportError} />
      <SummaryTiles
        tiles={[
          { label: "Total pagado", value: formatCop(summary.totalPaidCop) },
          { label: "Total retenido", value: formatCop(summary.totalWithheldCop) },
          { label: "Número de pagos", value: String(summary.paymentCount) },
        ]}
      />
      {payments.length === 0 ? (
        <div className="purchasing-card purchasing-empty">
          <strong>Tus pagos, siempre a la mano.</strong>
          <p className="purchasing-muted">Aún no hay pagos en este periodo. Cambia las fechas para consultar otros días.</p>
        </div>
      ) : (
        <div className="purchasing-card purchasing-table-wrap">
          <table className="purchasing-table" aria-label="Pagos a proveedores">
            <thead>
              <tr>
                <th>Fecha</th>
                <th>Proveedor</th>
                <th>Comprobante</th>
                <th>Medio</th>
                <th>Valor</th>
              </tr>
            </thead>
            <tbody>
              {payments.map((p) => (
                <tr key={p.id}>
                  <td className="purchasing-nowrap">{p.paidAt}</td>
                  <td>{p.supplierName}</td>
                  <td>
                    <button type="button" className="purchasing-link purchasing-nowrap" onClick={() => setVoucher(p)}>
                      {p.number} · Ver egreso
                    </button>
                  </td>
                  <td>{p.paymentMethodName}</td>
                  <td className="purchasing-nowrap">{formatCop(p.valueCop)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {voucher ? <PaymentVoucher payment={voucher} tenantName={tenantName} branding={branding} onClose={() => setVoucher(null)} /> : null}
    </div>
  );
}

