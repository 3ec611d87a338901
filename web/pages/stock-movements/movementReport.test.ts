import { describe, expect, it } from "vitest";
import { filterMovements, reportFileName, reportWorkbook } from "./movementReport";
import { ICE, movement } from "./testData";

const ENTRY_A = movement({ id: "a", number: "ENT-0007", effectiveDate: "2026-12-01" });
const ENTRY_B = movement({
  id: "b",
  number: "ENT-0008",
  effectiveDate: "2026-12-15",
  lineCount: 1,
  totalQuantity: 1.5,
  totalValueCop: 1800,
  lines: [{ ...ENTRY_A.lines[0]!, productId: ICE.id, productName: "Bolsa de hielo 2 kg", productReference: "BEB-006", barcode: "7702002000065", quantity: 1.5 }],
});

describe("report filter", () => {
  it.each([
    ["no filter", { search: "", from: "", to: "" }, ["a", "b"]],
    ["from bound is inclusive", { search: "", from: "2026-12-15", to: "" }, ["b"]],
    ["to bound is inclusive", { search: "", from: "", to: "2026-12-01" }, ["a"]],
    ["number", { search: "ent-0008", from: "", to: "" }, ["b"]],
    ["product name without accents", { search: "BOLSA DE HIELO", from: "", to: "" }, ["b"]],
    ["reference", { search: "des-001", from: "", to: "" }, ["a"]],
    ["barcode", { search: "2000065", from: "", to: "" }, ["b"]],
    ["search and range together", { search: "arroz", from: "2026-12-02", to: "" }, []],
  ])("%s", (_case, filter, ids) => {
    expect(filterMovements([ENTRY_A, ENTRY_B], filter).map((m) => m.id)).toEqual(ids);
  });
});

describe("report workbook", () => {
  it.each([
    ["entry", "", "", "reporte-entradas-inicio-hoy"],
    ["exit", "2026-12-01", "2026-12-31", "reporte-salidas-2026-12-01-2026-12-31"],
  ] as const)("%s file name", (kind, from, to, name) => {
    expect(reportFileName(kind, from, to)).toBe(name);
  });

  it("sums the movements and adds the detail sheet with costs when all show them", () => {
    const [summary, detail] = reportWorkbook("entry", [ENTRY_A, ENTRY_B], "2026-12-01", "");
    expect(summary).toEqual({
      name: "Resumen",
      columns: [28, 22, 22],
      rows: [
        ["Reporte de entradas", "Desde 2026-12-01", "Hasta hoy"],
        [],
        ["Indicador", "Valor"],
        ["Movimientos", 2],
        ["Líneas", 2],
        ["Unidades", 3.5],
        ["Valor acumulado", 8200],
      ],
    });
    expect(detail?.name).toBe("Detalle");
    expect(detail?.rows[0]).toContain("Costo unitario");
    expect(detail?.rows).toHaveLength(3);
  });

  it("leaves every cost out when one movement hides them", () => {
    const [summary, detail] = reportWorkbook("exit", [ENTRY_A, { ...ENTRY_B, costsVisible: false }], "", "");
    expect(summary?.rows[0]).toEqual(["Reporte de salidas", "Desde inicio", "Hasta hoy"]);
    expect(summary?.rows.map((r) => r[0])).not.toContain("Valor acumulado");
    expect(detail?.rows[0]).not.toContain("Costo unitario");
  });
});
