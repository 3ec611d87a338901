import { useEffect, useState, type FormEvent } from "react";
import { checkServiceHealth } from "../api/endpoints/publicService";
import { loadSaleScreen } from "../shell/pageLoaders";
import { warmUpConnection } from "../shell/warmUp";
import { AuthLayout, SECURE_CONNECTION_NOTE } from "./AuthLayout";
import { isBrowserOnline, rememberedLogin, setRememberedLogin } from "./authStorage";
import { greetingFor } from "./greeting";
import type { GrantCredentials } from "./offlineSnapshot";
import { PasswordField, TextField } from "./PasswordField";
import { signInOnline } from "./hostedSignIn";
import { FormMessageLine, SubmitButton, type FormMessage } from "./FormParts";

export const SIGN_IN_FAILED = "Usuario o contraseña incorrectos. Revisa e intenta de nuevo.";
export const SIGN_IN_SUCCEEDED = "Acceso correcto. Estamos preparando tu tenant.";

export interface SignInFormProps {
  handOverCredentials(credentials: GrantCredentials | null): void;
  onForgotPassword(): void;
}

export function SignInForm({ handOverCredentials, onForgotPassword }: SignInFormProps) {
  const [identifier, setIdentifier] = useState(rememberedLogin);
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(true);
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<FormMessage | null>(null);
  const greeting = greetingFor(new Date().getHours());

  useEffect(() => {
    if (!isBrowserOnline()) return;
    warmUpConnection();
    checkServiceHealth().catch(() => undefined);
  }, []);

  async function submit(event: FormEvent) {
    event.preventDefault();
    const trimmed = identifier.trim();
    if (busy || trimmed === "" || password === "") return;
    setBusy(true);
    setMessage(null);
    loadSaleScreen().catch(() => undefined);
    const credentials = { loginIdentifier: trimmed, offlineUnlockSecret: password };
    // Handed over before signing in: the gate may finish its evaluation before
    // this call returns.
    handOverCredentials(credentials);
    try {
      await signInOnline(trimmed, password);
      setRememberedLogin(remember ? trimmed : null);
      setMessage({ tone: "success", text: SIGN_IN_SUCCEEDED });
    } catch {
      handOverCredentials(null);
      setMessage({ tone: "error", text: SIGN_IN_FAILED });
    } finally {
      setBusy(false);
    }
  }

  return (
    <AuthLayout rail={{ kicker: greeting.kicker, title: greeting.title, text: greeting.text, note: SECURE_CONNECTION_NOTE }}>
      <form className="auth-card" onSubmit={submit} aria-labelledby="sign-in-title">
        <p className="auth-kicker">OPERADOR POS</p>
        <h1 id="sign-in-title" className="auth-title">
          Abre tu caja
        </h1>
        <p className="auth-lead">Ingresa con tu usuario y clave para empezar a facturar.</p>
        <TextField
          label="USUARIO"
          value={identifier}
          onChange={setIdentifier}
          placeholder="Tu usuario"
          autoComplete="username"
          maxLength={160}
          disabled={busy}
          autoFocus={identifier === ""}
        />
        <PasswordField
          label="CLAVE"
          value={password}
          onChange={setPassword}
          placeholder="Tu clave"
          autoComplete="current-password"
          minLength={6}
          maxLength={128}
          disabled={busy}
        />
        <div className="auth-row">
          <label className="auth-check">
            <input type="checkbox" checked={remember} onChange={(event) => setRemember(event.target.checked)} disabled={busy} />
            Recordar mi usuario en este equipo
          </label>
          <button type="button" className="auth-link" onClick={onForgotPassword} disabled={busy}>
            ¿La olvidaste?
          </button>
        </div>
        <FormMessageLine message={message} />
        <SubmitButton busy={busy} label="Abrir caja y empezar" busyLabel="Ingresando…" />
      </form>
    </AuthLayout>
  );
}
