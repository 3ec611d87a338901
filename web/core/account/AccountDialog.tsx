import { useEffect, useRef, useState, type ChangeEvent, type FormEvent } from "react";
import { errorMessage } from "../api/errors";
import type { AppSession } from "../auth/authTypes";
import { getHostedAuthClient } from "../remote/hostedAuth";
import type { TenantBranding } from "../shell/branding";
import { loadLoginIdentity, saveLoginIdentity } from "../api/endpoints/account";
import {
  CURRENT_PASSWORD_REQUIRED,
  EMAIL_MAX,
  LOGO_TYPES,
  PASSWORD_MAX,
  USERNAME_MAX,
  identityProblem,
  logoProblem,
  normaliseLogin,
  passwordProblem,
} from "./accountValidation";
import { LOGO_SAVED_RELOAD, LOGO_UPDATED, LogoUploadError, LOGO_UPLOAD_FAILED, uploadTenantLogo } from "./logoUpload";
import "./account.css";
import { useEscape } from "../shell/useEscape";

export interface AccountDialogProps {
  session: AppSession;
  email: string;
  branding: TenantBranding;
  onEmailChange(email: string): void;
  onBrandingChange(branding: TenantBranding): void;
  onClose(): void;
  onSignOut(): void;
}

type Note = { tone: "error" | "success"; text: string } | null;

const ROLE_NAMES: Record<string, string> = { owner: "Dirección" };

function NoteLine({ note }: { note: Note }) {
  if (!note) return null;
  return (
    <p className={`account-note account-note--${note.tone}`} role={note.tone === "error" ? "alert" : "status"}>
      {note.text}
    </p>
  );
}

function IdentitySection({ session, onEmailChange }: Pick<AccountDialogProps, "session" | "onEmailChange">) {
  const [username, setUsername] = useState("");
  const [email, setEmail] = useState("");
  const [pendingEmail, setPendingEmail] = useState<string | null>(null);
  const [currentPassword, setCurrentPassword] = useState("");
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [note, setNote] = useState<Note>(null);

  useEffect(() => {
    let active = true;
    loadLoginIdentity(session.tenantId).then(
      (identity) => {
        if (!active) return;
        setUsername(identity.username);
        setEmail(identity.email);
        setPendingEmail(identity.pendingEmail);
        setLoading(false);
      },
      () => {
        if (!active) return;
        setNote({ tone: "error", text: "No pudimos cargar los datos de acceso." });
        setLoading(false);
      },
    );
    return () => {
      active = false;
    };
  }, [session.tenantId]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    const problem = identityProblem({ username, email, currentPassword });
    if (problem) return setNote({ tone: "error", text: problem });
    setSaving(true);
    setNote(null);
    try {
      const { identity, warning } = await saveLoginIdentity(session.tenantId, {
        email: normaliseLogin(email),
        username: normaliseLogin(username),
        currentPassword,
      });
      setUsername(identity.username);
      setEmail(identity.email);
      setPendingEmail(identity.pendingEmail);
      if (identity.email) onEmailChange(identity.email);
      const text =
        warning ??
        (identity.pendingEmail
          ? "Solicitud enviada. Confirma el cambio desde los correos de verificación; tu correo actual sigue activo hasta completarlo."
          : "Datos de acceso actualizados correctamente.");
      setNote({ tone: "success", text });
    } catch (failure) {
      setNote({ tone: "error", text: errorMessage(failure, "No pudimos actualizar tus datos de acceso.") });
    } finally {
      setCurrentPassword("");
      setSaving(false);
    }
  }

  return (
    <form className="account-section" onSubmit={submit} noValidate aria-labelledby="account-identity-title">
      <h3 id="account-identity-title" className="account-section__title">
        Datos de acceso
      </h3>
      <label className="account-field">
        <span>Usuario</span>
        <input value={username} onChange={(e) => setUsername(e.target.value)} maxLength={USERNAME_MAX} autoComplete="username" disabled={loading || saving} />
      </label>
      <label className="account-field">
        <span>Correo</span>
        <input type="email" value={email} onChange={(e) => setEmail(e.target.value)} maxLength={EMAIL_MAX} autoComplete="email" disabled={loading || saving} />
      </label>
      {pendingEmail ? <p className="account-hint">Cambio pendiente de confirmar: {pendingEmail}</p> : null}
      <label className="account-field">
        <span>Clave actual</span>
        <input
          type="password"
          value={currentPassword}
          onChange={(e) => setCurrentPassword(e.target.value)}
          maxLength={PASSWORD_MAX}
          autoComplete="current-password"
          disabled={loading || saving}
        />
      </label>
      <NoteLine note={note} />
      <button type="submit" className="shell-button shell-button--primary" disabled={loading || saving}>
        {saving ? "Guardando…" : "Guardar datos de acceso"}
      </button>
    </form>
  );
}

function PasswordSection() {
  const [current, setCurrent] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [saving, setSaving] = useState(false);
  const [note, setNote] = useState<Note>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving) return;
    if (current === "") return setNote({ tone: "error", text: CURRENT_PASSWORD_REQUIRED });
    const problem = passwordProblem(password, confirmation);
    if (problem) return setNote({ tone: "error", text: problem });
    const client = getHostedAuthClient();
    if (!client) return setNote({ tone: "error", text: "No pudimos conectar con el acceso seguro." });
    setSaving(true);
    setNote(null);
    try {
      // The service asks for the current password before it replaces it.
      const { error } = await client.auth.updateUser({ password, current_password: current });
      if (error) throw error;
      setCurrent("");
      setPassword("");
      setConfirmation("");
      setNote({ tone: "success", text: "Clave actualizada correctamente." });
    } catch (failure) {
      const code = (failure as { code?: unknown } | null)?.code;
      setNote({
        tone: "error",
        text:
          code === "invalid_credentials"
            ? "La clave actual no es correcta."
            : code === "over_request_rate_limit"
              ? "Demasiados intentos. Espera un momento e intenta de nuevo."
              : "No pudimos cambiar la clave. Intenta nuevamente.",
      });
    } finally {
      setSaving(false);
    }
  }

  return (
    <form className="account-section" onSubmit={submit} noValidate aria-labelledby="account-password-title">
      <h3 id="account-password-title" className="account-section__title">
        Cambiar clave
      </h3>
      <label className="account-field">
        <span>Tu clave actual</span>
        <input type="password" value={current} onChange={(e) => setCurrent(e.target.value)} maxLength={PASSWORD_MAX} autoComplete="current-password" disabled={saving} />
      </label>
      <label className="account-field">
        <span>Nueva clave</span>
        <input type="password" value={password} onChange={(e) => setPassword(e.target.value)} maxLength={PASSWORD_MAX} autoComplete="new-password" disabled={saving} />
      </label>
      <label className="account-field">
        <span>Confirmar nueva clave</span>
        <input type="password" value={confirmation} onChange={(e) => setConfirmation(e.target.value)} maxLength={PASSWORD_MAX} autoComplete="new-password" disabled={saving} />
      </label>
      <NoteLine note={note} />
      <button type="submit" className="shell-button shell-button--secondary" disabled={saving}>
        {saving ? "Actualizando…" : "Actualizar clave"}
      </button>
    </form>
  );
}

function LogoSection({ session, branding, onBrandingChange }: Pick<AccountDialogProps, "session" | "branding" | "onBrandingChange">) {
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<Note>(() => (session.canManageBrand ? null : { tone: "error", text: "No tienes permiso para cambiar este logo." }));
  const input = useRef<HTMLInputElement>(null);

  async function onFile(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (!file || busy) return;
    if (!session.canManageBrand) return setNote({ tone: "error", text: "No tienes permiso para cambiar este logo." });
    const problem = logoProblem(file);
    if (problem) return setNote({ tone: "error", text: problem });
    const client = getHostedAuthClient();
    if (!client) return setNote({ tone: "error", text: LOGO_UPLOAD_FAILED });
    setBusy(true);
    setNote(null);
    try {
      const uploaded = await uploadTenantLogo(client, session.tenantId, session.userId, file);
      onBrandingChange({ ...branding, logoPath: uploaded.logoPath, logoUrl: uploaded.logoUrl ?? branding.logoUrl });
      setNote(uploaded.logoUrl ? { tone: "success", text: LOGO_UPDATED } : { tone: "success", text: LOGO_SAVED_RELOAD });
    } catch (failure) {
      setNote({ tone: "error", text: failure instanceof LogoUploadError ? failure.message : LOGO_UPLOAD_FAILED });
    } finally {
      setBusy(false);
    }
  }

  return (
    <section className="account-section" aria-labelledby="account-logo-title">
      <h3 id="account-logo-title" className="account-section__title">
        Logo del negocio
      </h3>
      <div className="account-logo">
        {branding.logoUrl ? <img src={branding.logoUrl} alt={`Logo de ${session.tenantName}`} /> : <span className="account-logo__empty">Sin logo</span>}
        <div>
          <p className="account-hint">PNG, JPG o WebP, máximo 2 MB. Se usa en el panel y en los documentos.</p>
          <input ref={input} type="file" accept={LOGO_TYPES.join(",")} hidden onChange={onFile} aria-label="Seleccionar logo" />
          <button type="button" className="shell-button shell-button--secondary" disabled={busy || !session.canManageBrand} onClick={() => input.current?.click()}>
            {busy ? "Subiendo…" : "Cambiar logo"}
          </button>
        </div>
      </div>
      <NoteLine note={note} />
    </section>
  );
}

export function AccountDialog(props: AccountDialogProps) {
  const { session, branding, onClose, onSignOut } = props;
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    closeButton.current?.focus();
  }, [onClose]);
  useEscape(onClose, true);

  return (
    <div className="shell-dialog-backdrop">
      <div className="account-dialog" role="dialog" aria-modal="true" aria-labelledby="account-title">
        <header className="account-header">
          <div>
            <p className="shell-dialog__kicker">Mi cuenta</p>
            <h2 id="account-title" className="account-header__tenant">
              {session.tenantName}
            </h2>
            <p className="account-header__meta">{branding.taxId ? `NIT ${branding.taxId}` : "NIT pendiente de configuración"}</p>
          </div>
          <dl className="account-header__facts">
            <div>
              <dt className="visually-hidden">Correo</dt>
              <dd>{props.email}</dd>
            </div>
            <div>
              <dt className="visually-hidden">Rol</dt>
              <dd>Rol: {ROLE_NAMES[session.role] ?? session.role}</dd>
            </div>
            <div>
              <dt className="visually-hidden">Identificador</dt>
              <dd>Identificador: {session.userId.slice(0, 8)}</dd>
            </div>
          </dl>
        </header>
        <div className="account-body">
          {session.isPublicPreview ? null : <IdentitySection session={session} onEmailChange={props.onEmailChange} />}
          <PasswordSection />
          <LogoSection session={session} branding={branding} onBrandingChange={props.onBrandingChange} />
          <section className="account-section account-section--disabled" aria-disabled="true" aria-labelledby="account-plan-title">
            <h3 id="account-plan-title" className="account-section__title">
              Pagos y plan
            </h3>
            <p className="account-hint">Próximamente</p>
          </section>
        </div>
        <footer className="account-footer">
          <button type="button" className="shell-button shell-button--ghost" onClick={onSignOut}>
            Cerrar sesión
          </button>
          <button ref={closeButton} type="button" className="shell-button shell-button--primary" onClick={onClose}>
            Cerrar
          </button>
        </footer>
      </div>
    </div>
  );
}
