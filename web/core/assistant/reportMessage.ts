// The file name and the chat message of a requested report.
import type { ReportKind, ReportPeriod } from "./reportRequest";

const PREFIX: Record<ReportKind, string> = {
  sales: "reporte-ventas-",
  portfolio: "reporte-cartera-",
  purchases: "reporte-compras-",
  "supplier-payables": "reporte-cuentas-por-pagar-",
  "supplier-payments": "reporte-pagos-proveedores-",
  "supplier-returns": "reporte-devoluciones-proveedor-",
  "supplier-performance": "reporte-desempeno-proveedores-",
  "inventory-entries": "reporte-entradas-",
  "inventory-exits": "reporte-salidas-",
  inventory: "reporte-inventario-",
};

const PERIOD_SUBJECT: Partial<Record<ReportKind, string>> = {
  sales: "ventas",
  portfolio: "cartera",
  purchases: "compras",
  "supplier-payments": "pagos a proveedores",
  "inventory-entries": "entradas de inventario",
  "inventory-exits": "salidas de inventario",
  inventory: "inventario",
};

const CURRENT_STATE: Partial<Record<ReportKind, string>> = {
  "supplier-payables": "Listo. Preparé el estado actual de cuentas por pagar.",
  "supplier-returns": "Listo. Preparé el estado actual de devoluciones a proveedores.",
  "supplier-performance": "Listo. Preparé el desempeño actual de proveedores.",
};

export const DOWNLOAD_HINT = "Toca “Descargar Excel” para abrirlo.";

export function reportFileName(kind: ReportKind, period: Pick<ReportPeriod, "from" | "to">): string {
  return `${PREFIX[kind]}${period.from}-${period.to}.xlsx`;
}

export function reportMessage(kind: ReportKind, period: ReportPeriod): string {
  const first = CURRENT_STATE[kind] ?? `Listo. Preparé el reporte de ${PERIOD_SUBJECT[kind]} ${period.text}.`;
  return `${first}\n${DOWNLOAD_HINT}`;
}
