import { afterEach, describe, expect, it, vi } from "vitest";
import { PRINT_SCOPE_ATTRIBUTE, PRINT_TARGET_ATTRIBUTE, PRINT_WIDTH_PROPERTY, printDocument, printWidth } from "./printDocument";

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

// Two dialogs side by side: one document names a paper width, one does not.
function twoDocuments() {
  document.body.innerHTML = `
    <div role="dialog"><button>Imprimir</button><article class="print-document" aria-label="Ticket"></article></div>
    <div role="dialog"><button>Imprimir</button><article class="print-document" aria-label="Carta"></article></div>`;
  const [ticket, letter] = [...document.querySelectorAll("article")] as [HTMLElement, HTMLElement];
  for (const [name, value] of Object.entries(printWidth("74mm"))) ticket.setAttribute(name, value);
  return { ticket, letter };
}

describe("printing one document", () => {
  it.each([
    ["Ticket", "74mm"],
    ["Carta", ""],
  ])("hands %s its own paper width for that print only", async (label, width) => {
    const documents = twoDocuments();
    const seen: Array<string | null> = [];
    vi.spyOn(window, "print").mockImplementation(() => {
      seen.push(
        document.body.getAttribute(PRINT_SCOPE_ATTRIBUTE),
        document.body.style.getPropertyValue(PRINT_WIDTH_PROPERTY),
        document.querySelector(`[${PRINT_TARGET_ATTRIBUTE}]`)?.getAttribute("aria-label") ?? null,
      );
    });
    const target = label === "Ticket" ? documents.ticket : documents.letter;
    await printDocument(target.parentElement!.querySelector("button"));
    expect(seen).toEqual(["single", width, label]);
    expect(document.body).not.toHaveAttribute(PRINT_SCOPE_ATTRIBUTE);
    expect(document.body.style.getPropertyValue(PRINT_WIDTH_PROPERTY)).toBe("");
  });

  it("takes the width away also when the print fails", async () => {
    const { ticket } = twoDocuments();
    vi.spyOn(window, "print").mockImplementation(() => {
      throw new Error("sin impresora");
    });
    await expect(printDocument(ticket)).rejects.toThrow("sin impresora");
    expect(document.body.style.getPropertyValue(PRINT_WIDTH_PROPERTY)).toBe("");
    expect(ticket).not.toHaveAttribute(PRINT_TARGET_ATTRIBUTE);
  });
});
