// What the assistant service answers and what the widget keeps of a chat.

export interface AssistantAnswer {
  answer: string;
  mode: string;
  outcome: string;
  facts: unknown[];
  as_of: string | null;
  limitations: unknown;
  recommendations: unknown[];
  analysis_depth: string;
  response_strategy: string;
  knowledge_release: unknown;
  pos_version: string | null;
  version_status: string | null;
  ai: { status?: string } | null;
  preview: unknown;
}

export interface CashDraft {
  [field: string]: unknown;
}

export interface PageContext {
  page_id: string;
  page_label: string;
  cash_draft?: CashDraft;
}

export interface ChatMessage {
  id: number;
  role: "user" | "assistant";
  content: string;
  audioUrl?: string;
  audioError?: string;
  aiStatus?: string;
  provider?: "elevenlabs";
  report?: { downloadUrl: string; fileName: string };
  rateable?: boolean;
  /** Set once the answer was rated. */
  rated?: boolean;
}
