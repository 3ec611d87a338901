// The assistant service's requests: the same session and tenant as the POS
// service, each with its own time limit and its own Spanish failure texts.
import { apiRequest, ApiNetworkError, ApiResponseError, jsonInit, NOT_CONFIGURED_MESSAGE, SIGN_IN_REQUIRED_MESSAGE, type ApiRequestInit } from "../api";
import { APP_VERSION, buildSettings } from "../config/buildSettings";
import type { AssistantAnswer, PageContext } from "./assistantTypes";

export const LOCAL_ASSISTANT_URL = "http://127.0.0.1:8787";

export const TEXTS = {
  notConfigured: "El asistente no tiene una conexión segura configurada.",
  signIn: "Inicia sesión para conversar con el asistente.",
  sessionExpired: "Tu sesión venció. Vuelve a iniciar sesión.",
  questionForbidden: "Tu usuario no tiene acceso a esa información.",
  questionFailed: "El asistente no pudo responder. Intenta nuevamente.",
  questionNetwork: "La conexión con tus datos se interrumpió. Puedes enviarme la pregunta nuevamente.",
  sessionNetwork: "No pude iniciar la sesión segura de Quarvel AI. Intenta nuevamente.",
  tenantForbidden: "Tu usuario no tiene acceso a este tenant.",
  sessionUnavailable: "Quarvel AI todavía no está disponible en esta beta.",
  transcribeNetwork: "No pude transcribir la nota de voz. Revisa tu conexión e intenta de nuevo.",
  transcribeFailed: "Quarvel AI no pudo entender la nota de voz. Intenta grabarla nuevamente.",
  speechNetwork: "La respuesta llegó, pero no pude crear su nota de voz.",
  speechFailed: "La respuesta llegó, pero no pude crear el audio.",
  speechEmpty: "La nota de voz llegó vacía. Intenta nuevamente.",
  tooLong: "La nota de voz es demasiado larga. Graba una más corta.",
  tooMany: "Hay muchas solicitudes. Espera un momento e intenta de nuevo.",
  feedbackFailed: "No pude registrar el reporte. Intenta nuevamente.",
} as const;

export const TIME_LIMITS = {
  health: 80_000,
  question: 90_000,
  questionRetry: 60_000,
  session: 140_000,
  transcribe: 45_000,
  speech: 45_000,
  feedback: 15_000,
} as const;

export function assistantBaseUrl(configured: string | undefined = buildSettings.assistantApiUrl): string {
  const trimmed = (configured ?? "").trim().replace(/\/+$/, "");
  return trimmed || LOCAL_ASSISTANT_URL;
}

interface FailureTexts {
  network: string;
  other: string;
  byStatus: Partial<Record<number, string>>;
  /** Keeps the service's own message for these statuses (a question over the accepted size). */
  ownMessage?: readonly number[];
}

const VOICE_STATUS_TEXTS: Partial<Record<number, string>> = {
  401: TEXTS.sessionExpired,
  403: TEXTS.tenantForbidden,
  413: TEXTS.tooLong,
  429: TEXTS.tooMany,
};

export class AssistantError extends Error {
  override readonly name = "AssistantError";
  readonly status: number | null;

  constructor(message: string, status: number | null) {
    super(message);
    this.status = status;
  }
}

const TIMED_OUT = Symbol("timed out");

function failureText(failure: unknown, texts: FailureTexts): AssistantError {
  if (failure instanceof AssistantError) return failure;
  if (failure === TIMED_OUT || failure instanceof ApiNetworkError) return new AssistantError(texts.network, null);
  if (failure instanceof ApiResponseError) {
    if (failure.message === SIGN_IN_REQUIRED_MESSAGE && failure.status === 401) return new AssistantError(TEXTS.signIn, 401);
    const own = texts.ownMessage?.includes(failure.status) ? failure.message : undefined;
    return new AssistantError(texts.byStatus[failure.status] ?? own ?? texts.other, failure.status);
  }
  if (failure instanceof Error && failure.message === NOT_CONFIGURED_MESSAGE) return new AssistantError(TEXTS.notConfigured, null);
  return new AssistantError(texts.other, null);
}

// The time limit aborts the request and counts as a lost connection.
async function call<T>(path: string, tenantId: string, init: ApiRequestInit, limitMs: number, texts: FailureTexts, read?: (raw: unknown) => T): Promise<T> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, limitMs);
  try {
    const raw: unknown = await apiRequest(path, tenantId, { ...init, baseUrl: assistantBaseUrl(), signal: controller.signal });
    return read ? read(raw) : (raw as T);
  } catch (failure) {
    throw failureText(timedOut ? TIMED_OUT : failure, texts);
  } finally {
    clearTimeout(timer);
  }
}

const warmUps = new Map<string, Promise<void>>();

/** Wakes the service once per tenant; a second call joins the first. Failures are ignored. */
export function warmUpAssistant(tenantId: string): Promise<void> {
  const running = warmUps.get(tenantId);
  if (running) return running;
  const done = call("/health/live", tenantId, {}, TIME_LIMITS.health, { network: "", other: "", byStatus: {} }).then(
    () => undefined,
    () => undefined,
  );
  warmUps.set(tenantId, done);
  void done.finally(() => warmUps.delete(tenantId));
  return done;
}

export interface QuestionRequest {
  question: string;
  module: string;
  context: (PageContext & { previous_user_question?: string }) | null;
}

const QUESTION_TEXTS: FailureTexts = {
  network: TEXTS.questionNetwork,
  other: TEXTS.questionFailed,
  byStatus: { 401: TEXTS.sessionExpired, 403: TEXTS.questionForbidden },
  ownMessage: [400, 413, 422],
};

const RETRIED_STATUSES = new Set([408, 429, 502, 503, 504]);

function str(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

function arr(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

export function answerFrom(raw: unknown): AssistantAnswer {
  const r = (raw && typeof raw === "object" ? raw : {}) as Record<string, unknown>;
  if (typeof r.answer !== "string" || r.answer.trim() === "") throw new AssistantError(TEXTS.questionFailed, null);
  const ai = r.ai && typeof r.ai === "object" ? (r.ai as { status?: string }) : null;
  return {
    answer: r.answer,
    mode: str(r.mode),
    outcome: str(r.outcome),
    facts: arr(r.facts),
    as_of: typeof r.as_of === "string" ? r.as_of : null,
    limitations: r.limitations ?? null,
    recommendations: arr(r.recommendations),
    analysis_depth: str(r.analysis_depth, "factual") || "factual",
    response_strategy: str(r.response_strategy, "direct") || "direct",
    knowledge_release: r.knowledge_release ?? null,
    pos_version: typeof r.pos_version === "string" ? r.pos_version : null,
    version_status: typeof r.version_status === "string" ? r.version_status : null,
    ai,
    preview: r.preview ?? null,
  };
}

function questionBody(request: QuestionRequest): Record<string, unknown> {
  const body: Record<string, unknown> = { app_version: APP_VERSION, module: request.module, question: request.question };
  const c = request.context;
  if (c && (c.page_id || c.cash_draft || c.previous_user_question)) body.context = c;
  return body;
}

/** Asks a question; a lost connection or a busy service gets one second attempt, whose answer stands. */
export async function askAssistant(tenantId: string, request: QuestionRequest): Promise<AssistantAnswer> {
  const init = jsonInit("POST", questionBody(request));
  const ask = (limit: number) => call("/v1/assistant/questions", tenantId, init, limit, QUESTION_TEXTS, answerFrom);
  try {
    return await ask(TIME_LIMITS.question);
  } catch (failure) {
    const retried = failure instanceof AssistantError && (failure.status === null ? failure.message === TEXTS.questionNetwork : RETRIED_STATUSES.has(failure.status));
    if (!retried) throw failure;
    return ask(TIME_LIMITS.questionRetry);
  }
}

/** The signed address of a voice-agent conversation. */
export function openAgentSession(tenantId: string): Promise<string> {
  return call(
    "/v1/assistant/elevenlabs/session",
    tenantId,
    { method: "POST" },
    TIME_LIMITS.session,
    { network: TEXTS.sessionNetwork, other: TEXTS.sessionUnavailable, byStatus: { 401: TEXTS.sessionExpired, 403: TEXTS.tenantForbidden } },
    (raw) => {
      const url = str((raw as { signed_url?: unknown } | null)?.signed_url);
      if (!url) throw new AssistantError(TEXTS.sessionUnavailable, null);
      return url;
    },
  );
}

export function transcribeVoiceNote(tenantId: string, audioBase64: string, mimeType: string): Promise<string> {
  return call(
    "/v1/assistant/elevenlabs/transcribe",
    tenantId,
    jsonInit("POST", { audio_base64: audioBase64, mime_type: mimeType || "audio/webm" }),
    TIME_LIMITS.transcribe,
    // A service without speech recognition says so (501) rather than guess at the note.
    { network: TEXTS.transcribeNetwork, other: TEXTS.transcribeFailed, byStatus: VOICE_STATUS_TEXTS, ownMessage: [501] },
    (raw) => str((raw as { text?: unknown } | null)?.text).trim(),
  );
}

export async function speakAnswer(tenantId: string, text: string): Promise<Blob> {
  const audio = await call<Blob>(
    "/v1/assistant/elevenlabs/speech",
    tenantId,
    { ...jsonInit("POST", { text }), read: "blob" },
    TIME_LIMITS.speech,
    { network: TEXTS.speechNetwork, other: TEXTS.speechFailed, byStatus: VOICE_STATUS_TEXTS },
  );
  if (!audio || typeof audio.size !== "number" || audio.size === 0) throw new AssistantError(TEXTS.speechEmpty, null);
  return audio;
}

export type FeedbackKind = "helpful" | "not_helpful" | "bug";
export type FeedbackScope = "tenant_specific" | "product_general";

export interface FeedbackInput {
  kind: FeedbackKind;
  correlationId: string | null;
  description: string | null;
  module: string;
  page: string;
  scope: FeedbackScope | null;
}

export function sendFeedback(tenantId: string, input: FeedbackInput, now: Date = new Date()): Promise<{ incidentId: string | null }> {
  const description = input.description?.trim() || null;
  const body = {
    app_version: APP_VERSION,
    correlation_id: input.correlationId,
    description,
    kind: input.kind,
    module: input.module.trim() || "quarvel-ai",
    occurred_at: now.toISOString(),
    page: input.page.trim() || (typeof window === "undefined" ? "/" : window.location.pathname),
    scope: input.scope,
  };
  return call(
    "/v1/assistant/feedback",
    tenantId,
    jsonInit("POST", body),
    TIME_LIMITS.feedback,
    { network: TEXTS.feedbackFailed, other: TEXTS.feedbackFailed, byStatus: VOICE_STATUS_TEXTS },
    (raw) => {
      const feedback = (raw as { feedback?: { incident_id?: unknown } } | null)?.feedback;
      if (!feedback || typeof feedback !== "object") throw new AssistantError(TEXTS.feedbackFailed, null);
      return { incidentId: typeof feedback.incident_id === "string" && feedback.incident_id ? feedback.incident_id : null };
    },
  );
}
