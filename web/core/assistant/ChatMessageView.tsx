import type { ChatMessage } from "./assistantTypes";
import { FEEDBACK_TEXTS } from "./feedbackTexts";
import { VOICE_TEXTS } from "./voiceNotes";

interface ChatMessageViewProps {
  message: ChatMessage;
  onHelpful(id: number): void;
  onNotHelpful(id: number): void;
}

export function ChatMessageView({ message, onHelpful, onNotHelpful }: ChatMessageViewProps) {
  const mine = message.role === "user";
  return (
    <li className={`assistant-message assistant-message--${mine ? "user" : "assistant"}`}>
      {/* An amount stays on one line with its sign. */}
      <p className="assistant-message__text">{message.content.replace(/\$ (?=\d)/g, "$$\u00a0")}</p>
      {message.report ? (
        <a className="assistant-message__download" href={message.report.downloadUrl} download={message.report.fileName}>
          Descargar Excel
        </a>
      ) : null}
      {message.audioUrl ? (
        <figure className="assistant-message__audio">
          <audio controls src={message.audioUrl} aria-label={VOICE_TEXTS.spokenAnswer} />
          <figcaption>{VOICE_TEXTS.spokenAnswer}</figcaption>
        </figure>
      ) : null}
      {message.audioError ? <p className="assistant-message__audio-error">{message.audioError}</p> : null}
      {message.aiStatus && !mine ? <p className="assistant-message__status">{message.aiStatus}</p> : null}
      {message.rateable && !message.rated ? (
        <div className="assistant-message__rating" role="group" aria-label={FEEDBACK_TEXTS.question}>
          <span>{FEEDBACK_TEXTS.question}</span>
          <button type="button" onClick={() => onHelpful(message.id)}>
            {FEEDBACK_TEXTS.helpful}
          </button>
          <button type="button" onClick={() => onNotHelpful(message.id)}>
            {FEEDBACK_TEXTS.notHelpful}
          </button>
        </div>
      ) : null}
    </li>
  );
}
