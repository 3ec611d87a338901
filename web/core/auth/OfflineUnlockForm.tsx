import { useState, type FormEvent } from "react";
import { errorMessage } from "../api/errors";
import { DesktopOfflineBridge } from "../desktop/offlineBridge";
import { rememberedLogin } from "./authStorage";
import type { PermissionSnapshot } from "./authTypes";
import { GateCardFrame } from "./GateCard";
import { OFFLINE_AUTHORIZATION_EXPIRED, validPermissionSnapshot, type GrantCredentials } from "./offlineSnapshot";
import { PasswordField, TextField } from "./PasswordField";
import { FormMessageLine, SubmitButton, errorLine } from "./FormParts";

export const UNLOCK_FAILED = "No pudimos desbloquear este equipo.";


export function OfflineUnlockForm({ onUnlocked }: { onUnlocked(snapshot: PermissionSnapshot, credentials: GrantCredentials): void }) {
  const [identifier, setIdentifier] = useState(rememberedLogin);
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || identifier.trim() === "" || password === "") return;
    setBusy(true);
    setError(null);
    try {
      const typed = { loginIdentifier: identifier.trim(), offlineUnlockSecret: password };
      const session = await DesktopOfflineBridge.resume(typed);
      const snapshot = validPermissionSnapshot(session.permissionSnapshot, new Date());
      if (!snapshot) throw new Error(OFFLINE_AUTHORIZATION_EXPIRED);
      onUnlocked(snapshot, typed);
    } catch (failure) {
      setError(errorMessage(failure, UNLOCK_FAILED));
      setBusy(false);
    }
  }

  return (
    <GateCardFrame>
      <form className="auth-card auth-card--plain" onSubmit={submit} aria-labelledby="unlock-title">
        <p className="auth-kicker">MODO SIN CONEXIÓN</p>
        <h1 id="unlock-title" className="auth-title">
          Desbloquea este equipo
        </h1>
        <p className="auth-lead">Usa el mismo usuario y clave. Se validan en este equipo y nunca se guardan.</p>
        <TextField label="USUARIO" value={identifier} onChange={setIdentifier} autoComplete="username" maxLength={160} disabled={busy} autoFocus={identifier === ""} />
        <PasswordField label="CLAVE" value={password} onChange={setPassword} autoComplete="current-password" minLength={6} maxLength={128} disabled={busy} />
        <FormMessageLine message={errorLine(error)} />
        <SubmitButton busy={busy} label="Entrar sin conexión" busyLabel="Verificando…" />
      </form>
    </GateCardFrame>
  );
}
