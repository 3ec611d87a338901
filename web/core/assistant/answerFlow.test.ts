import { describe, expect, it, vi } from "vitest";
import { AGENT_TEXTS, AgentError } from "./agentErrors";
import { answerQuestion, type FlowDeps } from "./answerFlow";
import type { AssistantAnswer } from "./assistantTypes";
import { IDENTITY_STATEMENT } from "./identityGuard";

function answer(fields: Partial<AssistantAnswer>): AssistantAnswer {
  return {
    answer: "Hoy vendiste $ 45.000 en 2 tickets.",
    mode: "tenant_business",
    outcome: "answered",
    facts: [{ label: "Ventas de hoy", value_cop: 45000 }],
    as_of: "2026-03-18T15:00:00.000Z",
    limitations: null,
    recommendations: [],
    analysis_depth: "factual",
    response_strategy: "direct",
    knowledge_release: null,
    pos_version: null,
    version_status: null,
    ai: { status: "fallback" },
    preview: null,
    ...fields,
  };
}

function deps(ask: () => Promise<AssistantAnswer>, agentAsk: FlowDeps["agentAsk"] = () => Promise.reject(new Error("no agent"))) {
  return { ask: vi.fn(ask), agentAsk: vi.fn(agentAsk) };
}

const advisor = { response_strategy: "advisor_synthesis" };

describe("what the chat shows for a question", () => {
  it.each([
    ["a business answer", answer({})],
    ["an answered question outside the business", answer({ mode: "general", outcome: "answered" })],
    ["a product guide of a known version", answer({ mode: "product_knowledge", outcome: "guide", version_status: "current", response_strategy: "advisor_synthesis" })],
    ["an honest no-answer", answer({ mode: "unknown", outcome: "no_se", answer: "No sé eso todavía. Puedo responder ventas, cartera e inventario." })],
  ])("%s directly, without the agent", async (_case, given) => {
    const d = deps(() => Promise.resolve(given));
    const [reply, ...rest] = await answerQuestion("¿cuánto vendí hoy?", d);
    expect(rest).toEqual([]);
    expect(reply?.content).toBe(given.answer);
    expect(reply?.rateable).toBe(true);
    expect(d.agentAsk).not.toHaveBeenCalled();
  });

  it("the agent's synthesis when the service asks for one", async () => {
    const d = deps(
      () => Promise.resolve(answer({ ...advisor, mode: "tenant_business", facts: [] })),
      () => Promise.resolve("Tus ventas van bien: 1. Sube el stock de café. 2. Cobra a Ana."),
    );
    expect(await answerQuestion("¿cómo van mis ventas?", d)).toEqual([
      { content: "Tus ventas van bien:\n1. Sube el stock de café.\n2. Cobra a Ana.", aiStatus: "Respuesta procesada por IA", rateable: true, provider: "elevenlabs" },
    ]);
    expect(d.agentAsk).toHaveBeenCalledWith("¿cómo van mis ventas?", 30_000);
  });

  it("the verified answer with figures when the agent says something else", async () => {
    const d = deps(() => Promise.resolve(answer(advisor)), () => Promise.resolve("Vendiste unos 50 mil."));
    expect(await answerQuestion("¿cuánto vendí hoy?", d)).toEqual([
      { content: "Hoy vendiste $ 45.000 en 2 tickets.", aiStatus: "Respuesta segura de respaldo", rateable: true },
    ]);
  });

  it("the verified answer when no agent message arrives in time", async () => {
    const d = deps(() => Promise.resolve(answer({ ...advisor, mode: "other", outcome: "partial" })), () => Promise.resolve(null));
    expect((await answerQuestion("¿cómo van mis ventas?", d)).map((r) => r.content)).toEqual(["Hoy vendiste $ 45.000 en 2 tickets."]);
  });

  it.each([
    ["the conversation does not open", new AgentError(AGENT_TEXTS.openFailed), AGENT_TEXTS.openFailed],
    ["the service has no agent in this beta", new Error("Quarvel AI todavía no está disponible en esta beta."), "Quarvel AI todavía no está disponible en esta beta."],
    ["the agent runs out of quota", new AgentError(AGENT_TEXTS.quota), AGENT_TEXTS.quota],
  ])("the verified answer and the reason when %s", async (_case, failure, text) => {
    const d = deps(() => Promise.resolve(answer(advisor)), () => Promise.reject(failure));
    const replies = await answerQuestion("¿cómo van mis ventas?", d);
    expect(replies.map((r) => [r.content, r.rateable])).toEqual([
      ["Hoy vendiste $ 45.000 en 2 tickets.", true],
      [text, false],
    ]);
  });

  it.each([
    ["the service's own text", new Error("Tu usuario no tiene acceso a esa información."), "Tu usuario no tiene acceso a esa información."],
    ["the general text when the failure says nothing", "boom", "No pude responder en este momento. Intenta nuevamente."],
  ])("only %s when the question itself fails", async (_case, failure, text) => {
    const d = deps(() => Promise.reject(failure));
    expect(await answerQuestion("¿cuánto vendí hoy?", d)).toEqual([{ content: text, aiStatus: "Modo seguro sin IA", rateable: false }]);
  });

  it("the identity statement instead of a text that names its vendor", async () => {
    const d = deps(() => Promise.resolve(answer({ ...advisor, facts: [] })), () => Promise.resolve("Uso open ai para analizar tus ventas."));
    expect((await answerQuestion("¿qué tecnología usas?", d))[0]?.content).toBe(IDENTITY_STATEMENT);
  });

  it("the customer's name from the facts untouched", async () => {
    const given = answer({ answer: "Quien más te debe es Claude Pérez: $ 300.000.", facts: [{ customer_name: "Claude Pérez", balance_cop: 300000 }] });
    const d = deps(() => Promise.resolve(given));
    expect((await answerQuestion("¿quién me debe más?", d))[0]?.content).toBe(given.answer);
  });
});
