// From a question to what the chat shows: the verified answer of the
// assistant service, or the voice agent's synthesis with the verified answer
// kept as fallback.
import { AGENT_TEXTS } from "./agentErrors";
import { aiStatusLabel, layoutAnswer } from "./answerLayout";
import type { AssistantAnswer } from "./assistantTypes";
import { factTexts, guardIdentity } from "./identityGuard";

export const AGENT_WAIT_MS = 30_000;

export interface Reply {
  content: string;
  aiStatus: string;
  rateable: boolean;
  provider?: "elevenlabs";
}

export interface FlowDeps {
  ask(question: string): Promise<AssistantAnswer>;
  /** The shared conversation with the agent; null when none is reached. */
  agentAsk(question: string, waitMs: number): Promise<string | null>;
}

/** Every assistant text passes the identity guard and the layout step. */
export function shownText(text: string, facts: unknown = []): string {
  return layoutAnswer(guardIdentity(text, factTexts(facts)));
}

function fromAnswer(answer: AssistantAnswer, status?: string): Reply {
  return { content: shownText(answer.answer, answer.facts), aiStatus: aiStatusLabel(status ?? answer.ai?.status), rateable: true };
}

export function showsDirectly(a: AssistantAnswer): boolean {
  if (a.mode === "product_knowledge" && a.version_status) return true;
  return a.response_strategy !== "advisor_synthesis" && (a.mode === "tenant_business" || a.outcome === "answered");
}

// A verified answer with figures beats an agent that says something else.
function verifiedBeats(fallback: AssistantAnswer, agentText: string): boolean {
  return fallback.mode === "tenant_business" && fallback.outcome === "answered" && fallback.facts.length > 0 && fallback.answer.trim() !== agentText.trim();
}

function failureMessage(failure: unknown): string {
  return failure instanceof Error && failure.message ? failure.message : AGENT_TEXTS.noAnswer;
}

function errorReply(text: string): Reply {
  return { content: text, aiStatus: aiStatusLabel(undefined), rateable: false };
}

export async function answerQuestion(question: string, deps: FlowDeps): Promise<Reply[]> {
  let fallback: AssistantAnswer | null = null;
  try {
    const answer = await deps.ask(question);
    if (showsDirectly(answer) || answer.response_strategy !== "advisor_synthesis") return [fromAnswer(answer)];
    fallback = answer;
    const agentText = await deps.agentAsk(question, AGENT_WAIT_MS);
    if (agentText === null) return [fallback ? fromAnswer(fallback, "fallback") : errorReply(AGENT_TEXTS.interrupted)];
    if (verifiedBeats(fallback, agentText)) return [fromAnswer(fallback, "fallback")];
    return [{ content: shownText(agentText, fallback.facts), aiStatus: aiStatusLabel("generated"), rateable: true, provider: "elevenlabs" }];
  } catch (failure) {
    if (fallback) return [fromAnswer(fallback, "fallback"), errorReply(failureMessage(failure))];
    return [errorReply(failureMessage(failure))];
  }
}
