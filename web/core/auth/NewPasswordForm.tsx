import { useEffect, useState, type FormEvent } from "react";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { AuthLayout, RECOVERY_RAIL } from "./AuthLayout";
import { clearRecoveryAddress } from "./gateState";
import { PasswordField } from "./PasswordField";
import { FormMessageLine, SubmitButton, errorLine } from "./FormParts";

export const NEW_PASSWORD_TOO_SHORT = "Usa una clave de al menos 6 caracteres.";
export const PASSWORDS_DIFFER = "Las claves no coinciden.";
export const NEW_PASSWORD_FAILED = "No pudimos guardar la nueva clave. Solicita otro enlace.";

export interface NewPasswordFormProps {
  setRecoveryActive(active: boolean): void;
  recoveryFinished(): void;
}

export function NewPasswordForm({ setRecoveryActive, recoveryFinished }: NewPasswordFormProps) {
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => setRecoveryActive(true), [setRecoveryActive]);

  async function leave(scope: "global" | "local") {
    clearRecoveryAddress();
    try {
      await getHostedAuthClient()?.auth.signOut({ scope });
    } catch {
      // The link's session is dropped locally either way.
    }
    recoveryFinished();
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    if (password.length < 6) return setError(NEW_PASSWORD_TOO_SHORT);
    if (password !== confirmation) return setError(PASSWORDS_DIFFER);
    setBusy(true);
    setError(null);
    try {
      const client = getHostedAuthClient();
      if (!client) throw new Error("hosted client missing");
      const { error: failure } = await client.auth.updateUser({ password });
      if (failure) throw failure;
    } catch {
      setBusy(false);
      setError(NEW_PASSWORD_FAILED);
      return;
    }
    await leave("global");
  }

  return (
    <AuthLayout rail={RECOVERY_RAIL}>
      <form className="auth-card" onSubmit={submit} aria-labelledby="new-password-title" noValidate>
        <p className="auth-kicker">ENLACE CONFIRMADO</p>
        <h1 id="new-password-title" className="auth-title">
          Define tu nueva clave
        </h1>
        <p className="auth-lead">Crea una clave que recuerdes. Al terminar volverás al inicio de sesión.</p>
        <PasswordField label="NUEVA CLAVE" value={password} onChange={setPassword} autoComplete="new-password" maxLength={128} disabled={busy} />
        <PasswordField label="CONFIRMAR CLAVE" value={confirmation} onChange={setConfirmation} autoComplete="new-password" maxLength={128} disabled={busy} />
        <FormMessageLine message={errorLine(error)} />
        <SubmitButton busy={busy} label="Guardar nueva clave" busyLabel="Guardando…" />
        <button type="button" className="auth-link auth-link--center" onClick={() => void leave("local")} disabled={busy}>
          Cancelar y volver
        </button>
      </form>
    </AuthLayout>
  );
}
