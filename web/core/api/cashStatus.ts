// The cash status document of the cash register; the page reads the rest.
export interface CashShift {
  id: string;
  branchId: string;
  branchName: string;
  businessDate: string;
  registerName: string;
  responsibleName: string;
  shiftNumber: number;
  openedAt: string;
  closedAt?: string | null;
  status: string;
  openingExpectedCop: number;
  openingCountedCop: number;
  openingDifferenceCop: number;
  openingPettyCashCop: number;
  expectedCashCop: number;
  countedCashCop: number;
  closingDifferenceCop: number;
  closingPettyCashCop: number;
  safeguardedCashCop: number;
  baseForNextDayCop: number;
  bankDepositEnabled: boolean;
  bankDepositCop: number;
  justification?: string | null;
  [field: string]: unknown;
}

export interface CashStatus {
  state: "unopened" | "open" | "closed";
  session?: CashShift | null;
  expectedOpeningCop?: number;
  dailySummary?: { branchName?: string; [field: string]: unknown } | null;
  [field: string]: unknown;
}

export type DenominationCounts = Record<string, number>;

export interface CashOpenInput {
  branchId: string;
  counts: DenominationCounts;
  differenceNote?: string;
  registerName?: string;
  responsibleName: string;
  [field: string]: unknown;
}

export interface CashMovementLine {
  amountCop: number;
  concept: string;
}

export interface CashCloseInput {
  bankDepositEnabled: boolean;
  baseForNextDayCop: number;
  cashExpenses: CashMovementLine[];
  otherIncome: CashMovementLine[];
  counts: DenominationCounts;
  justification: string;
  safeguardedCashCop: number;
  sessionId: string;
  [field: string]: unknown;
}

// "coin-1000" is the 1 000 coin, kept apart from the 1 000 bill; every other
// key is the denomination itself.
export function countedCashCop(counts: DenominationCounts): number {
  let total = 0;
  for (const [key, count] of Object.entries(counts)) {
    const denomination = Number(key.replace(/^coin-/, ""));
    if (!Number.isFinite(denomination) || !Number.isFinite(count)) continue;
    total += denomination * count;
  }
  return total;
}
