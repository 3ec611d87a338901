// What the cash page tells the support assistant about the draft on screen.
// The assistant listens to the window event; the page clears it when it
// stops being the active tab.
import { CONTEXT_EVENT } from "../assistant/events";

export interface CashDraftContext {
  branch_id: string;
  cash_expenses_cop: number;
  counted_cop: number;
  expected_cop: number;
  other_income_cop: number;
  safeguarded_cash_cop: number;
}

export interface CashPageContext {
  page_id: "cuadre-caja";
  page_label: "Cuadre de caja";
  cash_draft: CashDraftContext;
}

export const ASSISTANT_CONTEXT_EVENT = CONTEXT_EVENT;

export function publishAssistantContext(context: CashPageContext | null): void {
  if (typeof window === "undefined") return;
  window.dispatchEvent(new CustomEvent(ASSISTANT_CONTEXT_EVENT, { detail: context }));
}
