import { formatBogotaDateTime } from "../format/dates";
import { adjustmentDate, closureFigures, periodTotals, type HistoryReport } from "./cashHistory";

export type CsvValue = string | number | null | undefined;

// Spreadsheet programs run a cell that starts with one of these as a formula;
// a leading apostrophe keeps it plain text.
const FORMULA_START = /^\s*[=+\-@]/;

export function csvCell(value: CsvValue): string {
  let text = value == null ? "" : String(value);
  if (typeof value === "string" && FORMULA_START.test(text)) text = `'${text}`;
  return `"${text.replace(/"/g, '""')}"`;
}

export function csvText(rows: CsvValue[][]): string {
  return rows.map((row) => row.map(csvCell).join(",")).join("\n");
}

function time(value: string | null): string {
  return value ? formatBogotaDateTime(value) : "";
}

export function closureCsvRows(report: HistoryReport, branch: string, from: string, to: string): CsvValue[][] {
  const t = periodTotals(report);
  const rows: CsvValue[][] = [
    ["Quarvel POS", "Resumen de caja"],
    ["Sucursal", branch],
    ["Desde", from],
    ["Hasta", to],
    ["Cierres confirmados", t.closures],
    ["Documentos", t.documents],
    ["Ventas totales", t.salesCop],
    ["Devoluciones / notas crédito", t.returnsCop],
    ["Anulaciones / correcciones", t.voidsCop],
    ["Venta neta", t.netSalesCop],
    ["Ventas en efectivo", t.cashSalesCop],
    ["Ventas por otros medios", t.nonCashSalesCop],
    ["Ventas a crédito", t.creditSalesCop],
    ["Abonos recibidos", t.collectionsCop],
    ["Otros ingresos", t.otherIncomeCop],
    ["Gastos", t.expensesCop],
    ["Diferencia acumulada", t.differenceCop],
    [],
    [
      "Fecha", "Sucursal", "Turno", "Responsable", "Apertura", "Cierre", "Saldo esperado al abrir", "Documentos",
      "Ventas en efectivo", "Ventas por otros medios", "Ventas a crédito", "Ventas totales",
      "Devoluciones / notas crédito", "Anulaciones / correcciones", "Venta neta", "Abonos recibidos", "Otros ingresos",
      "Gastos", "Efectivo esperado", "Efectivo contado", "Diferencia", "Efectivo guardado aparte",
      "Base siguiente turno", "Efectivo retirado al cierre", "De ese retiro, depósito bancario", "Nota",
    ],
  ];
  for (const c of report.closures) {
    const f = closureFigures(report, c);
    rows.push([
      c.business_date, c.branch_name, c.shift_number, c.responsible_name, time(c.opened_at), time(c.closed_at),
      c.opening_expected_cop, c.document_count, c.cash_sales_cop, c.non_cash_sales_cop, c.credit_sales_cop,
      c.sales_total_cop, f.returnsCop, f.voidsCop, f.netSalesCop, c.collection_total_cop, c.other_income_cop,
      c.cash_expense_cop, c.expected_cash_cop, c.counted_cash_cop, c.closing_difference_cop, c.safeguarded_cash_cop,
      c.base_for_next_day_cop, f.withdrawnCop, c.bank_deposit_cop, c.justification ?? "",
    ]);
  }
  if (report.outsideClosures.length > 0) {
    rows.push([], ["Ajustes fuera de cierres — no incluidos en los totales anteriores"], ["Fecha", "Tipo", "Documento", "Importe", "Estado"]);
    for (const a of report.outsideClosures) {
      rows.push([
        adjustmentDate(a),
        a.kind === "return" ? "Devolución" : "Anulación / corrección",
        a.number,
        a.total_cop,
        a.cash_session_id ? "Turno sin cierre incluido" : "Sin turno atribuido",
      ]);
    }
  }
  return rows;
}

export function closureCsvFileName(from: string, to: string): string {
  return `resumen-caja-${from}-a-${to}.csv`;
}

export function downloadClosureCsv(report: HistoryReport, branch: string, from: string, to: string): void {
  const blob = new Blob(["\uFEFF", csvText(closureCsvRows(report, branch, from, to))], { type: "text/csv;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = closureCsvFileName(from, to);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
