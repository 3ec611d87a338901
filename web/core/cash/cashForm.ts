import type { CashStatus, DenominationCounts } from "../api/cashStatus";
import { newUuid } from "../ids";
import type { CashLine } from "./cashFigures";
import { emptyCounts } from "./denominations";

// What the cashier has typed on the page. It is reset when a new status comes
// from opening, closing or a branch change, never by a background refresh.
export interface CashForm {
  counts: DenominationCounts;
  responsibleName: string;
  differenceNote: string;
  initialBalanceText: string;
  step: 1 | 2 | 3;
  safeguardedCashCop: number;
  baseForNextDayCop: number | null;
  otherIncome: CashLine[];
  cashExpenses: CashLine[];
  justification: string;
  destination: "deposit" | "other";
  showOpening: boolean;
  // Kept across failed attempts so that a retry is recognised by the service.
  requestId: string;
}

export function freshForm(status: CashStatus | null): CashForm {
  const initial = typeof status?.initialBalanceCop === "number" ? status.initialBalanceCop : 0;
  return {
    counts: emptyCounts(),
    responsibleName: "",
    differenceNote: "",
    initialBalanceText: String(initial),
    step: 1,
    safeguardedCashCop: 0,
    baseForNextDayCop: null,
    otherIncome: [],
    cashExpenses: [],
    justification: "",
    destination: "other",
    showOpening: false,
    requestId: newUuid(),
  };
}
