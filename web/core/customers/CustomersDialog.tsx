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
