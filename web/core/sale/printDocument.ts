// Prints the one document next to the button that asked for it: the document
// of the same dialog or print area is marked as the only thing to print, the
// desktop shell's print command (or the browser's print) runs, and the marks
// are taken away again, also when the print fails. The rule that hides the
// rest while a document prints lives in printScope.css, for every document.
import { invokeDesktopCommand, isDesktopShell } from "../desktop/shell";
import "./printScope.css";

export const PRINT_SCOPE_ATTRIBUTE = "data-quarvel-print-scope";
export const PRINT_TARGET_ATTRIBUTE = "data-quarvel-print-target";
export const PRINT_WIDTH_ATTRIBUTE = "data-quarvel-print-width";
export const PRINT_WIDTH_PROPERTY = "--quarvel-print-width";
export const PRINT_FAILED_MESSAGE =
  "No pudimos abrir la impresión. Intenta nuevamente o abre este documento desde la versión web.";

const DOCUMENTS = ".print-document, .sale-document, .cash-daily-document, .delivery-document";

// The attribute a document carries to print at a paper width of its own
// ("74mm" for a ticket); spread it on the document's element.
export function printWidth(width: string): Record<typeof PRINT_WIDTH_ATTRIBUTE, string> {
  return { [PRINT_WIDTH_ATTRIBUTE]: width };
}

// The paper of each format: a ticket is the 80 mm roll with 3 mm margins,
// which leaves 74 mm of content.
export const TICKET_PAGE_RULE = "@media print { @page { size: 80mm auto; margin: 3mm; } }";
export const LETTER_PAGE_RULE = "@media print { @page { size: letter; margin: 12mm; } }";
export const TICKET_PRINT_WIDTH = printWidth("74mm");

function printTarget(origin: Element | null | undefined): Element | null {
  if (!origin) return null;
  const container = origin.closest("[role='dialog'], .print-area, .sale-print-area");
  return container?.querySelector(DOCUMENTS) ?? origin.closest(DOCUMENTS);
}

export async function printDocument(origin?: Element | null): Promise<void> {
  const target = printTarget(origin);
  const width = target?.getAttribute(PRINT_WIDTH_ATTRIBUTE);
  if (target) {
    document.body.setAttribute(PRINT_SCOPE_ATTRIBUTE, "single");
    if (width) document.body.style.setProperty(PRINT_WIDTH_PROPERTY, width);
    target.setAttribute(PRINT_TARGET_ATTRIBUTE, "true");
  }
  try {
    if (isDesktopShell()) await invokeDesktopCommand("desktop_print_inventory_ticket");
    else window.print();
  } finally {
    document.body.removeAttribute(PRINT_SCOPE_ATTRIBUTE);
    document.body.style.removeProperty(PRINT_WIDTH_PROPERTY);
    target?.removeAttribute(PRINT_TARGET_ATTRIBUTE);
  }
}
