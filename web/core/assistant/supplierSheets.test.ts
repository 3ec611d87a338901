import { describe, expect, it } from "vitest";
import { payablesSheet, performanceSheet, purchasesSheet } from "./supplierSheets";

describe("the supplier workbooks", () => {
  it("lists purchases under their title and period, credit or cash", () => {
    const sheet = purchasesSheet(
      [
        { number: "C-1", invoiceDate: "2026-03-02", supplierName: "Andina", supplierInvoiceNumber: "FE-9", grossTotalCop: 119000, paymentType: "credit" },
        { number: "C-2", invoiceDate: "2026-03-03", supplierName: "Lácteos Sur", supplierInvoiceNumber: "A-1", grossTotalCop: 50000, paymentType: "transfer" },
      ],
      "2026-03-01",
      "2026-03-18",
    );
    expect(sheet).toMatchObject({ name: "Compras", columns: [18, 20, 28, 18, 18, 18] });
    expect(sheet.rows).toEqual([
      ["Reporte de compras"],
      ["Desde 2026-03-01"],
      ["Hasta 2026-03-18"],
      [],
      ["Documento", "Fecha", "Proveedor", "Factura proveedor", "Total", "Estado"],
      ["C-1", "2026-03-02", "Andina", "FE-9", 119000, "Crédito"],
      ["C-2", "2026-03-03", "Lácteos Sur", "A-1", 50000, "Contado"],
    ]);
  });

  it.each([
    [{ balanceCop: 0, daysOverdue: 12 }, "Pagada", 0],
    [{ balanceCop: 30000, daysOverdue: 5 }, "Vencida", 5],
    [{ balanceCop: 30000, daysOverdue: 0 }, "Abierta", 0],
  ])("a payable %j is %s", (fields, state, days) => {
    const sheet = payablesSheet([{ supplierName: "Andina", purchaseNumber: "C-1", dueAt: "2026-03-10T00:00:00Z", ...fields }], "2026-03-18");
    expect(sheet.rows.slice(0, 2)).toEqual([["Reporte de cuentas por pagar"], ["Corte 2026-03-18"]]);
    expect(sheet.rows.at(-1)).toEqual(["Andina", "C-1", "2026-03-10", fields.balanceCop, days, state]);
  });

  it("writes the performance percentages as fractions", () => {
    const sheet = performanceSheet([{ supplierName: "Andina", purchaseCount: 4, totalPurchasedCop: 900000, walletSharePercent: 66.7, returnRatePercent: 2.5 }]);
    expect(sheet.rows).toEqual([
      ["Proveedor", "Compras", "Valor comprado", "Participación", "Devoluciones", "Entrega confiable"],
      ["Andina", 4, 900000, 0.667, 0.025, 0.975],
    ]);
  });
});
