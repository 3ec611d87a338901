import { afterEach, describe, expect, it, vi } from "vitest";
import { PRINT_SCOPE_ATTRIBUTE, PRINT_TARGET_ATTRIBUTE, printInventoryTicket } from "./printInventoryTicket";

function dialogWithDocument() {
  document.body.innerHTML = `
    <div class="print-document" id="other"></div>
    <div role="dialog"><button id="print">Imprimir ticket</button><article class="print-document" id="ticket"></article></div>`;
  return { button: document.getElementById("print")!, ticket: document.getElementById("ticket")!, other: document.getElementById("other")! };
}

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

describe("printing a movement ticket", () => {
  it("inside the desktop shell marks only the dialog's document, invokes the shell and clears the marks", async () => {
    const { button, ticket, other } = dialogWithDocument();
    const seen: Array<[string, string | null, string | null, string | null]> = [];
    window.__QUARVEL_DESKTOP__ = {
      invoke: async (command) => {
        seen.push([command, document.body.getAttribute(PRINT_SCOPE_ATTRIBUTE), ticket.getAttribute(PRINT_TARGET_ATTRIBUTE), other.getAttribute(PRINT_TARGET_ATTRIBUTE)]);
        return null;
      },
    };
    const browserPrint = vi.spyOn(window, "print").mockImplementation(() => {});
    await printInventoryTicket(button);
    expect(seen).toEqual([["desktop_print_inventory_ticket", "single", "true", null]]);
    expect(browserPrint).not.toHaveBeenCalled();
    expect(document.body.hasAttribute(PRINT_SCOPE_ATTRIBUTE)).toBe(false);
    expect(ticket.hasAttribute(PRINT_TARGET_ATTRIBUTE)).toBe(false);
  });

  it("in a browser uses the browser's print", async () => {
    const { button, ticket } = dialogWithDocument();
    const marked: Array<string | null> = [];
    vi.spyOn(window, "print").mockImplementation(() => marked.push(ticket.getAttribute(PRINT_TARGET_ATTRIBUTE)));
    await printInventoryTicket(button);
    expect(marked).toEqual(["true"]);
    expect(ticket.hasAttribute(PRINT_TARGET_ATTRIBUTE)).toBe(false);
  });

  it("clears the marks when the shell refuses", async () => {
    const { button, ticket } = dialogWithDocument();
    window.__QUARVEL_DESKTOP__ = { invoke: async () => Promise.reject("No encontramos la ventana principal para imprimir.") };
    await expect(printInventoryTicket(button)).rejects.toThrow("No encontramos la ventana principal para imprimir.");
    expect(document.body.hasAttribute(PRINT_SCOPE_ATTRIBUTE)).toBe(false);
    expect(ticket.hasAttribute(PRINT_TARGET_ATTRIBUTE)).toBe(false);
  });
});
