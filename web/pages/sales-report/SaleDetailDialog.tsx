import { useState } from "react";
import { getSale, errorMessage } from "../../core/api";
import { BUSINESS_TIME_ZONE, formatCop } from "../../core/format";
import { type SavedSale, SavedSaleDocumentDialog, type BillingProfile, type Customer } from "../../core/sale";
import type { TenantBranding } from "../../core/shell";
import { formatQuantity, isCancelled, operatorName, type ReportSale } from "./reportModel";
import { useEscape } from "../../core/shell";

const longDate = new Intl.DateTimeFormat("es-CO", { timeZone: BUSINESS_TIME_ZONE, dateStyle: "long", timeStyle: "short" });

interface Props {
  tenantId: string;
  sale: ReportSale;
  billingProfile: BillingProfile | null;
  branding: TenantBranding | null;
  customer: Customer | null;
  onClose(): void;
}

// A sale of the report in detail; its printed document is the sale screen's.
export function SaleDetailDialog({ tenantId, sale, billingProfile, branding, customer, onClose }: Props) {
  const [document, setDocument] = useState<SavedSale | null>(null);
  const [opening, setOpening] = useState(false);
  const [error, setError] = useState("");
  const electronic = sale.documentType === "electronic";
  useEscape(onClose, !document);

  const openDocument = async () => {
    setOpening(true);
    setError("");
    try {
      const answer = (await getSale(tenantId, sale.id)) as { sale?: SavedSale };
      if (!answer.sale) throw new Error("No pudimos abrir el documento de la venta.");
      setDocument(answer.sale);
    } catch (e) {
      setError(errorMessage(e, "No pudimos abrir el documento de la venta."));
    } finally {
      setOpening(false);
    }
  };

  if (document && billingProfile && branding)
    return <SavedSaleDocumentDialog billingProfile={billingProfile} branding={branding} customer={customer} sale={document} onClose={() => setDocument(null)} />;

  return (
    <div className="shell-dialog-backdrop">
      <section className="sales-report-detail" role="dialog" aria-modal="true" aria-labelledby="sales-report-detail-title">
        <header className="sales-report-detail__header">
          <div>
            <p className="sales-report__kicker">{isCancelled(sale) ? "Venta anulada" : "Venta registrada"}</p>
            <h2 id="sales-report-detail-title">{sale.number}</h2>
          </div>
          <button type="button" className="shell-button shell-button--ghost" aria-label="Cerrar factura" onClick={onClose}>
            ×
          </button>
        </header>
        {isCancelled(sale) ? <p className="sales-report__notice is-cancelled">ANULADA · Este documento se conserva como historial; no es una venta vigente.</p> : null}
        {electronic ? <p className="sales-report__notice">Registro interno. Esta factura electrónica todavía no fue enviada ni validada por la DIAN.</p> : null}
        <dl className="sales-report-detail__facts">
          <div><dt>Cliente</dt><dd>{[sale.customerName, sale.customerDocumentNumber].filter(Boolean).join(" · ")}</dd></div>
          <div><dt>Fecha</dt><dd>{longDate.format(new Date(sale.soldAt))}</dd></div>
          <div><dt>Sucursal / Bodega</dt><dd>{[sale.branchName, sale.locationName].filter(Boolean).join(" / ")}</dd></div>
          <div><dt>Vendedor</dt><dd>{sale.sellerName || "—"}</dd></div>
          <div><dt>Registrada por</dt><dd>{operatorName(sale.createdByName)}</dd></div>
          <div><dt>Lista / Pago</dt><dd>{[sale.priceListName, sale.paymentMethodName].filter(Boolean).join(" · ")}</dd></div>
        </dl>
        <ul className="sales-report-detail__lines">
          {sale.lines.map((line) => (
            <li key={line.lineNumber}>
              <div>
                <strong>{line.productName}</strong>
                <small>{[line.productReference, line.barcode].filter(Boolean).join(" · ")}</small>
                <small>{`${formatQuantity(line.quantity)} × ${formatCop(line.unitPriceCop)}`}</small>
              </div>
              <span>{formatCop(line.lineTotalCop)}</span>
            </li>
          ))}
        </ul>
        <dl className="sales-report-detail__totals">
          {sale.lineDiscountCop > 0 ? <div><dt>Descuento productos</dt><dd>- {formatCop(sale.lineDiscountCop)}</dd></div> : null}
          {sale.invoiceDiscountCop > 0 ? <div><dt>Descuento factura</dt><dd>- {formatCop(sale.invoiceDiscountCop)}</dd></div> : null}
          <div><dt>Subtotal</dt><dd>{formatCop(sale.subtotalCop)}</dd></div>
          <div><dt>IVA</dt><dd>{formatCop(sale.taxCop)}</dd></div>
          <div className="is-total"><dt>Total</dt><dd>{formatCop(sale.totalCop)}</dd></div>
        </dl>
        {error ? <p className="sales-report__error" role="alert">{error}</p> : null}
        <footer className="sales-report-detail__actions">
          <button type="button" className="shell-button shell-button--secondary" onClick={onClose}>
            Cerrar
          </button>
          {billingProfile && branding ? (
            <button type="button" className="shell-button shell-button--primary" disabled={opening} onClick={() => void openDocument()}>
              {electronic ? "Ver e imprimir factura" : "Ver e imprimir remisión"}
            </button>
          ) : null}
        </footer>
      </section>
    </div>
  );
}
