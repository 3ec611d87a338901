import { useRef, useState, type ReactNode } from "react";
import { LETTER_PAGE_RULE, PRINT_FAILED_MESSAGE, TICKET_PAGE_RULE, TICKET_PRINT_WIDTH, printDocument } from "../../core/sale";
import type { TenantBranding } from "../../core/shell";
import { PurchasingDialog } from "./PurchasingDialog";

export type PrintFormat = "ticket" | "letter";

// The ticket names its paper width; the letter takes the page's width.
const PAPER: Record<PrintFormat, { pageRule: string; width: Partial<typeof TICKET_PRINT_WIDTH> }> = {
  ticket: { pageRule: TICKET_PAGE_RULE, width: TICKET_PRINT_WIDTH },
  letter: { pageRule: LETTER_PAGE_RULE, width: {} },
};

interface PrintedVoucherProps {
  /** The kicker before the format, "COMPRA REGISTRADA" for instance. */
  kicker: string;
  title: string;
  subtitle: string;
  closeLabel: string;
  documentLabel: string;
  onClose(): void;
  children(format: PrintFormat): ReactNode;
}

// The dialog every purchasing voucher prints from: the print bar with the
// 80 mm ticket and letter formats, and the document marked for printing.
export function PrintedVoucher({ kicker, title, subtitle, closeLabel, documentLabel, onClose, children }: PrintedVoucherProps) {
  const [format, setFormat] = useState<PrintFormat>("ticket");
  const [previewShown, setPreviewShown] = useState(true);
  const [printFailed, setPrintFailed] = useState(false);
  const documentRef = useRef<HTMLElement>(null);
  // Only the marked document prints, through the one print path of the interface.
  const print = () => {
    setPrintFailed(false);
    printDocument(documentRef.current).catch(() => setPrintFailed(true));
  };
  return (
    <PurchasingDialog
      kicker={`${kicker} · ${format === "ticket" ? "TICKET 80 MM" : "CARTA"}`}
      title={title}
      subtitle={subtitle}
      closeLabel={closeLabel}
      onClose={onClose}
      wide={format === "letter"}
    >
      <div className="print-toolbar purchasing-print-toolbar" role="toolbar" aria-label="Opciones de impresión">
        <span>{format === "ticket" ? "Ticket listo para imprimir" : "Documento listo para imprimir"}</span>
        <div className="purchasing-inline">
          <button type="button" className="purchasing-button" onClick={() => setPreviewShown((shown) => !shown)}>
            {previewShown ? "Ocultar vista previa" : "Ver vista previa"}
          </button>
          <button type="button" className="purchasing-button" aria-pressed={format === "ticket"} onClick={() => setFormat("ticket")}>
            Ticket 80 mm
          </button>
          <button type="button" className="purchasing-button" aria-pressed={format === "letter"} onClick={() => setFormat("letter")}>
            Carta
          </button>
          <button type="button" className="purchasing-button" onClick={onClose}>
            Cerrar
          </button>
          <button type="button" className="purchasing-button purchasing-button--primary" onClick={print}>
            {format === "ticket" ? "Imprimir ticket" : "Imprimir carta"}
          </button>
        </div>
      </div>
      {printFailed ? (
        <p className="purchasing-alert" role="alert">
          {PRINT_FAILED_MESSAGE}
        </p>
      ) : null}
      <article
        ref={documentRef}
        className={`print-document purchasing-receipt purchasing-receipt--${format}${previewShown ? "" : " purchasing-receipt--hidden"}`}
        aria-label={documentLabel}
        {...PAPER[format].width}
      >
        <style>{PAPER[format].pageRule}</style>
        {children(format)}
      </article>
    </PurchasingDialog>
  );
}

// The head every voucher opens with: logo, shop, tax id and what it is.
export function VoucherHead({ tenantName, branding, caption }: { tenantName: string; branding: TenantBranding; caption: string }) {
  return (
    <header className="purchasing-receipt__head">
      {branding.logoUrl ? <img src={branding.logoUrl} alt={`Logo de ${tenantName}`} className="purchasing-receipt__logo" /> : <div className="purchasing-receipt__logo" aria-hidden="true" />}
      <strong>{tenantName}</strong>
      {branding.taxId ? <span>{branding.taxId}</span> : null}
      <span>{caption}</span>
    </header>
  );
}

export const PRINT_FOOTER = "Impreso por Software Quarvel - POS";
