import { useId, type ReactNode } from "react";
import { useEscape } from "../../core/shell";

interface PurchasingDialogProps {
  kicker: string;
  title: string;
  subtitle?: string;
  closeLabel: string;
  onClose(): void;
  wide?: boolean;
  children: ReactNode;
}

// The frame shared by the page's dialogs: a modal with its kicker, title and
// "×"; Escape closes it.
export function PurchasingDialog({ kicker, title, subtitle, closeLabel, onClose, wide, children }: PurchasingDialogProps) {
  const titleId = useId();
  useEscape(onClose, true);
  return (
    <div className="purchasing-backdrop">
      <section className={`purchasing-dialog${wide ? " purchasing-dialog--wide" : ""}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="purchasing-dialog__header">
          <div>
            <p className="purchasing-kicker">{kicker}</p>
            <h2 id={titleId} className="purchasing-dialog__title">
              {title}
            </h2>
            {subtitle ? <p className="purchasing-dialog__subtitle">{subtitle}</p> : null}
          </div>
          <button type="button" className="purchasing-close" aria-label={closeLabel} onClick={onClose}>
            ×
          </button>
        </header>
        <div className="purchasing-dialog__body">{children}</div>
      </section>
    </div>
  );
}
