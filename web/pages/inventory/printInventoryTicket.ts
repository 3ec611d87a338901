// Prints the document of the dialog the button sits in, and nothing else.
import { invokeDesktopCommand, isDesktopShell } from "../../core/desktop/shell";

export const PRINT_SCOPE_ATTRIBUTE = "data-quarvel-print-scope";
export const PRINT_TARGET_ATTRIBUTE = "data-quarvel-print-target";
export const PRINT_FAILED_MESSAGE =
  "No pudimos abrir la impresión. Intenta nuevamente o abre este documento desde la versión web.";

const DOCUMENT_SELECTOR = ".print-document";

function printTarget(origin: Element | null | undefined): Element | null {
  if (!origin) return null;
  const container = origin.closest("[role='dialog'], .print-area");
  return container?.querySelector(DOCUMENT_SELECTOR) ?? origin.closest(DOCUMENT_SELECTOR);
}

export async function printInventoryTicket(origin?: Element | null): Promise<void> {
  const target = printTarget(origin);
  if (target) {
    document.body.setAttribute(PRINT_SCOPE_ATTRIBUTE, "single");
    target.setAttribute(PRINT_TARGET_ATTRIBUTE, "true");
  }
  try {
    if (isDesktopShell()) await invokeDesktopCommand("desktop_print_inventory_ticket");
    else window.print();
  } finally {
    document.body.removeAttribute(PRINT_SCOPE_ATTRIBUTE);
    target?.removeAttribute(PRINT_TARGET_ATTRIBUTE);
  }
}
