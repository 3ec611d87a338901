import { useState, type FormEvent } from "react";
import type { FeedbackScope } from "./assistantApi";
import { FEEDBACK_TEXTS } from "./feedbackTexts";

interface ReportFormProps {
  onSend(description: string, scope: FeedbackScope): Promise<void>;
  onCancel(): void;
}

export const MIN_REPORT_LENGTH = 3;

export function ReportForm({ onSend, onCancel }: ReportFormProps) {
  const [description, setDescription] = useState("");
  const [scope, setScope] = useState<FeedbackScope>("tenant_specific");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const ready = description.trim().length >= MIN_REPORT_LENGTH && !saving;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready) return;
    setSaving(true);
    setError("");
    try {
      await onSend(description.trim(), scope);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : "No pude registrar el reporte. Intenta nuevamente.");
      setSaving(false);
    }
  };

  return (
    <form className="assistant-report" onSubmit={(e) => void submit(e)} aria-label="Reportar un problema">
      <label className="assistant-report__label">
        {FEEDBACK_TEXTS.formTitle}
        <textarea value={description} placeholder={FEEDBACK_TEXTS.placeholder} rows={3} onChange={(e) => setDescription(e.target.value)} />
      </label>
      <fieldset className="assistant-report__scope">
        <legend className="visually-hidden">Alcance</legend>
        <label>
          <input type="radio" name="assistant-report-scope" checked={scope === "tenant_specific"} onChange={() => setScope("tenant_specific")} />
          {FEEDBACK_TEXTS.tenantScope}
        </label>
        <label>
          <input type="radio" name="assistant-report-scope" checked={scope === "product_general"} onChange={() => setScope("product_general")} />
          {FEEDBACK_TEXTS.generalScope}
        </label>
      </fieldset>
      <p className="assistant-report__note">{FEEDBACK_TEXTS.formNote}</p>
      {error ? (
        <p className="assistant-report__error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="assistant-report__actions">
        <button type="button" className="assistant-button assistant-button--ghost" onClick={onCancel}>
          Cancelar
        </button>
        <button type="submit" className="assistant-button" disabled={!ready}>
          Enviar reporte
        </button>
      </div>
    </form>
  );
}
