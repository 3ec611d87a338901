import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DEFAULT_BRANDING } from "../../core/shell/branding";
import { MovementDocumentDialog } from "./MovementDocumentDialog";
import { line, movement } from "./testFixtures";

const exit = movement({
  id: "s1",
  number: "SAL-0301",
  kind: "exit",
  effectiveDate: "2026-12-14",
  reason: "consumo_interno",
  note: null,
  lineCount: 1,
  totalQuantity: 1.5,
  totalValueCop: 3000,
  lines: [line("p1", { productName: "Café molido", quantity: 1.5, unitCostCop: 2000, totalValueCop: 3000, beforeStock: 10, afterStock: 8.5 })],
});

function open(doc = exit) {
  const onClose = vi.fn();
  render(<MovementDocumentDialog branding={{ ...DEFAULT_BRANDING, taxId: "900123456-7" }} tenantName="Tienda Demo" movement={doc} onClose={onClose} />);
  return { dialog: screen.getByRole("dialog", { name: `Salida de productos ${doc.number}` }), onClose };
}

describe("MovementDocumentDialog", () => {
  it("shows an exit with its reason label, dashes for what is missing and its costs", () => {
    const { dialog } = open();
    expect(within(dialog).getAllByText("Motivo")).toHaveLength(2);
    expect(within(dialog).getAllByText("Consumo interno")).toHaveLength(2);
    expect(within(dialog).getByText("—")).toBeInTheDocument();
    const ticket = within(dialog).getByRole("article", { name: "Ticket del movimiento" });
    expect(ticket).toHaveTextContent("NIT 900123456-7");
    expect(ticket).toHaveTextContent("1,5 × $ 2.000");
    expect(ticket).toHaveTextContent("Existencias: 10 → 8,5");
    expect(ticket).toHaveTextContent("1 producto · 1,5 unidades");
    expect(ticket).toHaveTextContent("Total $ 3.000");
    expect(ticket.querySelector("style")?.textContent).toBe("@media print { @page { size: 80mm auto; margin: 3mm; } }");
  });

  it("a movement whose costs are hidden shows no cost in the table or the ticket", () => {
    const { dialog } = open({ ...exit, costsVisible: false });
    expect(within(dialog).queryByRole("columnheader", { name: "Costo unitario" })).not.toBeInTheDocument();
    const ticket = within(dialog).getByRole("article", { name: "Ticket del movimiento" });
    expect(ticket).not.toHaveTextContent("×");
    expect(ticket).not.toHaveTextContent("Total");
  });

  it("prints through the desktop shell and says so when the shell cannot", async () => {
    let finish: (value: unknown) => void = () => {};
    const invoke = vi.fn(() => new Promise((resolve) => (finish = resolve)));
    window.__QUARVEL_DESKTOP__ = { invoke };
    const user = userEvent.setup();
    const { dialog, onClose } = open();
    await user.click(within(dialog).getByRole("button", { name: "Imprimir ticket" }));
    expect(within(dialog).getByRole("button", { name: "Abriendo…" })).toBeDisabled();
    expect(invoke).toHaveBeenCalledWith("desktop_print_inventory_ticket", {});
    finish(null);
    expect(await within(dialog).findByRole("button", { name: "Imprimir ticket" })).toBeEnabled();

    invoke.mockImplementationOnce(() => Promise.reject("No pudimos abrir la impresión: sin impresora"));
    await user.click(within(dialog).getByRole("button", { name: "Imprimir ticket" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent(
      "No pudimos abrir la impresión. Intenta nuevamente o abre este documento desde la versión web.",
    );
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalled();
  });
});
