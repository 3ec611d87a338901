import type { ReactNode } from "react";
import { PASSWORD_MAX } from "./operatorRules";

// The parts the two operator panels (creating one, managing one's access) draw alike.

interface OperatorPanelHeaderProps {
  eyebrow: string;
  /** Id of the title, which names the panel. */
  titleId: string;
  title: ReactNode;
  /** The close button's name, which says what is closed. */
  closeLabel: string;
  busy: boolean;
  onClose(): void;
}

/** The panel's title with its close button, off while the panel is saving. */
export function OperatorPanelHeader({ eyebrow, titleId, title, closeLabel, busy, onClose }: OperatorPanelHeaderProps) {
  return (
    <header className="settings-panel__header">
      <div>
        <p className="settings-section__eyebrow">{eyebrow}</p>
        <h4 id={titleId} className="settings-panel__title">
          {title}
        </h4>
      </div>
      <button type="button" className="settings-panel__close" aria-label={closeLabel} disabled={busy} onClick={onClose}>
        ×
      </button>
    </header>
  );
}

interface PasswordPairFieldsProps {
  /** The labels of the password and of its confirmation. */
  labels: [string, string];
  password: string;
  confirmation: string;
  onPassword(text: string): void;
  onConfirmation(text: string): void;
  busy: boolean;
}

/** A new password typed twice, as an operator's first password or its replacement asks for it. */
export function PasswordPairFields({ labels, password, confirmation, onPassword, onConfirmation, busy }: PasswordPairFieldsProps) {
  return (
    <>
      <label className="settings-field">
        <span>{labels[0]}</span>
        <input type="password" value={password} onChange={(e) => onPassword(e.target.value)} minLength={6} maxLength={PASSWORD_MAX} autoComplete="new-password" disabled={busy} />
      </label>
      <label className="settings-field">
        <span>{labels[1]}</span>
        <input type="password" value={confirmation} onChange={(e) => onConfirmation(e.target.value)} minLength={6} maxLength={PASSWORD_MAX} autoComplete="new-password" disabled={busy} />
      </label>
    </>
  );
}
