import { useEffect, useId, useRef, useState } from "react";

interface InlineNameFormProps {
  label: string;
  placeholder: string;
  saveLabel: string;
  invalidMessage: string;
  failureMessage: string;
  onSave(name: string): Promise<void>;
  onCancel(): void;
}

const MAX_LENGTH = 60;

// Creates a missing price list or group without leaving the product form.
// It is not a <form>: it sits inside the product form, and Enter here must
// save the name, not the product.
export function InlineNameForm({ label, placeholder, saveLabel, invalidMessage, failureMessage, onSave, onCancel }: InlineNameFormProps) {
  const id = useId();
  const input = useRef<HTMLInputElement>(null);
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => input.current?.focus(), []);

  async function save() {
    if (saving) return;
    const trimmed = name.trim();
    if (trimmed.length < 2 || trimmed.length > MAX_LENGTH) {
      setError(invalidMessage);
      return;
    }
    setSaving(true);
    setError("");
    try {
      await onSave(trimmed);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : failureMessage);
      setSaving(false);
    }
  }

  return (
    <div className="pc-inline" role="group" aria-labelledby={`${id}-label`}>
      <label id={`${id}-label`} className="pc-field__label" htmlFor={id}>
        {label}
      </label>
      <div className="pc-inline__row">
        <input
          id={id}
          ref={input}
          className="pc-input"
          maxLength={MAX_LENGTH}
          placeholder={placeholder}
          value={name}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? `${id}-message` : undefined}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              void save();
            } else if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              onCancel();
            }
          }}
        />
        <button type="button" className="shell-button shell-button--primary" disabled={saving} onClick={() => void save()}>
          {saving ? "Guardando…" : saveLabel}
        </button>
        <button type="button" className="shell-button shell-button--ghost" disabled={saving} onClick={onCancel}>
          Cancelar
        </button>
      </div>
      {error ? (
        <p id={`${id}-message`} className="pc-field__error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}
