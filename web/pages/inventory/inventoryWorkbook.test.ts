import { describe, expect, it } from "vitest";
import { buildInventoryWorkbook, movementDetailSheet, SNAPSHOT_NOTE } from "./inventoryWorkbook";
import { LISTS, line, movement, product } from "./testFixtures";

const products = [
  product({ id: "1", name: "Arroz", reference: "DES-001", barcode: "7702001", groupId: "despensa", taxRate: 5, stock: 2.5, costPriceCop: 3200, salePriceCop: 4500, priceLists: [{ priceListId: "wholesale", priceCop: 4100 }] }),
  product({ id: "2", name: "Hielo", reference: "BEB-006", barcode: "7702006", groupId: "gone", stock: 3, costPriceCop: 1200, salePriceCop: 2500 }),
];
const groups = [{ id: "despensa", name: "Despensa" }];
const entry = movement({
  id: "e1",
  number: "ENT-0001",
  effectiveDate: "2026-12-05",
  createdAt: "2026-12-05T15:30:00.000+00:00",
  invoiceNumber: "FV-8841",
  totalQuantity: 6,
  totalValueCop: 31200,
  lines: [line("p1", { productName: "Yogur", productReference: "LAC-002", barcode: "7702003", quantity: 6, unitCostCop: 5200, totalValueCop: 31200, lot: "L-1", expiresOn: "2026-12-30" })],
});
const exit = movement({
  id: "s1",
  number: "SAL-0001",
  kind: "exit",
  effectiveDate: "2026-12-06",
  reason: "merma",
  note: "Vencido",
  totalQuantity: 1.25,
  totalValueCop: 6500,
  lines: [line("p1", { quantity: 1.25, unitCostCop: 5200, totalValueCop: 6500 })],
});
const outOfRange = movement({ id: "e2", number: "ENT-0000", effectiveDate: "2026-11-30", totalQuantity: 99 });

function sheets(withCosts: boolean) {
  return buildInventoryWorkbook({ from: "2026-12-01", to: "2026-12-18", products, groups, priceLists: LISTS, movements: [entry, exit, outOfRange], withCosts });
}

describe("inventory workbook", () => {
  it("with costs: summary, stock and both detail sheets", () => {
    const [summary, stock, entries, exits] = sheets(true);
    expect(summary).toEqual({
      name: "Resumen",
      columns: [30, 22, 22],
      rows: [
        ["Inventario y movimientos", "Desde 2026-12-01", "Hasta 2026-12-18"],
        [],
        ["Indicador", "Valor", "Lectura"],
        ["Referencias actuales", 2, "Catálogo vigente"],
        ["Unidades actuales", 5.5, "Existencia vigente"],
        ["Valor actual al costo", 2.5 * 3200 + 3 * 1200, "Existencia × costo"],
        ["Entradas del periodo", 1, "6 unidades"],
        ["Valor entradas", 31200, "Según costo del movimiento"],
        ["Salidas del periodo", 1, "1,25 unidades"],
        ["Valor salidas", 6500, "Según costo del movimiento"],
        [],
        ["Nota", SNAPSHOT_NOTE],
      ],
    });
    expect(stock?.name).toBe("Inventario actual");
    expect(stock?.columns).toBeUndefined();
    expect(stock?.rows).toEqual([
      ["Referencia", "Producto", "Grupo", "Código de barras", "IVA %", "Costo unitario", "Existencia actual", "Valor al costo", "Precio Precio público", "Precio Mayorista"],
      ["DES-001", "Arroz", "Despensa", "7702001", 5, 3200, 2.5, 8000, 4500, 4100],
      // A list without its own price shows the sale price here, unlike the screen.
      ["BEB-006", "Hielo", "Sin grupo", "7702006", 19, 1200, 3, 3600, 2500, 2500],
    ]);
    expect(entries?.name).toBe("Entradas periodo");
    expect(entries?.rows[0]).toEqual([
      "Consecutivo", "Tipo", "Fecha efectiva", "Fecha de registro", "Bodega", "Producto", "Referencia", "Código de barras",
      "Cantidad", "Costo unitario", "Total", "Lote", "Vencimiento", "Factura / motivo", "Nota",
    ]);
    expect(entries?.rows[1]).toEqual([
      "ENT-0001", "Entrada", "2026-12-05", expect.stringMatching(/5\/12\/(20)?26.*10:30/), "Bodega principal", "Yogur", "LAC-002", "7702003",
      6, 5200, 31200, "L-1", "2026-12-30", "FV-8841", "",
    ]);
    expect(exits?.name).toBe("Salidas periodo");
    expect(exits?.rows.slice(1).map((r) => [r[0], r[1], r[13], r[14]])).toEqual([["SAL-0001", "Salida", "merma", "Vencido"]]);
  });

  it("without costs: no cost rows or columns anywhere", () => {
    const [summary, stock, entries] = sheets(false);
    expect(summary?.rows.map((r) => r[0])).toEqual([
      "Inventario y movimientos", undefined, "Indicador", "Referencias actuales", "Unidades actuales", "Entradas del periodo", "Salidas del periodo", undefined, "Nota",
    ]);
    expect(stock?.rows[0]).toEqual(["Referencia", "Producto", "Grupo", "Código de barras", "IVA %", "Existencia actual", "Precio Precio público", "Precio Mayorista"]);
    expect(entries?.rows[1]).toHaveLength(13);
    expect(entries?.rows[0]).not.toContain("Costo unitario");
  });

  it("the detail sheet keeps its widths and one row per line", () => {
    const sheet = movementDetailSheet("Detalle", [movement({ id: "x", lines: [line("a"), line("b", { lineNumber: 2 })] })], true);
    expect(sheet.columns).toEqual([16, 18, 18, 20, 18, 24, 16, 22, 16, 14, 16, 16, 16, 18]);
    expect(sheet.rows).toHaveLength(3);
  });
});
