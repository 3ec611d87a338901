// The chat's state for one business: messages, the send in progress, the
// voice note being recorded and the shared agent conversation. A change of
// business resets it all; every asynchronous step checks the generation and
// drops what belongs to an older one.
import { useCallback, useEffect, useRef, useState } from "react";
import { bogotaBusinessDate } from "../format/dates";
import { AGENT_TEXTS } from "./agentErrors";
import { answerQuestion, shownText } from "./answerFlow";
import {
  askAssistant,
  openAgentSession,
  sendFeedback,
  speakAnswer,
  transcribeVoiceNote,
  warmUpAssistant,
  type FeedbackKind,
  type FeedbackScope,
} from "./assistantApi";
import type { AssistantAnswer, ChatMessage, PageContext } from "./assistantTypes";
import { incidentSaved, FEEDBACK_TEXTS } from "./feedbackTexts";
import { isFollowUp, normalizeQuestion } from "./followUp";
import { reportFileName, reportMessage } from "./reportMessage";
import { parseReportRequest } from "./reportRequest";
import { AgentLink, startVendorConversation } from "./voiceAgent";
import { noteBase64, noteRefusal, startRecording, VOICE_TEXTS, type Recording } from "./voiceNotes";
import { openingFor } from "./welcome";

export const SLOW_HINT_MS = 10_000;
export const REPORT_FAILED = "No pude preparar el reporte. Intenta nuevamente.";

export type ChatStatus = "idle" | "thinking" | "consulting" | "working";

export interface ChatOptions {
  tenantId: string;
  tenantName: string;
  isDirection: boolean;
  page: PageContext | null;
  /** The shell module of the active tab, for problem reports. */
  module: string;
  /** The chat opens at once for a business's welcome and starts closed otherwise. */
  onOpening(openAtOnce: boolean): void;
}

interface Generation {
  number: number;
  answers: Map<string, Promise<AssistantAnswer>>;
  previous: string | null;
  agent: AgentLink | null;
}

function errorText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

export function useAssistantChat(options: ChatOptions) {
  const { tenantId, tenantName, isDirection, module } = options;
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [sending, setSending] = useState(false);
  const [slow, setSlow] = useState(false);
  const [status, setStatus] = useState<ChatStatus>("idle");
  const [recording, setRecording] = useState(false);
  const [recordedSeconds, setRecordedSeconds] = useState(0);
  const nextId = useRef(2);
  const gen = useRef<Generation>({ number: 0, answers: new Map(), previous: null, agent: null });
  const tenantRef = useRef(tenantId);
  const pageRef = useRef<PageContext | null>(options.page);
  const sendingRef = useRef(false);
  const recorder = useRef<Recording | null>(null);
  const urls = useRef<string[]>([]);
  const onOpening = useRef(options.onOpening);
  onOpening.current = options.onOpening;

  pageRef.current = options.page;

  // The seconds recorded so far, shown while a note is being recorded.
  useEffect(() => {
    if (!recording) return undefined;
    setRecordedSeconds(0);
    const started = Date.now();
    const ticker = setInterval(() => setRecordedSeconds(Math.floor((Date.now() - started) / 1000)), 250);
    return () => clearInterval(ticker);
  }, [recording]);
  useEffect(() => gen.current.agent?.setPage(options.page), [options.page]);

  const append = useCallback((message: Omit<ChatMessage, "id">, number: number): number => {
    if (number !== gen.current.number) return 0;
    const id = nextId.current++;
    setMessages((current) => [...current, { ...message, id }]);
    return id;
  }, []);

  const patch = useCallback((id: number, change: Partial<ChatMessage>, number: number) => {
    if (number !== gen.current.number) return;
    setMessages((current) => current.map((m) => (m.id === id ? { ...m, ...change } : m)));
  }, []);

  // A new business or a new name: everything starts over.
  useEffect(() => {
    tenantRef.current = tenantId;
    const number = gen.current.number + 1;
    gen.current.agent?.end();
    recorder.current?.cancel();
    recorder.current = null;
    gen.current = { number, answers: new Map(), previous: null, agent: null };
    urls.current.forEach((url) => URL.revokeObjectURL(url));
    urls.current = [];
    sendingRef.current = false;
    setSending(false);
    setSlow(false);
    setRecording(false);
    setStatus("idle");
    nextId.current = 2;
    const opening = openingFor(tenantId, tenantName);
    setMessages([{ id: 1, role: "assistant", content: opening.text, rateable: false }]);
    onOpening.current(opening.openAtOnce);
    void warmUpAssistant(tenantId);
    return () => {
      gen.current.agent?.end();
    };
  }, [tenantId, tenantName]);

  useEffect(
    () => () => {
      gen.current.agent?.end();
      recorder.current?.cancel();
      urls.current.forEach((url) => URL.revokeObjectURL(url));
    },
    [],
  );

  const contextFor = (previous: string | null) => {
    const page = pageRef.current;
    const context: PageContext & { previous_user_question?: string } = { page_id: page?.page_id ?? "", page_label: page?.page_label ?? "" };
    if (page?.cash_draft) context.cash_draft = page.cash_draft;
    if (previous) context.previous_user_question = previous;
    return context;
  };

  const ask = (question: string, previous: string | null): Promise<AssistantAnswer> => {
    const g = gen.current;
    // A follow-up means something else after another question ("y ayer?"),
    // so its earlier question is part of what is reused.
    const key = isFollowUp(question) ? `${normalizeQuestion(question)}\n${normalizeQuestion(previous ?? "")}` : normalizeQuestion(question);
    const known = g.answers.get(key);
    if (known) return known;
    const asked = askAssistant(tenantId, { question, module, context: contextFor(previous) });
    g.answers.set(key, asked);
    asked.catch(() => g.answers.delete(key));
    return asked;
  };

  const agentFor = (g: Generation): AgentLink => {
    if (!g.agent) {
      g.agent = new AgentLink(tenantId, {
        signedUrl: openAgentSession,
        start: startVendorConversation,
        consult: (q) => askAssistant(tenantId, { question: q, module, context: contextFor(null) }),
        currentTenant: () => tenantRef.current,
      });
      g.agent.setPage(pageRef.current);
    }
    return g.agent;
  };

  const speak = async (messageId: number, text: string, number: number) => {
    try {
      const audio = await speakAnswer(tenantId, text);
      if (number !== gen.current.number) return;
      const url = URL.createObjectURL(audio);
      urls.current.push(url);
      patch(messageId, { audioUrl: url }, number);
    } catch (failure) {
      patch(messageId, { audioError: errorText(failure, "La respuesta llegó, pero no pude crear el audio.") }, number);
    }
  };

  const send = useCallback(
    async (raw: string, spoken = false): Promise<boolean> => {
      const question = raw.trim();
      if (!question || sendingRef.current) return false;
      const g = gen.current;
      const number = g.number;
      sendingRef.current = true;
      setSending(true);
      setStatus("thinking");
      const slowTimer = setTimeout(() => number === gen.current.number && setSlow(true), SLOW_HINT_MS);
      append({ role: "user", content: question }, number);
      const previous = g.previous;
      if (!isFollowUp(question)) g.previous = question;
      try {
        const report = parseReportRequest(question, bogotaBusinessDate());
        if (report) {
          if (report.kind === null) {
            append({ role: "assistant", content: report.message, rateable: false }, number);
            return true;
          }
          setStatus("consulting");
          try {
            // The workbook builders load with the first report asked for.
            const [{ reportSheets }, { buildWorkbookBytes, XLSX_MIME }] = await Promise.all([import("./reportLoaders"), import("../spreadsheet")]);
            const sheets = await reportSheets(report.kind, tenantId, report.from, report.to, { isDirection });
            if (number !== gen.current.number) return true;
            const bytes = buildWorkbookBytes(sheets);
            const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: XLSX_MIME }));
            urls.current.push(url);
            append({ role: "assistant", content: reportMessage(report.kind, report), rateable: true, report: { downloadUrl: url, fileName: reportFileName(report.kind, report) } }, number);
          } catch (failure) {
            append({ role: "assistant", content: errorText(failure, REPORT_FAILED), rateable: false }, number);
          }
          return true;
        }
        setStatus("consulting");
        const replies = await answerQuestion(question, {
          ask: (q) => ask(q, previous),
          agentAsk: (q, waitMs) => agentFor(g).ask(q, waitMs),
        });
        if (number !== gen.current.number) return true;
        replies.forEach((reply, index) => {
          const id = append({ role: "assistant", content: reply.content, aiStatus: reply.aiStatus, rateable: reply.rateable, ...(reply.provider ? { provider: reply.provider } : {}) }, number);
          if (spoken && index === 0 && id) void speak(id, reply.content, number);
        });
      } catch (failure) {
        append({ role: "assistant", content: shownText(errorText(failure, AGENT_TEXTS.noAnswer)), rateable: false }, number);
      } finally {
        clearTimeout(slowTimer);
        if (number === gen.current.number) {
          sendingRef.current = false;
          setSending(false);
          setSlow(false);
          setStatus("idle");
        }
      }
      return true;
    },
    [tenantId, isDirection, module, append, patch],
  );

  const sendNote = async (note: Blob, number: number) => {
    const refusal = noteRefusal(note);
    if (refusal) {
      append({ role: "assistant", content: refusal, rateable: false }, number);
      return;
    }
    setStatus("thinking");
    try {
      const text = await transcribeVoiceNote(tenantId, await noteBase64(note), note.type || "audio/webm");
      if (number !== gen.current.number) return;
      if (!text) {
        append({ role: "assistant", content: VOICE_TEXTS.notUnderstood, rateable: false }, number);
        return;
      }
      await send(text, true);
    } catch (failure) {
      append({ role: "assistant", content: errorText(failure, VOICE_TEXTS.notUnderstood), rateable: false }, number);
    } finally {
      if (number === gen.current.number && !sendingRef.current) setStatus("idle");
    }
  };

  const toggleRecording = async () => {
    const number = gen.current.number;
    if (recorder.current) {
      const running = recorder.current;
      recorder.current = null;
      setRecording(false);
      await sendNote(await running.stop(), number);
      return;
    }
    if (sendingRef.current) return;
    try {
      recorder.current = await startRecording((note) => {
        if (number !== gen.current.number) return;
        recorder.current = null;
        setRecording(false);
        void sendNote(note, number);
      });
      if (number !== gen.current.number) {
        recorder.current?.cancel();
        recorder.current = null;
        return;
      }
      setRecording(true);
    } catch (failure) {
      append({ role: "assistant", content: errorText(failure, VOICE_TEXTS.noRecorder), rateable: false }, number);
    }
  };

  const feedbackModule = () => module || pageRef.current?.page_label || pageRef.current?.page_id || "quarvel-ai";

  const rate = async (messageId: number): Promise<void> => {
    const number = gen.current.number;
    patch(messageId, { rated: true }, number);
    try {
      await sendFeedback(tenantId, { kind: "helpful", correlationId: String(messageId), description: null, module: feedbackModule(), page: pageRef.current?.page_id ?? "", scope: null });
      append({ role: "assistant", content: FEEDBACK_TEXTS.thanks, rateable: false }, number);
    } catch (failure) {
      patch(messageId, { rated: false }, number);
      append({ role: "assistant", content: errorText(failure, "No pude registrar el reporte. Intenta nuevamente."), rateable: false }, number);
    }
  };

  /** Sends a problem report; resolves with the text shown, throws the failure text. */
  const report = async (input: { kind: FeedbackKind; messageId: number | null; description: string; scope: FeedbackScope }): Promise<void> => {
    const number = gen.current.number;
    const { incidentId } = await sendFeedback(tenantId, {
      kind: input.kind,
      correlationId: input.messageId === null ? null : String(input.messageId),
      description: input.description,
      module: feedbackModule(),
      page: pageRef.current?.page_id ?? "",
      scope: input.scope,
    });
    if (input.messageId !== null) patch(input.messageId, { rated: true }, number);
    append({ role: "assistant", content: incidentSaved(incidentId), rateable: false }, number);
  };

  return { messages, sending, slow, status, recording, recordedSeconds, send, toggleRecording, rate, report };
}
