import { formatCop, formatBogotaDateTime } from "../../core/format";
import type { TenantBranding } from "../../core/shell";
import { QuarvelPrintFooter, TICKET_PAGE_RULE, TICKET_PRINT_WIDTH, type BillingProfile } from "../../core/sale";
import { TicketDialog } from "../inventory/TicketDialog";
import { formatQuantity, reasonLabel, type SavedReturn } from "./returnModel";

interface Props {
  saved: SavedReturn;
  billingProfile: BillingProfile;
  branding: TenantBranding;
  onClose(): void;
}

function profileText(profile: BillingProfile, key: string): string {
  const value = profile[key];
  return typeof value === "string" ? value.trim() : "";
}

// The credit note after saving, as an 80 mm ticket.
export function ReturnDocumentDialog({ saved, billingProfile, branding, onClose }: Props) {
  const businessName = profileText(billingProfile, "businessName") || "Quarvel POS";
  const taxId = profileText(billingProfile, "taxId") || branding.taxId || "";

  return (
    <TicketDialog
      classes={{ dialog: "returns-document", header: "returns-dialog__header", close: "returns-dialog__close", error: "returns-alert" }}
      kicker="Devolución lista"
      title="Inventario actualizado. Cuenta clara."
      closeLabel="Cerrar"
      onClose={onClose}
    >
      {(previewShown) => (
        <article
          className={`print-document movement-ticket returns-ticket${previewShown ? "" : " print-document--hidden"}`}
          aria-label={`Nota crédito ${saved.creditNote.number}`}
          {...TICKET_PRINT_WIDTH}
        >
          <style>{TICKET_PAGE_RULE}</style>
          <header className="ticket-header">
            {branding.logoUrl ? <img className="ticket-header__logo" src={branding.logoUrl} alt={`Logo de ${businessName}`} /> : null}
            <p className="ticket-header__tenant">{businessName}</p>
            {taxId ? <p>NIT {taxId}</p> : null}
            <p className="ticket-header__title">NOTA CRÉDITO</p>
            <p className="ticket-header__number">{saved.creditNote.number}</p>
            <p>{saved.createdAt ? formatBogotaDateTime(saved.createdAt) : ""}</p>
          </header>
          <p>Devolución: {saved.number}</p>
          {saved.originalSaleNumber ? <p>Factura original: {saved.originalSaleNumber}</p> : null}
          <p>Cliente: {saved.customerName}</p>
          <p>Documento: {saved.customerDocumentNumber}</p>
          <p>Motivo: {reasonLabel(saved.reason)}</p>
          {saved.notes ? <p>Observación: {saved.notes}</p> : null}
          <table className="returns-ticket__table">
            <thead>
              <tr>
                <th scope="col">Producto</th>
                <th scope="col">Cant.</th>
                <th scope="col">Valor</th>
                <th scope="col">Total</th>
              </tr>
            </thead>
            <tbody>
              {saved.lines.map((line) => (
                <tr key={line.id}>
                  <td>{line.productName}</td>
                  <td>{formatQuantity(line.quantity)}</td>
                  <td>{formatCop(line.unitValueCop)}</td>
                  <td>{formatCop(line.totalCop)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <dl className="returns-ticket__totals">
            <div>
              <dt>Subtotal</dt>
              <dd>{formatCop(saved.subtotalCop)}</dd>
            </div>
            {saved.taxCop !== 0 ? (
              <div>
                <dt>IVA reversado</dt>
                <dd>{formatCop(saved.taxCop)}</dd>
              </div>
            ) : null}
            <div className="movement-ticket__total">
              <dt>Total nota crédito</dt>
              <dd>{formatCop(saved.totalCop)}</dd>
            </div>
            <div>
              <dt>Saldo disponible</dt>
              <dd>{formatCop(saved.creditNote.balanceCop)}</dd>
            </div>
          </dl>
          {saved.creditNote.documentType === "electronic" ? (
            <p>Documento electrónico registrado; envío DIAN pendiente de validación del conector.</p>
          ) : null}
          <QuarvelPrintFooter />
        </article>
      )}
    </TicketDialog>
  );
}
