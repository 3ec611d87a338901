import { documentLabel, formatTaxId } from "../customers/customerModel";
import { formatBogotaDateTime } from "../format/dates";
import { formatCop } from "../format/money";
import type { TenantBranding } from "../shell/branding";
import { QuarvelPrintFooter, type PrintFormat } from "./PrintToolbar";
import { LETTER_PAGE_RULE, TICKET_PAGE_RULE } from "./printDocument";
import type { BillingProfile, Customer } from "./saleModel";

export interface SavedSaleLine {
  productId: string;
  productName: string;
  productReference: string;
  barcode: string;
  taxRate: number;
  quantity: number;
  unitPriceCop: number;
  discountPercent: number;
  totalCop?: number;
  subtotalCop?: number;
  taxCop?: number;
}

export interface SavedSalePayment {
  paymentMethodName: string;
  amountCop: number;
  destination?: string;
  reference?: string;
  isCredit?: boolean;
}

export interface SavedSale {
  id: string;
  number: string;
  soldAt: string;
  status?: string;
  documentType: string;
  payments: SavedSalePayment[];
  creditPrincipalCop: number;
  grossTotalCop: number;
  lineDiscountCop: number;
  invoiceDiscountCop: number;
  subtotalCop: number;
  taxCop: number;
  totalCop: number;
  totalDiscountCop: number;
  invoiceDiscountPercent: number;
  lines: SavedSaleLine[];
  customerName: string;
  customerDocumentNumber: string;
  branchName: string;
  locationName: string;
  sellerName: string;
  paymentMethodName: string;
  notes?: string;
}

export function isElectronic(documentType: string): boolean {
  return documentType === "electronic" || documentType === "electronic_invoice";
}

const text = (value: unknown) => (typeof value === "string" ? value : value === undefined || value === null ? "" : String(value));
const joined = (...parts: unknown[]) => parts.map(text).filter(Boolean).join(" · ");

interface Props {
  sale: SavedSale;
  billingProfile: BillingProfile;
  branding: TenantBranding;
  customer?: Customer | null;
  format: PrintFormat;
  hidden?: boolean;
}

export function SaleDocument({ sale, billingProfile: bp, branding, customer, format, hidden = false }: Props) {
  const electronic = isElectronic(sale.documentType);
  const credit = sale.creditPrincipalCop > 0 || sale.payments.some((p) => p.isCredit);
  const tradeName = text(bp.tradeName);
  const businessName = text(bp.businessName);
  const taxBases = new Map<number, { base: number; tax: number }>();
  for (const l of sale.lines) {
    const entry = taxBases.get(l.taxRate) ?? { base: 0, tax: 0 };
    entry.base += l.subtotalCop ?? 0;
    entry.tax += l.taxCop ?? 0;
    taxBases.set(l.taxRate, entry);
  }
  const resolution = text(bp.invoiceResolutionNumber);
  const logo = branding.logoUrl;
  return (
    <article className={`sale-document sale-document--${format}${hidden ? " sale-document--screen-hidden" : ""}`} aria-label={`Documento ${sale.number}`}>
      <style>{format === "ticket" ? TICKET_PAGE_RULE : LETTER_PAGE_RULE}</style>
      {sale.status === "cancelled" ? <p className="sale-document__void">ANULADA · documento conservado para consulta</p> : null}
      <header className="sale-document__header">
        {logo ? <img src={logo} alt={`Logo de ${tradeName || businessName}`} /> : null}
        <h3>{tradeName || businessName}</h3>
        {tradeName && businessName ? <p>{businessName}</p> : null}
        {text(bp.taxId) ? <p>{formatTaxId(text(bp.taxId), text(bp.verificationDigit))}</p> : null}
        <p>{joined(bp.address, bp.city, bp.department)}</p>
        <p>{joined(bp.phone, bp.email)}</p>
        {text(bp.website) ? <p>{text(bp.website)}</p> : null}
        {text(bp.socialMedia) ? <p>{text(bp.socialMedia)}</p> : null}
        {text(bp.taxResponsibilities) ? <p>{text(bp.taxResponsibilities)}</p> : null}
        <p className="sale-document__title">{electronic ? "FACTURA ELECTRÓNICA DE VENTA" : "REMISIÓN"}</p>
        <p className="sale-document__number">{sale.number}</p>
        <p>{sale.soldAt ? formatBogotaDateTime(sale.soldAt) : ""}</p>
      </header>
      {electronic ? <p className="sale-document__banner">BORRADOR · NO TRANSMITIDO NI VALIDADO POR LA DIAN</p> : null}
      <section className="sale-document__parties">
        <div>
          <h4>Cliente</h4>
          <p>{customer?.name || sale.customerName}</p>
          <p>Documento: {documentLabel(customer?.documentNumber || sale.customerDocumentNumber)}</p>
          {customer ? <p>{joined(customer.address, customer.city, customer.country)}</p> : null}
          {customer ? <p>{joined(customer.phone, customer.email)}</p> : null}
        </div>
        <div>
          <h4>Operación</h4>
          <p>Sucursal: {sale.branchName}</p>
          <p>Bodega: {sale.locationName}</p>
          <p>Vendedor: {sale.sellerName}</p>
          <p>
            Pago: {credit ? "Con saldo a crédito" : "Contado"} · {sale.payments.length > 1 ? "Pago combinado" : sale.paymentMethodName}
          </p>
          {sale.payments.map((p, i) => (
            <p key={i} className="sale-document__payment">
              {p.paymentMethodName}: {formatCop(p.amountCop)}
              {p.destination ? ` · ${p.destination}` : ""}
              {p.reference ? ` · Ref. ${p.reference}` : ""}
              {p.isCredit ? " · pendiente en Cartera" : ""}
            </p>
          ))}
        </div>
      </section>
      <table className="sale-document__lines">
        <thead>
          <tr>
            <th scope="col">Producto</th>
            <th scope="col">Cant.</th>
            <th scope="col">Vlr. unit.</th>
            <th scope="col">Dcto.</th>
            <th scope="col">IVA</th>
            <th scope="col">Total</th>
          </tr>
        </thead>
        <tbody>
          {sale.lines.map((l, i) => (
            <tr key={i}>
              <td>
                {l.productName}
                <small>{joined(l.productReference, l.barcode)}</small>
              </td>
              <td>{l.quantity}</td>
              <td>{formatCop(l.unitPriceCop)}</td>
              <td>{l.discountPercent}%</td>
              <td>{l.taxRate}%</td>
              <td>{formatCop(l.totalCop ?? 0)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <section className="sale-document__totals">
        {[...taxBases.entries()].map(([rate, t]) => (
          <p key={rate}>
            Base IVA {rate}%: {formatCop(t.base)} · IVA: {formatCop(t.tax)}
          </p>
        ))}
        {sale.lineDiscountCop ? <p>Descuento productos: {formatCop(sale.lineDiscountCop)}</p> : null}
        {sale.invoiceDiscountCop ? <p>Descuento factura: {formatCop(sale.invoiceDiscountCop)}</p> : null}
        <p>Subtotal: {formatCop(sale.subtotalCop)}</p>
        <p>IVA: {formatCop(sale.taxCop)}</p>
        <p className="sale-document__total">Total: {formatCop(sale.totalCop)}</p>
      </section>
      {sale.notes ? (
        <p>
          Observaciones: <span>{sale.notes}</span>
        </p>
      ) : null}
      {electronic ? (
        <section className="sale-document__fiscal">
          <div className="sale-document__qr" aria-hidden="true">
            <span>QR</span>
            <span>DIAN</span>
            <span>pendiente</span>
          </div>
          <p>CUFE: pendiente de validación DIAN</p>
          <p>{resolution ? `Resolución ${resolution} del ${text(bp.invoiceAuthorizationDate) || "fecha pendiente"}.` : "Autorización de numeración pendiente."}</p>
          <p>
            Prefijo {text(bp.electronicPrefix)} · rango {text(bp.invoiceRangeFrom)} a {text(bp.invoiceRangeTo)} · vigencia{" "}
            {text(bp.invoiceAuthorizationFrom) || "pendiente"} a {text(bp.invoiceAuthorizationTo) || "pendiente"}.
          </p>
          <p>Software: Quarvel POS · Quarvelia</p>
        </section>
      ) : (
        <section className="sale-document__signatures">
          <div>
            <strong>Entregó</strong>
            <span>Nombre, documento y firma</span>
          </div>
          <div>
            <strong>Recibió a satisfacción</strong>
            <span>Nombre, documento, fecha y firma</span>
          </div>
        </section>
      )}
      <footer className="sale-document__footer">
        <p>{text(bp.documentFooter) || "Gracias por confiar en nosotros."}</p>
        <QuarvelPrintFooter />
      </footer>
    </article>
  );
}
