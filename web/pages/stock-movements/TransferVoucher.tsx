import { useEffect, useId, useRef, useState } from "react";
import type { TenantBranding } from "../../core/shell";
import { formatQuantity } from "../inventory/inventoryModel";
import { TICKET_PAGE_RULE, TICKET_PRINT_WIDTH } from "../../core/sale";
import { PrintToolbar } from "../inventory/PrintToolbar";
import { transferNumber, transferUnits, unitsText, voucherDateTime, type InventoryTransfer } from "./transferRules";
import { usePrintTicket } from "../inventory/usePrintTicket";

export const VOUCHER_PRINT_FAILED_TEXT =
  "No pudimos abrir la impresión. Intenta nuevamente o abre el comprobante en la versión web.";

export interface TransferVoucherProps {
  branding: TenantBranding;
  tenantName: string;
  transfer: InventoryTransfer;
  onClose(): void;
}

export function TransferVoucher({ branding, tenantName, transfer, onClose }: TransferVoucherProps) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  const [previewShown, setPreviewShown] = useState(true);
  const { printing, printError, print } = usePrintTicket(VOUCHER_PRINT_FAILED_TEXT);
  const number = transferNumber(transfer.number);
  const units = transferUnits(transfer);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    dialog.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
    return () => before?.focus?.();
  }, []);

  function onKeyDown(event: React.KeyboardEvent) {
    if (event.key === "Escape") {
      event.preventDefault();
      onClose();
      return;
    }
    if (event.key !== "Tab" || !dialog.current) return;
    const buttons = [...dialog.current.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
    if (buttons.length === 0) return;
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = event.shiftKey ? (at <= 0 ? buttons.length - 1 : at - 1) : at === buttons.length - 1 ? 0 : at + 1;
    event.preventDefault();
    buttons[next]?.focus();
  }

  return (
    <div className="shell-dialog-backdrop">
      <div ref={dialog} className="shell-dialog movement-document" role="dialog" aria-modal="true" aria-labelledby={titleId} aria-label="Comprobante de traslado" onKeyDown={onKeyDown}>
        <header className="movement-document__header">
          <div>
            <p className="shell-dialog__kicker">Documento de inventario</p>
            <h2 id={titleId} className="shell-dialog__title">
              Traslado entre bodegas {number}
            </h2>
            <p className="shell-dialog__text">Movimiento registrado. Las existencias totales del negocio se conservan.</p>
          </div>
        </header>
        <PrintToolbar
          previewShown={previewShown}
          busy={printing}
          onTogglePreview={() => setPreviewShown(!previewShown)}
          onClose={onClose}
          onPrint={(button) => void print(button)}
        />
        {printError ? (
          <p className="stock-notice stock-notice--error" role="alert">
            {printError}
          </p>
        ) : null}
        <article className={`print-document print-document--ticket movement-ticket${previewShown ? "" : " print-document--hidden"}`} aria-label="Ticket del traslado" {...TICKET_PRINT_WIDTH}>
          <style>{TICKET_PAGE_RULE}</style>
          <header className="ticket-header">
            {branding.logoUrl ? <img className="ticket-header__logo" src={branding.logoUrl} alt={`Logo de ${tenantName}`} /> : null}
            <p className="ticket-header__tenant">{tenantName}</p>
            {branding.taxId ? <p className="ticket-header__tax">NIT {branding.taxId}</p> : null}
            <p className="ticket-header__title">Traslado entre bodegas</p>
            <p className="ticket-header__number">{number}</p>
          </header>
          <dl className="movement-ticket__context">
            <div>
              <dt>Fecha</dt>
              <dd>{voucherDateTime(transfer.created_at || undefined)}</dd>
            </div>
            <div>
              <dt>Origen</dt>
              <dd>{transfer.origin_name}</dd>
            </div>
            <div>
              <dt>Destino</dt>
              <dd>{transfer.destination_name}</dd>
            </div>
            {transfer.note ? (
              <div>
                <dt>Nota</dt>
                <dd>{transfer.note}</dd>
              </div>
            ) : null}
          </dl>
          <ul className="movement-ticket__lines">
            {transfer.lines.map((line) => (
              <li key={line.productId}>
                <p className="movement-ticket__product">{line.productName}</p>
                <p>{unitsText(line.quantity, formatQuantity)}</p>
                <p>{`Origen: ${formatQuantity(line.originBefore)} → ${formatQuantity(line.originAfter)}`}</p>
                <p>{`Destino: ${formatQuantity(line.destinationBefore)} → ${formatQuantity(line.destinationAfter)}`}</p>
              </li>
            ))}
          </ul>
          <footer className="movement-ticket__footer">
            <p>{`${transfer.lines.length === 1 ? "1 producto" : `${transfer.lines.length} productos`} · ${unitsText(units, formatQuantity)}`}</p>
            <p>{`Responsable: ${transfer.created_by}`}</p>
            <p>Comprobante interno. No genera ventas ni movimientos de dinero.</p>
            <p className="print-footer">Impreso por Software Quarvel - POS</p>
          </footer>
        </article>
      </div>
    </div>
  );
}
