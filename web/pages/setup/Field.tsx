import type { ReactNode } from "react";

// A labelled field of the wizard: the label names the control alone, and the
// help or error line below it describes it.
export function Field({ id, label, help, error, children }: { id: string; label: string; help?: string | undefined; error?: string | undefined; children: ReactNode }) {
  return (
    <div className="setup-field">
      <label htmlFor={id}>{label}</label>
      {children}
      {(error ?? help) && (
        <small id={`${id}-note`} className={error ? "setup-field__error" : "setup-field__help"}>
          {error ?? help}
        </small>
      )}
    </div>
  );
}
