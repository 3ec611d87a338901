import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { PRINT_FAILED_MESSAGE } from "../../core/sale";
import { DEFAULT_BRANDING } from "../../core/shell/branding";
import { PurchaseReceipt, paymentForm } from "./PurchaseReceipt";
import { purchase } from "./purchasingTestKit";

describe("purchase receipt", () => {
  it("prints only its document, in the chosen format", async () => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const marks: Array<string | null> = [];
    vi.spyOn(window, "print").mockImplementation(() => {
      marks.push(document.body.getAttribute("data-quarvel-print-scope"), document.querySelector("[data-quarvel-print-target]")?.getAttribute("aria-label") ?? null);
    });
    const withheld = purchase({
      withholdings: [{ id: "w", concept: "reteiva", customName: null, percentage: 15, valueCop: 2537 }],
      totalWithholdingCop: 2537,
      notes: "Llegó incompleto",
    });
    render(<PurchaseReceipt purchase={withheld} tenantName="Tienda Demo" branding={{ ...DEFAULT_BRANDING, taxId: "900123456-7" }} onClose={onClose} />);
    const dialog = screen.getByRole("dialog", { name: "Comprobante de compra CP-7" });
    expect(dialog).toHaveTextContent("COMPRA REGISTRADA · TICKET 80 MM");
    expect(dialog).toHaveTextContent("ReteIVA · 15%: −$ 2.537");
    expect(dialog).toHaveTextContent("Observaciones: Llegó incompleto");
    expect(dialog).toHaveTextContent("Compra registrada con trazabilidad de inventario · Auditoría pur-1");
    expect(dialog.querySelector("style")?.textContent).toContain("size: 80mm auto; margin: 3mm;");
    await user.click(screen.getByRole("button", { name: "Carta" }));
    expect(dialog).toHaveTextContent("COMPRA REGISTRADA · CARTA");
    expect(dialog.querySelector("style")?.textContent).toContain("size: letter; margin: 12mm;");
    await user.click(screen.getByRole("button", { name: "Imprimir carta" }));
    expect(marks).toEqual(["single", "Comprobante CP-7"]);
    expect(document.body).not.toHaveAttribute("data-quarvel-print-scope");
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalled();
  });

  it("prints through the shell's print command inside the desktop, and says when it fails", async () => {
    const user = userEvent.setup();
    const commands: string[] = [];
    window.__QUARVEL_DESKTOP__ = {
      invoke: async (command) => {
        commands.push(command);
        throw new Error("No encontramos la ventana principal para imprimir.");
      },
    };
    const browserPrint = vi.spyOn(window, "print").mockImplementation(() => {});
    try {
      render(<PurchaseReceipt purchase={purchase()} tenantName="Tienda Demo" branding={DEFAULT_BRANDING} onClose={vi.fn()} />);
      const dialog = screen.getByRole("dialog", { name: "Comprobante de compra CP-7" });
      await user.click(within(dialog).getByRole("button", { name: "Imprimir ticket" }));
      expect(await within(dialog).findByRole("alert")).toHaveTextContent(PRINT_FAILED_MESSAGE);
      expect(commands).toEqual(["desktop_print_inventory_ticket"]);
      expect(browserPrint).not.toHaveBeenCalled();
    } finally {
      delete window.__QUARVEL_DESKTOP__;
      vi.restoreAllMocks();
    }
  });

  it.each([
    [{ paymentType: "credit", dueAt: "2030-04-09" }, "Crédito · vence 2030-04-09"],
    [{ paymentType: "credit", dueAt: null }, "Crédito"],
    [{ paymentType: "transfer", paymentMethodName: "Bancolombia" }, "Bancolombia"],
    [{ paymentType: "cash", paymentMethodName: null }, "Efectivo"],
    [{ paymentType: "transfer", paymentMethodName: null }, "Transferencia"],
    [{ paymentType: "other", paymentMethodName: null }, "Otro medio"],
    [
      {
        paymentType: "cash",
        paymentMethodName: "Efectivo",
        dueAt: "2030-04-09",
        payments: [
          { paymentType: "cash", paymentMethodName: "Efectivo", amountCop: 20000 },
          { paymentType: "credit", paymentMethodName: null, amountCop: 37910 },
        ],
      },
      "Efectivo $ 20.000 + Crédito $ 37.910 · vence 2030-04-09",
    ],
    [
      {
        paymentType: "transfer",
        paymentMethodName: "Nequi",
        payments: [
          { paymentType: "transfer", paymentMethodName: "Nequi", amountCop: 10000 },
          { paymentType: "other", paymentMethodName: null, amountCop: 5000 },
        ],
      },
      "Nequi $ 10.000 + Otro medio $ 5.000",
    ],
  ] as const)("names the form of payment %o as %s", (overrides, expected) => {
    expect(paymentForm(purchase(overrides))).toBe(expected);
  });
});
