import { useEffect, useId, useState } from "react";
import { normalizeMoneyText, showMoneyText } from "../../core/format/moneyText";

interface MoneyFieldProps {
  label: string;
  value: string;
  onChange(normalized: string): void;
  message?: string | undefined;
  disabled?: boolean;
}

// While the user types, the field keeps the text as typed; once it loses the
// focus it shows the stored amount regrouped ("12500" shows as "12.500").
export function MoneyField({ label, value, onChange, message, disabled = false }: MoneyFieldProps) {
  const id = useId();
  const [draft, setDraft] = useState<string | null>(null);

  useEffect(() => {
    // A reset from outside (Limpiar, a save) drops what was being typed.
    if (draft !== null && normalizeMoneyText(draft) !== value) setDraft(null);
  }, [value, draft]);

  return (
    <div className="pc-field">
      <label className="pc-field__label" htmlFor={id}>
        {label}
      </label>
      <div className={`pc-money${message ? " pc-money--invalid" : ""}`}>
        <span className="pc-money__prefix" aria-hidden="true">
          $
        </span>
        <input
          id={id}
          className="pc-money__input"
          inputMode="numeric"
          autoComplete="off"
          maxLength={16}
          placeholder="0"
          disabled={disabled}
          value={draft ?? showMoneyText(value)}
          aria-invalid={message ? true : undefined}
          aria-describedby={message ? `${id}-message` : undefined}
          onFocus={() => setDraft(value)}
          onBlur={() => setDraft(null)}
          onChange={(event) => {
            setDraft(event.target.value);
            onChange(normalizeMoneyText(event.target.value));
          }}
        />
      </div>
      {message ? (
        <p id={`${id}-message`} className="pc-field__error">
          {message}
        </p>
      ) : null}
    </div>
  );
}
