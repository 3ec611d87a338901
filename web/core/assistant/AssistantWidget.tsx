// "Quarvel AI": the chat that floats over the shell. The launcher and the
// chat's header can be dragged; the place is remembered for the next start.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";
import type { FeedbackKind } from "./assistantApi";
import type { PageContext } from "./assistantTypes";
import { ChatMessageView } from "./ChatMessageView";
import { CONTEXT_EVENT, OPEN_EVENT } from "./events";
import { chatOverlays, clampLauncher, defaultLauncher, inputHeight, NO_RESERVE, panelBox, panelReserve, readWidgetRecord, VIEWPORT_MARGIN, writeWidgetRecord, type Point, type Reserve } from "./placement";
import { ReportForm } from "./ReportForm";
import { statusLook } from "./statusLook";
import { useAssistantChat } from "./useAssistantChat";
import { MAX_RECORDING_MS } from "./voiceNotes";
import { SUGGESTIONS } from "./welcome";
import "./assistant.css";

export interface AssistantWidgetProps {
  tenantId: string;
  tenantName: string;
  isDirection: boolean;
  /** The active tab's task, as page context. */
  page: PageContext | null;
  module: string;
  hidden: boolean;
  onHiddenChange(hidden: boolean): void;
  /** Where the shell begins below the window's top (a bar above it); the launcher waits in its top row. */
  topInset?: number;
  /** The room the shell's content keeps clear beside the open chat. */
  onReserveChange?(reserve: Reserve): void;
}

// Small enough to sit in the shell's top row, which keeps that corner free.
const LAUNCHER = { width: 40, height: 40 };

function clock(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

function MicrophoneIcon() {
  return (
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <rect x="9" y="3" width="6" height="11" rx="3" />
      <path d="M5 11a7 7 0 0 0 14 0M12 18v3M8 21h8" />
    </svg>
  );
}

function StopIcon() {
  return (
    <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
      <rect x="1" y="1" width="12" height="12" rx="2" fill="currentColor" />
    </svg>
  );
}
const DRAG_THRESHOLD = 4;

function viewport() {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function AssistantWidget(props: AssistantWidgetProps) {
  const { hidden, onHiddenChange, onReserveChange } = props;
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState("");
  const [reporting, setReporting] = useState<{ kind: FeedbackKind; messageId: number | null } | null>(null);
  // Null until the launcher is moved: it then follows the shell's corner.
  const [position, setPosition] = useState<Point | null>(() => readWidgetRecord().position);
  const [view, setView] = useState(viewport);
  const [published, setPublished] = useState<PageContext | null>(null);
  const input = useRef<HTMLTextAreaElement | null>(null);
  const list = useRef<HTMLOListElement | null>(null);
  const panel = useRef<HTMLElement | null>(null);
  const launcher = useRef<HTMLButtonElement | null>(null);
  const drag = useRef<{ start: Point; origin: Point; moved: boolean } | null>(null);
  const hiddenRef = useRef(hidden);
  hiddenRef.current = hidden;

  const page = published && published.page_id === props.page?.page_id ? published : props.page;
  const chat = useAssistantChat({
    tenantId: props.tenantId,
    tenantName: props.tenantName,
    isDirection: props.isDirection,
    page,
    module: props.module,
    onOpening: (openAtOnce) => {
      setOpen(openAtOnce);
      if (openAtOnce && hiddenRef.current) onHiddenChange(false);
    },
  });

  const place = clampLauncher(position ?? defaultLauncher(LAUNCHER, view, props.topInset ?? 0), LAUNCHER, view);
  const box = panelBox({ ...place, ...LAUNCHER }, view);

  useEffect(() => {
    writeWidgetRecord({ hidden, position: readWidgetRecord().position });
  }, [hidden]);

  // The open chat would cover the page's controls: the shell moves its
  // content aside instead.
  const reserve = open && !hidden ? panelReserve(box, view) : NO_RESERVE;
  useEffect(() => {
    onReserveChange?.({ left: reserve.left, right: reserve.right });
  }, [onReserveChange, reserve.left, reserve.right]);
  useEffect(() => () => onReserveChange?.(NO_RESERVE), [onReserveChange]);

  // Where the chat lies over the page, a press on the page means the user
  // went back to it: the chat steps aside and gives the whole page back.
  const overlays = open && !hidden && chatOverlays(view);
  useEffect(() => {
    if (!overlays) return undefined;
    const onPress = (event: PointerEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target && (panel.current?.contains(target) || launcher.current?.contains(target))) return;
      setOpen(false);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [overlays]);

  useEffect(() => {
    const onResize = () => setView(viewport());
    const onContext = (event: Event) => setPublished(((event as CustomEvent).detail as PageContext | null) ?? null);
    const onOpen = (event: Event) => {
      const prompt = ((event as CustomEvent).detail as { prompt?: unknown } | null)?.prompt;
      if (hiddenRef.current) onHiddenChange(false);
      setOpen(true);
      if (typeof prompt === "string") setDraft(prompt);
      window.setTimeout(() => input.current?.focus(), 0);
    };
    window.addEventListener("resize", onResize);
    window.addEventListener(CONTEXT_EVENT, onContext);
    window.addEventListener(OPEN_EVENT, onOpen);
    return () => {
      window.removeEventListener("resize", onResize);
      window.removeEventListener(CONTEXT_EVENT, onContext);
      window.removeEventListener(OPEN_EVENT, onOpen);
    };
  }, [onHiddenChange]);

  useEffect(() => {
    setReporting(null);
    setDraft("");
  }, [props.tenantId, props.tenantName]);

  useLayoutEffect(() => {
    const field = input.current;
    if (!field) return;
    // The text's own height, padding left out, between the two limits.
    const style = window.getComputedStyle(field);
    const padding = (parseFloat(style.paddingTop) || 0) + (parseFloat(style.paddingBottom) || 0);
    field.style.height = "0px";
    field.style.height = `${inputHeight(field.scrollHeight - padding)}px`;
  }, [draft, open]);

  useEffect(() => {
    const l = list.current;
    if (l) l.scrollTop = l.scrollHeight;
  }, [chat.messages.length, open, reporting]);

  const startDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    drag.current = { start: { x: event.clientX, y: event.clientY }, origin: place, moved: false };
    event.currentTarget.setPointerCapture?.(event.pointerId);
  };
  const moveDrag = (event: ReactPointerEvent<HTMLElement>) => {
    const d = drag.current;
    if (!d) return;
    const dx = event.clientX - d.start.x;
    const dy = event.clientY - d.start.y;
    if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    d.moved = true;
    setPosition(clampLauncher({ x: d.origin.x + dx, y: d.origin.y + dy }, LAUNCHER, viewport()));
  };
  // Ends a drag; true when the pointer moved, so the click that follows is not an open.
  const endDrag = (): boolean => {
    const d = drag.current;
    drag.current = null;
    if (!d?.moved) return false;
    setPosition((current) => {
      const kept = clampLauncher(current ?? d.origin, LAUNCHER, viewport());
      writeWidgetRecord({ hidden: hiddenRef.current, position: kept });
      return kept;
    });
    return true;
  };
  const dragged = useRef(false);

  const submit = useCallback(async () => {
    const text = draft;
    if (!text.trim() || chat.sending) return;
    setDraft("");
    await chat.send(text);
  }, [draft, chat]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      void submit();
    }
  };

  useEffect(() => {
    if (!open) return undefined;
    const onEscape = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    window.addEventListener("keydown", onEscape);
    return () => window.removeEventListener("keydown", onEscape);
  }, [open]);

  const look = statusLook(chat.status, open);

  if (hidden) {
    return (
      <button type="button" className="assistant-side-tab" style={{ top: (props.topInset ?? 0) + VIEWPORT_MARGIN }} onClick={() => onHiddenChange(false)}>
        Volver a mostrar Quarvel AI
      </button>
    );
  }

  return (
    <div className="assistant-widget">
      {open ? (
        <section
          ref={panel}
          className="assistant-panel"
          role="dialog"
          aria-label="Quarvel AI"
          style={{ left: box.left, top: box.top, width: box.width, height: box.maxHeight }}
        >
          <header
            className="assistant-panel__header"
            title="Arrastra esta zona para mover el chat"
            onPointerDown={startDrag}
            onPointerMove={moveDrag}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
          >
            <img className="assistant-panel__avatar" src={look.image} alt={look.label} width={40} height={40} />
            <div className="assistant-panel__title">
              <p>
                <strong>Quarvel AI</strong> <span className="assistant-badge">Beta</span>
              </p>
              <p className="assistant-panel__status" aria-live="polite">
                <span>{look.label}</span> · {look.detail}
              </p>
            </div>
            <div className="assistant-panel__tools" onPointerDown={(e) => e.stopPropagation()}>
              <button type="button" className="assistant-icon-button" aria-label="Minimizar" title="Minimizar" onClick={() => setOpen(false)}>
                –
              </button>
              <button
                type="button"
                className="assistant-icon-button"
                aria-label="Ocultar por completo"
                title="Ocultar por completo"
                onClick={() => {
                  setOpen(false);
                  onHiddenChange(true);
                }}
              >
                ×
              </button>
            </div>
          </header>
          <ol className="assistant-panel__messages" ref={list} aria-label="Conversación con Quarvel AI">
            {chat.messages.map((message) => (
              <ChatMessageView
                key={message.id}
                message={message}
                onHelpful={(id) => void chat.rate(id)}
                onNotHelpful={(id) => setReporting({ kind: "not_helpful", messageId: id })}
              />
            ))}
            {chat.sending ? (
              <li className="assistant-message assistant-message--pending" aria-live="polite">
                {chat.slow ? "Estoy revisando tus datos; esto está tardando un poco más de lo normal…" : "Escribiendo…"}
              </li>
            ) : null}
          </ol>
          {chat.messages.length <= 1 && !reporting ? (
            <div className="assistant-panel__suggestions">
              {SUGGESTIONS.map((s) => (
                <button key={s} type="button" className="assistant-chip" disabled={chat.sending} onClick={() => void chat.send(s)}>
                  {s}
                </button>
              ))}
            </div>
          ) : null}
          {reporting ? (
            <ReportForm
              onCancel={() => setReporting(null)}
              onSend={async (description, scope) => {
                await chat.report({ kind: reporting.kind, messageId: reporting.messageId, description, scope });
                setReporting(null);
              }}
            />
          ) : (
            <div className="assistant-panel__composer">
              <textarea
                ref={input}
                className="assistant-panel__input"
                aria-label="Escribe tu pregunta"
                placeholder="Escribe tu pregunta…"
                rows={1}
                value={draft}
                onChange={(e) => setDraft(e.target.value)}
                onKeyDown={onKeyDown}
              />
              <button
                type="button"
                className={`assistant-icon-button assistant-voice${chat.recording ? " assistant-voice--on" : ""}`}
                aria-label={chat.recording ? "Detener y enviar nota de voz" : "Grabar nota de voz"}
                aria-pressed={chat.recording}
                disabled={chat.sending && !chat.recording}
                onClick={() => void chat.toggleRecording()}
              >
                {chat.recording ? <StopIcon /> : <MicrophoneIcon />}
              </button>
              <button type="button" className="assistant-button" disabled={!draft.trim() || chat.sending} onClick={() => void submit()}>
                Enviar
              </button>
            </div>
          )}
          {chat.recording ? (
            <p className="assistant-panel__recording" aria-live="polite">
              Grabando nota de voz · {clock(chat.recordedSeconds)} / {clock(MAX_RECORDING_MS / 1000)}
            </p>
          ) : null}
          {!reporting ? (
            <button type="button" className="assistant-panel__report-link" onClick={() => setReporting({ kind: "bug", messageId: null })}>
              Reportar un problema
            </button>
          ) : null}
        </section>
      ) : null}
      <button
        ref={launcher}
        type="button"
        className="assistant-launcher"
        aria-label="Abrir asistente Quarvel AI"
        aria-expanded={open}
        title="Haz clic para abrir o arrastra para mover"
        style={{ left: place.x, top: place.y, width: LAUNCHER.width, height: LAUNCHER.height }}
        onPointerDown={startDrag}
        onPointerMove={moveDrag}
        onPointerUp={() => {
          dragged.current = endDrag();
        }}
        onPointerCancel={() => void endDrag()}
        onClick={() => {
          if (dragged.current) {
            dragged.current = false;
            return;
          }
          setOpen((o) => !o);
        }}
      >
        <img src={look.image} alt="" width={LAUNCHER.width} height={LAUNCHER.height} />
      </button>
    </div>
  );
}
