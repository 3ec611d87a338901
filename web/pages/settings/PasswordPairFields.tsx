import { PASSWORD_MAX } from "./operatorRules";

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
