// The voice-agent conversation: opened with a signed address from the
// assistant service, text only, one per tenant, shared by every question.
// The agent consults the business through one client tool that asks the
// assistant service with the page's context.
import { agentErrorText, AgentError, AGENT_TEXTS } from "./agentErrors";
import type { AssistantAnswer, PageContext } from "./assistantTypes";

export const TOOL_NAME = "consult_quarvel_pos";
export const EMPTY_TOOL_QUESTION = JSON.stringify({ error: "La herramienta necesita una pregunta concreta." });

/** What the widget needs of a started conversation. */
export interface AgentConversation {
  sendUserMessage(text: string): void;
  sendContextualUpdate(text: string): void;
  endSession(): Promise<void>;
}

export interface AgentCallbacks {
  onAgentMessage(text: string): void;
  onError(detail: unknown): void;
  consult(question: string): Promise<AssistantAnswer>;
}

export type StartConversation = (signedUrl: string, callbacks: AgentCallbacks) => Promise<AgentConversation>;

export function contextUpdateText(page: PageContext | null): string {
  return `Contexto seguro de Quarvel POS: ${JSON.stringify({ page_id: page?.page_id ?? "", page_label: page?.page_label ?? "" })}.`;
}

/** The tool's answer to the agent: the verified answer's fields, or an error. */
export async function toolAnswer(question: unknown, consult: (q: string) => Promise<AssistantAnswer>): Promise<string> {
  const asked = typeof question === "string" ? question.trim() : "";
  if (!asked) return EMPTY_TOOL_QUESTION;
  try {
    const a = await consult(asked);
    const out: Record<string, unknown> = {
      analysis_depth: a.analysis_depth,
      answer: a.answer,
      as_of: a.as_of,
      facts: a.facts,
      limitations: a.limitations,
      mode: a.mode,
      outcome: a.outcome,
      pos_version: a.pos_version,
      version_status: a.version_status,
      recommendations: a.recommendations,
      response_strategy: a.response_strategy,
    };
    if (a.knowledge_release !== null && a.knowledge_release !== undefined) out.knowledge_release = a.knowledge_release;
    return JSON.stringify(out);
  } catch (failure) {
    return JSON.stringify({ error: failure instanceof Error && failure.message ? failure.message : "No se pudo consultar Quarvel POS." });
  }
}

// The vendor's client is loaded the first time a conversation is needed.
export const startVendorConversation: StartConversation = async (signedUrl, callbacks) => {
  const { Conversation } = await import("@elevenlabs/client");
  return Conversation.startSession({
    signedUrl,
    connectionType: "websocket",
    textOnly: true,
    clientTools: {
      [TOOL_NAME]: (parameters: { question?: unknown }) => toolAnswer(parameters?.question, callbacks.consult),
    },
    onMessage: ({ message, role }) => {
      if (role === "agent" && message.trim()) callbacks.onAgentMessage(message);
    },
    onError: (message, context) => callbacks.onError(context ?? message),
  });
};

interface Waiter {
  resolve(text: string | null): void;
  reject(error: Error): void;
}

/** One tenant's conversation, opened on first use and shared by concurrent callers. */
export class AgentLink {
  private opening: Promise<AgentConversation> | null = null;
  private conversation: AgentConversation | null = null;
  private waiters: Waiter[] = [];
  private ended = false;
  private page: PageContext | null = null;

  constructor(
    private readonly tenantId: string,
    private readonly deps: {
      signedUrl(tenantId: string): Promise<string>;
      start: StartConversation;
      consult(question: string): Promise<AssistantAnswer>;
      currentTenant(): string;
    },
  ) {}

  private open(): Promise<AgentConversation> {
    if (!this.opening) {
      this.opening = (async () => {
        const url = await this.deps.signedUrl(this.tenantId);
        let conversation: AgentConversation;
        try {
          conversation = await this.deps.start(url, {
            onAgentMessage: (text) => this.waiters.splice(0).forEach((w) => w.resolve(text)),
            onError: (detail) => this.waiters.splice(0).forEach((w) => w.reject(new AgentError(agentErrorText(detail)))),
            consult: this.deps.consult,
          });
        } catch (failure) {
          throw new AgentError(failure instanceof AgentError ? failure.message : AGENT_TEXTS.openFailed);
        }
        // The business changed while the connection was being made.
        if (this.ended || this.deps.currentTenant() !== this.tenantId) {
          void conversation.endSession().catch(() => undefined);
          throw new AgentError(AGENT_TEXTS.tenantChanged);
        }
        conversation.sendContextualUpdate(contextUpdateText(this.page));
        this.conversation = conversation;
        return conversation;
      })();
      this.opening.catch(() => {
        this.opening = null;
      });
    }
    return this.opening;
  }

  setPage(page: PageContext | null): void {
    const changed = page?.page_id !== this.page?.page_id;
    this.page = page;
    if (changed && this.conversation) this.conversation.sendContextualUpdate(contextUpdateText(page));
  }

  /** The agent's next message for the question, or null when none arrives within `waitMs`. */
  async ask(question: string, waitMs: number): Promise<string | null> {
    const conversation = await this.open();
    return new Promise<string | null>((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        resolve(null);
      }, waitMs);
      const waiter: Waiter = {
        resolve: (text) => {
          clearTimeout(timer);
          resolve(text);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      };
      this.waiters.push(waiter);
      conversation.sendUserMessage(question);
    });
  }

  end(): void {
    this.ended = true;
    this.waiters.splice(0).forEach((w) => w.resolve(null));
    const open = this.conversation;
    this.conversation = null;
    if (open) void open.endSession().catch(() => undefined);
  }
}
