// Reads a request for a report workbook out of a question in plain Spanish:
// which report, and which Bogotá days it covers.
import { foldName } from "../format/names";

export type ReportKind =
  | "sales"
  | "portfolio"
  | "purchases"
  | "supplier-payables"
  | "supplier-payments"
  | "supplier-returns"
  | "supplier-performance"
  | "inventory-entries"
  | "inventory-exits"
  | "inventory";

export interface ReportPeriod {
  from: string;
  to: string;
  /** "del 5 mar 2026" or "del 1 mar 2026 al 31 mar 2026". */
  text: string;
}

export type ReportRequest = ({ kind: ReportKind } & ReportPeriod) | { kind: null; message: string };

export const WHICH_REPORT =
  "Claro. ¿De qué necesitas el reporte: ventas, inventario, entradas, salidas, cartera, compras, pagos, cuentas por pagar, devoluciones o proveedores?";

const COMPARISON = /\b(compara\w*|versus|vs)\b/;
const FILE_WORDS = /\b(excel|descarg\w*|export\w*|archivo)\b/;
const REPORT_WORDS = /\b(reportes?|informes?|excel|archivo|descargar|descarga)\b/;

const PROVIDER = "proveedor(?:es)?";
// First rule that matches wins: the supplier reports before purchases, and
// purchases before the sales and inventory words they may also contain.
const KIND_RULES: [RegExp, ReportKind][] = [
  [new RegExp(`\\b(desempeno|rendimiento|participacion)\\b.*\\b${PROVIDER}\\b|\\b${PROVIDER}\\b.*\\b(desempeno|rendimiento|participacion)\\b`), "supplier-performance"],
  [new RegExp(`\\bdevolucion(es)?\\b.*\\b${PROVIDER}\\b|\\b${PROVIDER}\\b.*\\bdevolucion(es)?\\b`), "supplier-returns"],
  [new RegExp(`\\bcuentas? por pagar\\b|\\bcxp\\b|\\bpagar ${PROVIDER}\\b|\\b${PROVIDER} vencid[oa]s?\\b`), "supplier-payables"],
  [new RegExp(`\\bpagos? a ${PROVIDER}\\b|\\bpagado a ${PROVIDER}\\b`), "supplier-payments"],
  [new RegExp(`\\bcompras?\\b|\\b${PROVIDER}\\b`), "purchases"],
  [/\b(entradas?|ingresos?)\b/, "inventory-entries"],
  [/\b(salidas?|egresos?)\b/, "inventory-exits"],
  [/\bcartera\b|\bcuentas? por cobrar\b|\bcobros?\b|\bvencimientos? de cartera\b|\bclientes? morosos?\b/, "portfolio"],
  [/\bventas?\b|\bfacturacion\b|\bfacturas?\b|\bproductos? vendidos?\b/, "sales"],
  [/\binventario\b|\bexistencias?\b|\bstock\b|\bproductos?\b|\bmovimientos? de inventario\b/, "inventory"],
];

const MONTHS = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre", "diciembre"];
const SHORT_MONTHS = ["ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"];

function pad(n: number): string {
  return String(n).padStart(2, "0");
}

function isoDay(year: number, month: number, day: number): string {
  return `${year}-${pad(month)}-${pad(day)}`;
}

/** A real calendar day, or null (30 February is not one). */
function validDay(year: number, month: number, day: number): string | null {
  const at = new Date(Date.UTC(year, month - 1, day));
  return at.getUTCFullYear() === year && at.getUTCMonth() === month - 1 && at.getUTCDate() === day ? isoDay(year, month, day) : null;
}

export function addDays(day: string, days: number): string {
  const at = new Date(`${day}T12:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

function lastDayOfMonth(year: number, month: number): string {
  return new Date(Date.UTC(year, month, 0)).toISOString().slice(0, 10);
}

export function shortDate(day: string): string {
  const [year, month, date] = day.split("-").map(Number) as [number, number, number];
  return `${date} ${SHORT_MONTHS[month - 1]} ${year}`;
}

function period(from: string, to: string): ReportPeriod {
  return { from, to, text: from === to ? `del ${shortDate(from)}` : `del ${shortDate(from)} al ${shortDate(to)}` };
}

function writtenDates(text: string): string[] {
  const found: string[] = [];
  for (const m of text.matchAll(/\b(\d{4})-(\d{1,2})-(\d{1,2})\b|\b(\d{1,2})\/(\d{1,2})\/(\d{4})\b/g)) {
    const day = m[1] ? validDay(Number(m[1]), Number(m[2]), Number(m[3])) : validDay(Number(m[6]), Number(m[5]), Number(m[4]));
    if (day) found.push(day);
  }
  return found.slice(0, 2).sort();
}

function monthRange(year: number, month: number, today: string): ReportPeriod {
  const last = lastDayOfMonth(year, month);
  return period(isoDay(year, month, 1), last > today ? today : last);
}

/** The Bogotá days a (folded) question speaks of, given Bogotá's today. */
export function periodOf(text: string, today: string): ReportPeriod {
  const dates = writtenDates(text);
  if (dates.length === 2) return period(dates[0]!, dates[1]!);
  if (dates.length === 1) return period(dates[0]!, dates[0]!);
  if (/\bayer\b/.test(text)) return period(addDays(today, -1), addDays(today, -1));
  if (/\bhoy\b/.test(text)) return period(today, today);
  const [year, month] = today.split("-").map(Number) as [number, number];
  if (/\bmes pasado\b/.test(text)) {
    const previous = month === 1 ? { year: year - 1, month: 12 } : { year, month: month - 1 };
    return period(isoDay(previous.year, previous.month, 1), lastDayOfMonth(previous.year, previous.month));
  }
  const lastDays = /\bultimos? (\d+) dias?\b/.exec(text);
  if (lastDays) {
    const days = Math.min(366, Math.max(1, Number(lastDays[1])));
    return period(addDays(today, -(days - 1)), today);
  }
  const named = new RegExp(`\\b(${MONTHS.join("|")})\\b(?:\\s+(?:de\\s+)?(20\\d\\d)\\b)?`).exec(text);
  if (named) return monthRange(named[2] ? Number(named[2]) : year, MONTHS.indexOf(named[1]!) + 1, today);
  return period(isoDay(year, month, 1), today);
}

/** The report a question asks for, a question back when it names none, or null when it asks for no report. */
export function parseReportRequest(question: string, today: string): ReportRequest | null {
  const text = foldName(question);
  if (COMPARISON.test(text) && !FILE_WORDS.test(text)) return null;
  if (!REPORT_WORDS.test(text)) return null;
  const kind = KIND_RULES.find(([rule]) => rule.test(text))?.[1];
  if (!kind) return { kind: null, message: WHICH_REPORT };
  return { kind, ...periodOf(text, today) };
}
