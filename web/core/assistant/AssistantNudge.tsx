import { NUDGE_TEXT, NUDGE_TITLE, nudgeFor, openAssistantWith } from "./nudges";

// The help strip above a task that the assistant knows how to help with.
export function AssistantNudge({ taskId }: { taskId: string | null }) {
  const nudge = nudgeFor(taskId);
  if (!nudge) return null;
  return (
    <aside className="assistant-nudge" aria-label={NUDGE_TITLE}>
      <div>
        <p className="assistant-nudge__title">{NUDGE_TITLE}</p>
        <p className="assistant-nudge__text">{NUDGE_TEXT}</p>
      </div>
      <button type="button" className="assistant-button assistant-button--soft" onClick={() => openAssistantWith(nudge.prompt)}>
        {nudge.button}
      </button>
    </aside>
  );
}
