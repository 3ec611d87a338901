import { useId, useState, type ReactNode } from "react";
import { PRINT_FAILED_MESSAGE } from "./printInventoryTicket";
import { PrintToolbar } from "./PrintToolbar";
import { useEscape } from "../../core/shell";
import { usePrintTicket } from "./usePrintTicket";

export interface TicketDialogProps {
  // Class names of the page's own styles: the dialog, its header, its close
  // button and the print error.
  classes: { dialog: string; header: string; close: string; error: string };
  kicker: string;
  title: ReactNode;
  text?: string;
  closeLabel: string;
  onClose(): void;
  // The body, told whether the ticket preview is shown.
  children(previewShown: boolean): ReactNode;
}

// A saved document with its print toolbar and ticket preview: the frame every
// stock and return document shares (Escape closes, printing reports its failure).
export function TicketDialog({ classes, kicker, title, text, closeLabel, onClose, children }: TicketDialogProps) {
  const [previewShown, setPreviewShown] = useState(true);
  const { printing, printError, print } = usePrintTicket(PRINT_FAILED_MESSAGE);
  const titleId = useId();
  useEscape(onClose, true);
  return (
    <div className="shell-dialog-backdrop">
      <div className={`shell-dialog ${classes.dialog}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className={classes.header}>
          <div>
            <p className="shell-dialog__kicker">{kicker}</p>
            <h2 id={titleId} className="shell-dialog__title">
              {title}
            </h2>
            {text ? <p className="shell-dialog__text">{text}</p> : null}
          </div>
          <button type="button" className={classes.close} aria-label={closeLabel} onClick={onClose}>
            ×
          </button>
        </header>
        <PrintToolbar
          previewShown={previewShown}
          busy={printing}
          onTogglePreview={() => setPreviewShown((shown) => !shown)}
          onClose={onClose}
          onPrint={print}
        />
        {printError ? (
          <p className={classes.error} role="alert">
            {printError}
          </p>
        ) : null}
        {children(previewShown)}
      </div>
    </div>
  );
}
