import type { ReactNode } from "react";

interface CustomersDialogProps {
  /** Id of the heading, which names the dialog. */
  titleId: string;
  title: ReactNode;
  /** The small line above the title. */
  eyebrow?: ReactNode;
  /** The line under the title. */
  help?: ReactNode;
  /** Asked by the close button; a dialog saving at that moment ignores it. */
  onClose(): void;
  /** The dialog's body (its form or its content). */
  children: ReactNode;
  /** Shown over the dialog, such as a dialog it opens. */
  over?: ReactNode;
}

/** The modal frame of the customers and portfolio dialogs: backdrop, titled header with its close button, body. */
export function CustomersDialog({ titleId, title, eyebrow, help, onClose, children, over }: CustomersDialogProps) {
  return (
    <div className="shell-dialog-backdrop">
      <section className="customers-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="customers-dialog__header">
          <div>
            {eyebrow !== undefined && <p className="customers-eyebrow">{eyebrow}</p>}
            <h2 id={titleId}>{title}</h2>
            {help !== undefined && <p className="customers-help">{help}</p>}
          </div>
          <button type="button" className="customers-close" aria-label="Cerrar" onClick={onClose}>
            ×
          </button>
        </header>
        {children}
      </section>
      {over}
    </div>
  );
}

interface DialogActionsProps {
  /** The way back: "Cancelar" closes, "Volver" returns to the step before. */
  backLabel: string;
  onBack(): void;
  submitLabel: string;
  /** What the submit button says while the form is saving. */
  savingLabel: string;
  saving: boolean;
  /** Off for a reason of the form's own besides saving. */
  submitDisabled?: boolean;
}

/** A dialog form's way back and its submit button, both off while saving. */
export function DialogActions({ backLabel, onBack, submitLabel, savingLabel, saving, submitDisabled = false }: DialogActionsProps) {
  return (
    <div className="customers-actions">
      <button type="button" className="shell-button shell-button--ghost" disabled={saving} onClick={onBack}>
        {backLabel}
      </button>
      <button type="submit" className="shell-button shell-button--primary" disabled={saving || submitDisabled}>
        {saving ? savingLabel : submitLabel}
      </button>
    </div>
  );
}
