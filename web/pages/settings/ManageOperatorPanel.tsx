import { useState, type FormEvent } from "react";
import { errorMessage, updateOperatorIdentity, updateOperatorPassword, type OperatorAccess } from "../../core/api";
import { NoteLine, type Note } from "./Note";
import { OperatorPanelHeader, PasswordPairFields } from "./OperatorPanelParts";
import { EMAIL_MAX, NAME_MAX, checkIdentity, passwordResetProblem } from "./operatorRules";

export interface ManageOperatorPanelProps {
  tenantId: string;
  operator: OperatorAccess;
  busy: boolean;
  onBusy(busy: boolean): void;
  onClose(): void;
  onUpdated(operator: OperatorAccess, message: string): void;
}

type Saving = "identity" | "password" | null;

export function ManageOperatorPanel({ tenantId, operator, busy, onBusy, onClose, onUpdated }: ManageOperatorPanelProps) {
  const [displayName, setDisplayName] = useState(operator.displayName);
  // An alias is not a real address: the field starts empty so it gets replaced.
  const [email, setEmail] = useState(operator.hasRecoveryEmail ? operator.email : "");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [saving, setSaving] = useState<Saving>(null);
  const [identityNote, setIdentityNote] = useState<Note>(null);
  const [passwordNote, setPasswordNote] = useState<Note>(null);

  async function run(kind: Exclude<Saving, null>, work: () => Promise<void>) {
    setSaving(kind);
    onBusy(true);
    try {
      await work();
    } finally {
      setSaving(null);
      onBusy(false);
    }
  }

  async function saveIdentity(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const checked = checkIdentity({ displayName, email });
    if (!checked.ok) return setIdentityNote({ tone: "error", text: checked.problem });
    setIdentityNote(null);
    await run("identity", async () => {
      try {
        const updated = await updateOperatorIdentity(tenantId, operator.userId, checked.value);
        onUpdated(updated, `Datos actualizados para ${updated.displayName}. Su correo ya sirve para ingresar y recuperar la clave.`);
      } catch (failure) {
        const text = errorMessage(failure, "No pudimos actualizar los datos del operador.");
        setIdentityNote({ tone: "error", text });
      }
    });
  }

  async function savePassword(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = passwordResetProblem(password, confirmation);
    if (problem) return setPasswordNote({ tone: "error", text: problem });
    setPasswordNote(null);
    await run("password", async () => {
      try {
        const updated = await updateOperatorPassword(tenantId, operator.userId, password);
        setPassword("");
        setConfirmation("");
        onUpdated(updated, `Clave actualizada para ${updated.displayName || operator.displayName}. Ya puede ingresar con su nueva clave.`);
      } catch (failure) {
        const text = errorMessage(failure, "No pudimos actualizar la clave.");
        setPasswordNote({ tone: "error", text });
      }
    });
  }

  return (
    <section className="settings-panel" aria-labelledby="settings-manage-title" onKeyDown={(event) => event.key === "Escape" && !busy && onClose()}>
      <OperatorPanelHeader eyebrow="Acceso de" titleId="settings-manage-title" title={operator.displayName} closeLabel="Cerrar administración de acceso" busy={busy} onClose={onClose} />
      <div className="settings-panel__columns">
        <form className="settings-panel__form" onSubmit={saveIdentity} noValidate aria-label="Nombre y correo del operador">
          <label className="settings-field">
            <span>Nombre del operador</span>
            <input value={displayName} onChange={(e) => setDisplayName(e.target.value)} minLength={2} maxLength={NAME_MAX} autoComplete="off" disabled={busy} />
          </label>
          <label className="settings-field">
            <span>Correo del operador</span>
            <input type="email" value={email} onChange={(e) => setEmail(e.target.value)} maxLength={EMAIL_MAX} autoComplete="off" disabled={busy} />
          </label>
          <p className="settings-hint">
            Al guardar, este correo reemplaza el alias temporal y se convierte en el usuario real para ingresar y recuperar la clave.
          </p>
          <NoteLine note={identityNote} />
          <button type="submit" className="shell-button shell-button--primary" disabled={busy}>
            {saving === "identity" ? "Guardando…" : "Guardar nombre y correo"}
          </button>
        </form>
        <form className="settings-panel__form" onSubmit={savePassword} noValidate aria-labelledby="settings-password-title">
          <h5 id="settings-password-title" className="settings-panel__subtitle">
            Nueva clave
          </h5>
          <p className="settings-hint">La clave anterior no se puede consultar. Escribe una nueva y confírmala para reemplazarla.</p>
          <PasswordPairFields labels={["Nueva clave", "Confirmar nueva clave"]} password={password} confirmation={confirmation} onPassword={setPassword} onConfirmation={setConfirmation} busy={busy} />
          <NoteLine note={passwordNote} />
          <div className="settings-panel__actions">
            <button type="button" className="shell-button shell-button--secondary" disabled={busy} onClick={onClose}>
              Cancelar
            </button>
            <button type="submit" className="shell-button shell-button--primary" disabled={busy}>
              {saving === "password" ? "Actualizando…" : "Confirmar nueva clave"}
            </button>
          </div>
        </form>
      </div>
    </section>
  );
}
