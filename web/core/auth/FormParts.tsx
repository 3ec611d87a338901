// The answer line and the main button the sign-in, unlock, recovery and new
// password forms draw alike.

export interface FormMessage {
  tone: "error" | "success";
  text: string;
}

/** A form's answer under its fields: an alert for an error, a status line for a success; nothing without one. */
export function FormMessageLine({ message }: { message: FormMessage | null }) {
  if (!message) return null;
  return (
    <p className={`auth-message auth-message--${message.tone}`} role={message.tone === "error" ? "alert" : "status"}>
      {message.text}
    </p>
  );
}

/** An error text as a form's answer, or none. */
export const errorLine = (text: string | null | undefined): FormMessage | null => (text ? { tone: "error", text } : null);

/** The form's submit button, off and saying what it is doing while busy. */
export function SubmitButton({ busy, label, busyLabel }: { busy: boolean; label: string; busyLabel: string }) {
  return (
    <button type="submit" className="auth-submit" disabled={busy}>
      {busy ? busyLabel : label}
    </button>
  );
}
