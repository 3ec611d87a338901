import { useRef, type ReactNode } from "react";

export type PrintFormat = "ticket" | "letter";
type DocumentKind = "ticket" | "label" | "document";

const KIND_TEXT: Record<DocumentKind, string> = { ticket: "Ticket", label: "Etiqueta", document: "Documento" };
const TARGETS = ".sale-document, .cash-daily-document, .delivery-document";

// Marks the document nearest to the toolbar as the only one to print, prints,
// and takes the marks away again.
export function printNearest(from: HTMLElement | null): void {
  if (!from) return;
  const scope = from.closest(".sale-print-area, [role='dialog']") ?? document.body;
  const target = scope.querySelector<HTMLElement>(TARGETS);
  if (!target) return;
  document.body.setAttribute("data-quarvel-print-scope", "single");
  target.setAttribute("data-quarvel-print-target", "true");
  try {
    window.print();
  } finally {
    document.body.removeAttribute("data-quarvel-print-scope");
    target.removeAttribute("data-quarvel-print-target");
  }
}

interface Props {
  kind: DocumentKind;
  format: PrintFormat;
  onFormat?: (format: PrintFormat) => void;
  previewVisible: boolean;
  onTogglePreview(): void;
  onClose(): void;
  busy?: boolean;
}

export function PrintToolbar({ kind, format, onFormat, previewVisible, onTogglePreview, onClose, busy = false }: Props) {
  const ref = useRef<HTMLDivElement>(null);
  const printWord = kind === "label" ? "etiqueta" : format === "letter" ? "carta" : "ticket";
  return (
    <div className="sale-print-toolbar" role="toolbar" aria-label="Opciones de impresión" ref={ref}>
      <span>{KIND_TEXT[kind]} listo para imprimir</span>
      {onFormat ? (
        <select aria-label="Formato" value={format} onChange={(e) => onFormat(e.target.value as PrintFormat)}>
          <option value="ticket">Ticket 80 mm</option>
          <option value="letter">Carta</option>
        </select>
      ) : null}
      <button type="button" className="sale-button" onClick={onTogglePreview}>
        {previewVisible ? "Ocultar vista previa" : "Ver vista previa"}
      </button>
      <button type="button" className="sale-button" onClick={onClose}>
        Cerrar
      </button>
      <button type="button" className="sale-button sale-button--primary" disabled={busy} onClick={() => printNearest(ref.current)}>
        {busy ? "Abriendo…" : `Imprimir ${printWord}`}
      </button>
    </div>
  );
}

// The maker's address is a deployment setting; builds without it print the
// line without a link rather than a made-up address.
export function QuarvelPrintFooter({ website }: { website?: string }): ReactNode {
  return (
    <p className="sale-print-footer">
      Impreso por Software Quarvel - POS{website ? <> <a href={website}>{website.replace(/^https?:\/\//, "")}</a></> : null}
    </p>
  );
}

interface TicketHeaderProps {
  tenantName: string;
  logoUrl?: string | null;
  taxId?: string;
  title: string;
  number?: string;
}

// The opening of the internal tickets (advance receipts, stock documents).
export function PrintTicketHeader({ tenantName, logoUrl, taxId, title, number }: TicketHeaderProps) {
  return (
    <header className="sale-ticket-header">
      {logoUrl ? <img src={logoUrl} alt={`Logo de ${tenantName}`} /> : null}
      <p className="sale-ticket-header__name">{tenantName}</p>
      {taxId ? <p>{taxId}</p> : null}
      <p className="sale-ticket-header__title">{title}</p>
      {number ? <p className="sale-ticket-header__number">{number}</p> : null}
    </header>
  );
}
