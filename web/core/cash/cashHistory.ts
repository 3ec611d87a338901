import { bogotaBusinessDate } from "../format/dates";

// A confirmed closure as the hosted history table answers it.
export interface ClosureRow {
  id: string;
  business_date: string;
  branch_name: string;
  responsible_name: string;
  shift_number: number;
  opened_at: string;
  closed_at: string | null;
  opening_expected_cop: number;
  opening_counted_cop: number;
  sales_total_cop: number;
  cash_sales_cop: number;
  non_cash_sales_cop: number;
  credit_sales_cop: number;
  document_count: number;
  collection_total_cop: number;
  cash_collection_cop: number;
  other_income_cop: number;
  cash_expense_cop: number;
  expected_cash_cop: number;
  counted_cash_cop: number;
  closing_difference_cop: number;
  safeguarded_cash_cop: number;
  base_for_next_day_cop: number;
  bank_deposit_cop: number;
  justification: string | null;
  closing_counts: Record<string, number> | null;
  advance_applied_cop: number;
}

export interface AdjustmentRow {
  id: string;
  session_id: string;
  kind: "cash_expense" | "other_income" | string;
  concept: string;
  amount_cop: number;
}

// A return or a void (correction) of a sale, as the history procedure answers it.
export interface ReturnOrVoid {
  kind: string;
  cash_session_id: string | null;
  session_status: string | null;
  total_cop: number;
  number: string;
  business_date: string | null;
  created_at: string;
  attribution: string | null;
}

export interface AdvanceTender {
  session_id: string;
  advance_applied_cop: number;
}

export interface HistoryReport {
  closures: ClosureRow[];
  adjustments: AdjustmentRow[];
  returns: ReturnOrVoid[];
  voids: ReturnOrVoid[];
  outsideClosures: ReturnOrVoid[];
}

export function adjustmentDate(item: ReturnOrVoid): string {
  return item.business_date || bogotaBusinessDate(new Date(item.created_at));
}

// A return or void counts in a closure only when its shift is one of the
// loaded closures and is closed; everything else is shown apart, never
// assigned to a closure by its time.
export function buildReport(
  closures: Omit<ClosureRow, "advance_applied_cop">[],
  adjustments: AdjustmentRow[],
  returnsAndVoids: ReturnOrVoid[],
  tenders: AdvanceTender[],
): HistoryReport {
  const advance = new Map<string, number>();
  for (const t of tenders) advance.set(t.session_id, (advance.get(t.session_id) ?? 0) + (t.advance_applied_cop ?? 0));
  const loaded = new Set(closures.map((c) => c.id));
  const report: HistoryReport = {
    closures: closures.map((c) => ({ ...c, advance_applied_cop: advance.get(c.id) ?? 0 })),
    adjustments,
    returns: [],
    voids: [],
    outsideClosures: [],
  };
  for (const item of returnsAndVoids) {
    const inClosure = item.cash_session_id != null && loaded.has(item.cash_session_id) && item.session_status === "closed";
    if (!inClosure) report.outsideClosures.push(item);
    else if (item.kind === "return") report.returns.push(item);
    else report.voids.push(item);
  }
  return report;
}

const total = (items: { total_cop: number }[]) => items.reduce((sum, i) => sum + (i.total_cop ?? 0), 0);

export function closureReturns(report: HistoryReport, sessionId: string): ReturnOrVoid[] {
  return report.returns.filter((r) => r.cash_session_id === sessionId);
}

export function closureVoids(report: HistoryReport, sessionId: string): ReturnOrVoid[] {
  return report.voids.filter((r) => r.cash_session_id === sessionId);
}

export interface ClosureFigures {
  returnsCop: number;
  voidsCop: number;
  netSalesCop: number;
  withdrawnCop: number;
}

export function closureFigures(report: HistoryReport, closure: ClosureRow): ClosureFigures {
  const returnsCop = total(closureReturns(report, closure.id));
  const voidsCop = total(closureVoids(report, closure.id));
  return {
    returnsCop,
    voidsCop,
    netSalesCop: closure.sales_total_cop - returnsCop - voidsCop,
    withdrawnCop: Math.max(0, closure.counted_cash_cop - closure.base_for_next_day_cop),
  };
}

export interface Reconciliation {
  enteredCop: number;
  explainedCop: number;
  differenceCop: number;
}

// Where the money of a closure came from and how it is accounted for; a gap
// points at data to review, it never changes the saved closure.
export function reconcile(closure: ClosureRow): Reconciliation {
  const enteredCop =
    closure.opening_counted_cop + closure.sales_total_cop + closure.collection_total_cop + closure.other_income_cop;
  const explainedCop =
    closure.non_cash_sales_cop +
    closure.credit_sales_cop +
    closure.advance_applied_cop +
    (closure.collection_total_cop - closure.cash_collection_cop) +
    closure.cash_expense_cop +
    closure.safeguarded_cash_cop +
    closure.counted_cash_cop;
  return { enteredCop, explainedCop, differenceCop: enteredCop - explainedCop };
}

export interface PeriodTotals {
  closures: number;
  documents: number;
  salesCop: number;
  returnsCop: number;
  voidsCop: number;
  netSalesCop: number;
  cashSalesCop: number;
  nonCashSalesCop: number;
  creditSalesCop: number;
  collectionsCop: number;
  otherIncomeCop: number;
  expensesCop: number;
  differenceCop: number;
  averageTicketCop: number;
}

export function periodTotals(report: HistoryReport): PeriodTotals {
  const sum = (pick: (c: ClosureRow) => number) => report.closures.reduce((s, c) => s + pick(c), 0);
  const salesCop = sum((c) => c.sales_total_cop);
  const returnsCop = total(report.returns);
  const voidsCop = total(report.voids);
  const netSalesCop = salesCop - returnsCop - voidsCop;
  const documents = sum((c) => c.document_count);
  return {
    closures: report.closures.length,
    documents,
    salesCop,
    returnsCop,
    voidsCop,
    netSalesCop,
    cashSalesCop: sum((c) => c.cash_sales_cop),
    nonCashSalesCop: sum((c) => c.non_cash_sales_cop),
    creditSalesCop: sum((c) => c.credit_sales_cop),
    collectionsCop: sum((c) => c.collection_total_cop),
    otherIncomeCop: sum((c) => c.other_income_cop),
    expensesCop: sum((c) => c.cash_expense_cop),
    differenceCop: sum((c) => c.closing_difference_cop),
    averageTicketCop: documents > 0 ? Math.round(netSalesCop / documents) : 0,
  };
}

export interface DayRow {
  date: string;
  cashCop: number;
  nonCashCop: number;
  creditCop: number;
  salesCop: number;
  returnsCop: number;
  voidsCop: number;
  netSalesCop: number;
  closures: number;
}

export function dayRows(report: HistoryReport): DayRow[] {
  const byDay = new Map<string, DayRow>();
  const row = (date: string) => {
    let r = byDay.get(date);
    if (!r) {
      r = { date, cashCop: 0, nonCashCop: 0, creditCop: 0, salesCop: 0, returnsCop: 0, voidsCop: 0, netSalesCop: 0, closures: 0 };
      byDay.set(date, r);
    }
    return r;
  };
  for (const c of report.closures) {
    const r = row(c.business_date);
    r.cashCop += c.cash_sales_cop;
    r.nonCashCop += c.non_cash_sales_cop;
    r.creditCop += c.credit_sales_cop;
    r.salesCop += c.sales_total_cop;
    r.closures += 1;
    const f = closureFigures(report, c);
    r.returnsCop += f.returnsCop;
    r.voidsCop += f.voidsCop;
  }
  for (const r of byDay.values()) r.netSalesCop = r.salesCop - r.returnsCop - r.voidsCop;
  return [...byDay.values()].sort((a, b) => (a.date < b.date ? -1 : 1));
}

// ---- periods

export function isIsoDate(text: string): boolean {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const d = new Date(`${text}T00:00:00Z`);
  return !Number.isNaN(d.getTime()) && d.toISOString().slice(0, 10) === text;
}

export function addDays(date: string, days: number): string {
  const d = new Date(`${date}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

export function monthRange(month: string): { from: string; to: string } {
  const [y = 1970, m = 1] = month.split("-").map(Number);
  const last = new Date(Date.UTC(y, m, 0)).getUTCDate();
  return { from: `${month}-01`, to: `${month}-${String(last).padStart(2, "0")}` };
}

export function datesBetween(from: string, to: string): string[] {
  const out: string[] = [];
  for (let d = from; d <= to && out.length < 1000; d = addDays(d, 1)) out.push(d);
  return out;
}

export function validPeriod(from: string, to: string): boolean {
  return isIsoDate(from) && isIsoDate(to) && from <= to && datesBetween(from, to).length <= 366;
}
