import { describe, expect, it, vi } from "vitest";
import { AGENT_TEXTS, agentErrorText } from "./agentErrors";
import type { AssistantAnswer } from "./assistantTypes";
import { AgentLink, EMPTY_TOOL_QUESTION, toolAnswer, type AgentCallbacks, type AgentConversation } from "./voiceAgent";

const TENANT = "tenant-a";

function fakeAgent() {
  let callbacks: AgentCallbacks | null = null;
  const conversation: AgentConversation & { sent: string[]; updates: string[]; ended: boolean } = {
    sent: [],
    updates: [],
    ended: false,
    sendUserMessage(text) {
      this.sent.push(text);
    },
    sendContextualUpdate(text) {
      this.updates.push(text);
    },
    endSession() {
      this.ended = true;
      return Promise.resolve();
    },
  };
  const start = vi.fn(async (_url: string, given: AgentCallbacks) => {
    callbacks = given;
    return conversation;
  });
  return { conversation, start, reply: (text: string) => callbacks?.onAgentMessage(text), fail: (detail: unknown) => callbacks?.onError(detail) };
}

function link(agent: ReturnType<typeof fakeAgent>, currentTenant = () => TENANT) {
  return new AgentLink(TENANT, { signedUrl: vi.fn(async () => "wss://agent/signed"), start: agent.start, consult: vi.fn(), currentTenant });
}

describe("the voice-agent conversation", () => {
  it("opens once for concurrent questions and says where the user is", async () => {
    const agent = fakeAgent();
    const l = link(agent);
    l.setPage({ page_id: "inventario", page_label: "Inventario" });
    const first = l.ask("¿cómo está mi inventario?", 30_000);
    const second = l.ask("¿y mis ventas?", 30_000);
    await vi.waitFor(() => expect(agent.conversation.sent).toHaveLength(2));
    agent.reply("Tu inventario está sano.");
    await expect(Promise.all([first, second])).resolves.toEqual(["Tu inventario está sano.", "Tu inventario está sano."]);
    expect(agent.start).toHaveBeenCalledTimes(1);
    expect(agent.conversation.updates).toEqual(['Contexto seguro de Quarvel POS: {"page_id":"inventario","page_label":"Inventario"}.']);
    l.setPage({ page_id: "cartera", page_label: "Cartera" });
    expect(agent.conversation.updates.at(-1)).toBe('Contexto seguro de Quarvel POS: {"page_id":"cartera","page_label":"Cartera"}.');
  });

  it("gives up waiting after the limit with no answer", async () => {
    vi.useFakeTimers();
    try {
      const agent = fakeAgent();
      const asked = link(agent).ask("hola", 30_000);
      await vi.advanceTimersByTimeAsync(30_000);
      await expect(asked).resolves.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("ends a conversation that opened after the business changed", async () => {
    const agent = fakeAgent();
    const l = link(agent, () => "tenant-b");
    await expect(l.ask("hola", 30_000)).rejects.toThrow(AGENT_TEXTS.tenantChanged);
    expect(agent.conversation.ended).toBe(true);
  });

  it("turns an agent error into its text", async () => {
    const agent = fakeAgent();
    const asked = link(agent).ask("hola", 30_000);
    await vi.waitFor(() => expect(agent.conversation.sent).toHaveLength(1));
    agent.fail({ message: "quota_exceeded" });
    await expect(asked).rejects.toThrow(AGENT_TEXTS.quota);
  });

  it("says the conversation did not open when the client fails", async () => {
    const l = new AgentLink(TENANT, { signedUrl: async () => "wss://x", start: () => Promise.reject(new Error("boom")), consult: vi.fn(), currentTenant: () => TENANT });
    await expect(l.ask("hola", 30_000)).rejects.toThrow(AGENT_TEXTS.openFailed);
  });

  it.each([
    ["insufficient credits on the account", AGENT_TEXTS.quota],
    ["HTTP 429 Too Many Requests", AGENT_TEXTS.rateLimit],
    ["401 unauthorized", AGENT_TEXTS.auth],
    ["WebSocket closed: 1006", AGENT_TEXTS.connection],
    ["network timeout", AGENT_TEXTS.connection],
    ["something odd", AGENT_TEXTS.other],
  ])("agent error %s", (detail, text) => {
    expect(agentErrorText(detail)).toBe(text);
  });
});

describe("the tool the agent consults", () => {
  it("refuses an empty question", async () => {
    expect(await toolAnswer("  ", vi.fn())).toBe(EMPTY_TOOL_QUESTION);
    expect(JSON.parse(EMPTY_TOOL_QUESTION)).toEqual({ error: "La herramienta necesita una pregunta concreta." });
  });

  it("hands back the verified answer's fields, or the failure", async () => {
    const answer = { answer: "Ana debe $ 30.000.", mode: "tenant_business", outcome: "answered", facts: [1], as_of: "x", limitations: null, recommendations: [], analysis_depth: "factual", response_strategy: "direct", knowledge_release: null, pos_version: null, version_status: null } as unknown as AssistantAnswer;
    expect(JSON.parse(await toolAnswer("¿quién me debe?", async () => answer))).toEqual({
      analysis_depth: "factual", answer: "Ana debe $ 30.000.", as_of: "x", facts: [1], limitations: null, mode: "tenant_business", outcome: "answered", pos_version: null, version_status: null, recommendations: [], response_strategy: "direct",
    });
    expect(JSON.parse(await toolAnswer("¿quién?", () => Promise.reject("x")))).toEqual({ error: "No se pudo consultar Quarvel POS." });
  });
});
