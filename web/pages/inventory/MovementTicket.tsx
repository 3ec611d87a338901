import type { TenantBranding } from "../../core/shell";
import { TICKET_PAGE_RULE, TICKET_PRINT_WIDTH } from "../../core/sale";
import { formatCop } from "../../core/format";
import { formatQuantity } from "./inventoryModel";
import { movementCostsVisible, type InventoryMovement } from "./inventoryTypes";
import { exitReasonLabel, formatDocumentDate, movementTitle } from "./movementText";

export interface MovementTicketProps {
  branding: TenantBranding;
  tenantName: string;
  movement: InventoryMovement;
  shown: boolean;
}

export function MovementTicket({ branding, tenantName, movement, shown }: MovementTicketProps) {
  const costs = movementCostsVisible(movement);
  const reason = exitReasonLabel(movement.reason);
  const products = movement.lineCount === 1 ? "1 producto" : `${movement.lineCount} productos`;
  return (
    <article className={`print-document print-document--ticket movement-ticket${shown ? "" : " print-document--hidden"}`} aria-label="Ticket del movimiento" {...TICKET_PRINT_WIDTH}>
      <style>{TICKET_PAGE_RULE}</style>
      <header className="ticket-header">
        {branding.logoUrl ? <img className="ticket-header__logo" src={branding.logoUrl} alt={`Logo de ${tenantName}`} /> : null}
        <p className="ticket-header__tenant">{tenantName}</p>
        {branding.taxId ? <p className="ticket-header__tax">NIT {branding.taxId}</p> : null}
        <p className="ticket-header__title">{movementTitle(movement)}</p>
        <p className="ticket-header__number">{movement.number}</p>
      </header>
      <dl className="movement-ticket__context">
        <div>
          <dt>Fecha</dt>
          <dd>{formatDocumentDate(movement.effectiveDate)}</dd>
        </div>
        <div>
          <dt>Bodega</dt>
          <dd>{movement.locationName}</dd>
        </div>
        {movement.kind === "entry" && movement.invoiceNumber ? (
          <div>
            <dt>Factura</dt>
            <dd>{movement.invoiceNumber}</dd>
          </div>
        ) : null}
        {movement.kind === "exit" && reason ? (
          <div>
            <dt>Motivo</dt>
            <dd>{reason}</dd>
          </div>
        ) : null}
        {movement.note ? (
          <div>
            <dt>Nota</dt>
            <dd>{movement.note}</dd>
          </div>
        ) : null}
      </dl>
      <ol className="movement-ticket__lines">
        {movement.lines.map((line) => (
          <li key={line.lineNumber}>
            <p className="movement-ticket__product">{line.productName}</p>
            <p>
              {line.productReference} · {line.barcode}
            </p>
            <p className="movement-ticket__amounts">
              <span>
                {formatQuantity(line.quantity)}
                {costs ? ` × ${formatCop(line.unitCostCop)}` : ""}
              </span>
              {costs ? <span>{formatCop(line.totalValueCop)}</span> : null}
            </p>
            <p>
              Existencias: {formatQuantity(line.beforeStock)} → {formatQuantity(line.afterStock)}
            </p>
          </li>
        ))}
      </ol>
      <footer className="movement-ticket__footer">
        <p>
          {products} · {formatQuantity(movement.totalQuantity)} unidades
        </p>
        {costs ? <p className="movement-ticket__total">Total {formatCop(movement.totalValueCop)}</p> : null}
        <p>Movimiento registrado en Quarvel POS.</p>
        <p className="print-footer">Impreso por Software Quarvel - POS</p>
      </footer>
    </article>
  );
}
