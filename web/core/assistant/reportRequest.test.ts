import { describe, expect, it } from "vitest";
import { reportFileName, reportMessage } from "./reportMessage";
import { parseReportRequest, WHICH_REPORT, type ReportKind } from "./reportRequest";

// A fixed Bogotá day: 18 March 2026 (the current month is March).
const TODAY = "2026-03-18";

describe("which report a question asks for", () => {
  it.each<[string, ReportKind]>([
    ["Dame el reporte de ventas de marzo", "sales"],
    ["Exporta a excel la facturación", "sales"],
    ["informe de productos vendidos", "sales"],
    ["reporte de cartera", "portfolio"],
    ["archivo de clientes morosos", "portfolio"],
    ["Descargar cuentas por cobrar", "portfolio"],
    ["reporte de compras de febrero", "purchases"],
    ["informe de proveedores", "purchases"],
    ["reporte de cuentas por pagar", "supplier-payables"],
    ["excel de CxP", "supplier-payables"],
    ["reporte de proveedores vencidos", "supplier-payables"],
    ["reporte de pagos a proveedores", "supplier-payments"],
    ["informe de lo pagado a proveedores", "supplier-payments"],
    ["reporte de devoluciones a proveedor", "supplier-returns"],
    ["reporte de desempeño de proveedores", "supplier-performance"],
    ["informe de participación por proveedor", "supplier-performance"],
    ["reporte de entradas", "inventory-entries"],
    ["informe de ingresos de mercancía", "inventory-entries"],
    ["reporte de salidas de ayer", "inventory-exits"],
    ["excel de egresos", "inventory-exits"],
    ["reporte de inventario", "inventory"],
    ["informe de existencias", "inventory"],
    ["descarga el stock", "inventory"],
    ["reporte de movimientos de inventario", "inventory"],
  ])("%s → %s", (question, kind) => {
    expect(parseReportRequest(question, TODAY)).toMatchObject({ kind });
  });

  it.each([
    ["Compara ventas de enero versus febrero"],
    ["ventas de hoy vs ayer en un reporte"],
    ["comparativo de cartera en informe"],
    ["¿cuánto vendí hoy?"],
    ["¿Cuál de ellos compró más?"],
  ])("%s is not a report request", (question) => {
    expect(parseReportRequest(question, TODAY)).toBeNull();
  });

  it("writes a comparison when a file is asked for", () => {
    expect(parseReportRequest("Compara ventas de enero versus febrero y descárgalo en excel", TODAY)).toMatchObject({ kind: "sales" });
  });

  it("asks back when no report is named", () => {
    expect(parseReportRequest("dame un reporte", TODAY)).toEqual({ kind: null, message: WHICH_REPORT });
  });
});

describe("the days a report covers", () => {
  it.each([
    ["Dame el reporte de ventas de marzo", "2026-03-01", "2026-03-18", "del 1 mar 2026 al 18 mar 2026"],
    ["reporte de ventas de febrero", "2026-02-01", "2026-02-28", "del 1 feb 2026 al 28 feb 2026"],
    ["reporte de ventas de diciembre de 2025", "2025-12-01", "2025-12-31", "del 1 dic 2025 al 31 dic 2025"],
    ["reporte de ventas febrero 2024", "2024-02-01", "2024-02-29", "del 1 feb 2024 al 29 feb 2024"],
    ["reporte de ventas de hoy", TODAY, TODAY, "del 18 mar 2026"],
    ["reporte de ventas de ayer", "2026-03-17", "2026-03-17", "del 17 mar 2026"],
    ["reporte de ventas del mes pasado", "2026-02-01", "2026-02-28", "del 1 feb 2026 al 28 feb 2026"],
    ["reporte de ventas de los últimos 7 días", "2026-03-12", TODAY, "del 12 mar 2026 al 18 mar 2026"],
    ["reporte de ventas del ultimo 1 dia", TODAY, TODAY, "del 18 mar 2026"],
    ["reporte de ventas de los últimos 0 días", TODAY, TODAY, "del 18 mar 2026"],
    ["reporte de ventas de los últimos 900 días", "2025-03-18", TODAY, "del 18 mar 2025 al 18 mar 2026"],
    ["reporte de ventas del 2026-03-05", "2026-03-05", "2026-03-05", "del 5 mar 2026"],
    ["reporte de ventas entre 10/3/2026 y 2026-3-2", "2026-03-02", "2026-03-10", "del 2 mar 2026 al 10 mar 2026"],
    ["reporte de ventas del 2026-02-30", "2026-03-01", TODAY, "del 1 mar 2026 al 18 mar 2026"],
    ["reporte de ventas", "2026-03-01", TODAY, "del 1 mar 2026 al 18 mar 2026"],
  ])("%s → %s … %s", (question, from, to, text) => {
    expect(parseReportRequest(question, TODAY)).toEqual({ kind: "sales", from, to, text });
  });

  it("takes the previous December across the new year for the month before", () => {
    expect(parseReportRequest("reporte de cartera del mes pasado", "2026-01-04")).toMatchObject({ from: "2025-12-01", to: "2025-12-31" });
  });
});

describe("the workbook's file name and message", () => {
  it("names the March sales workbook by its range", () => {
    const request = parseReportRequest("Dame el reporte de ventas de marzo", TODAY);
    if (!request || request.kind === null) throw new Error("expected a sales report");
    expect(reportFileName(request.kind, request)).toBe("reporte-ventas-2026-03-01-2026-03-18.xlsx");
    expect(reportMessage(request.kind, request)).toBe(
      "Listo. Preparé el reporte de ventas del 1 mar 2026 al 18 mar 2026.\nToca “Descargar Excel” para abrirlo.",
    );
  });

  it.each<[ReportKind, string, string]>([
    ["portfolio", "reporte-cartera-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de cartera del 1 mar 2026 al 18 mar 2026."],
    ["purchases", "reporte-compras-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de compras del 1 mar 2026 al 18 mar 2026."],
    ["supplier-payments", "reporte-pagos-proveedores-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de pagos a proveedores del 1 mar 2026 al 18 mar 2026."],
    ["inventory-entries", "reporte-entradas-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de entradas de inventario del 1 mar 2026 al 18 mar 2026."],
    ["inventory-exits", "reporte-salidas-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de salidas de inventario del 1 mar 2026 al 18 mar 2026."],
    ["inventory", "reporte-inventario-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el reporte de inventario del 1 mar 2026 al 18 mar 2026."],
    ["supplier-payables", "reporte-cuentas-por-pagar-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el estado actual de cuentas por pagar."],
    ["supplier-returns", "reporte-devoluciones-proveedor-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el estado actual de devoluciones a proveedores."],
    ["supplier-performance", "reporte-desempeno-proveedores-2026-03-01-2026-03-18.xlsx", "Listo. Preparé el desempeño actual de proveedores."],
  ])("%s → %s", (kind, fileName, first) => {
    const period = { from: "2026-03-01", to: TODAY, text: "del 1 mar 2026 al 18 mar 2026" };
    expect(reportFileName(kind, period)).toBe(fileName);
    expect(reportMessage(kind, period).split("\n")).toEqual([first, "Toca “Descargar Excel” para abrirlo."]);
  });
});
