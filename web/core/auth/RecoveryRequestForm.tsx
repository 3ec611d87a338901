import { useState, type FormEvent } from "react";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { AuthLayout, RECOVERY_RAIL } from "./AuthLayout";
import { RECOVERY_QUERY_PARAMETER } from "./gateState";
import { TextField } from "./PasswordField";
import { FormMessageLine, SubmitButton, type FormMessage } from "./FormParts";

export const RECOVERY_SENT = "Si el correo está registrado, recibirás un enlace seguro para crear una nueva clave.";
export const RECOVERY_FAILED = "No pudimos enviar el correo en este momento. Intenta nuevamente.";

export function recoveryReturnAddress(origin: string = window.location.origin): string {
  return `${origin}/?${RECOVERY_QUERY_PARAMETER}=1`;
}

export function RecoveryRequestForm({ onBack }: { onBack(): void }) {
  const [email, setEmail] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<FormMessage | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    const address = email.trim().toLocaleLowerCase("es-CO");
    if (busy || address === "") return;
    setBusy(true);
    setMessage(null);
    try {
      const client = getHostedAuthClient();
      if (!client) throw new Error("hosted client missing");
      const { error } = await client.auth.resetPasswordForEmail(address, { redirectTo: recoveryReturnAddress() });
      if (error) throw error;
      setMessage({ tone: "success", text: RECOVERY_SENT });
    } catch {
      setMessage({ tone: "error", text: RECOVERY_FAILED });
    } finally {
      setBusy(false);
    }
  }

  return (
    <AuthLayout rail={RECOVERY_RAIL}>
      <form className="auth-card" onSubmit={submit} aria-labelledby="recovery-title">
        <p className="auth-kicker">RECUPERA TU ACCESO</p>
        <h1 id="recovery-title" className="auth-title">
          Volvamos a vender
        </h1>
        <p className="auth-lead">Te enviaremos un enlace seguro. No necesitas llamar a soporte.</p>
        <TextField label="CORREO DE LA CUENTA" value={email} onChange={setEmail} type="email" autoComplete="email" maxLength={160} disabled={busy} autoFocus />
        <FormMessageLine message={message} />
        <SubmitButton busy={busy} label="Enviar enlace seguro" busyLabel="Enviando…" />
        <button type="button" className="auth-link auth-link--center" onClick={onBack}>
          Volver al inicio de sesión
        </button>
        <p className="auth-help">¿Tu acceso es un nombre de usuario sin correo? Dirección puede asignarte una nueva clave desde Configuración.</p>
      </form>
    </AuthLayout>
  );
}
