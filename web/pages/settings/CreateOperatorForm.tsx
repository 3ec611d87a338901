import { useState, type FormEvent } from "react";
import { errorMessage, createOperatorAccess, type OperatorAccess } from "../../core/api";
import { NoteLine, type Note } from "./Note";
import { OperatorPanelHeader, PasswordPairFields } from "./OperatorPanelParts";
import { NAME_MAX, NEW_EMAIL_MAX, USERNAME_MAX, checkNewOperator } from "./operatorRules";

export interface CreateOperatorFormProps {
  tenantId: string;
  busy: boolean;
  onBusy(busy: boolean): void;
  onClose(): void;
  onCreated(operator: OperatorAccess): void;
}

export function CreateOperatorForm({ tenantId, busy, onBusy, onClose, onCreated }: CreateOperatorFormProps) {
  const [displayName, setDisplayName] = useState("");
  const [username, setUsername] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [saving, setSaving] = useState(false);
  const [note, setNote] = useState<Note>(null);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const checked = checkNewOperator({ displayName, username, email, password, confirmation });
    if (!checked.ok) return setNote({ tone: "error", text: checked.problem });
    setNote(null);
    setSaving(true);
    onBusy(true);
    try {
      const operator = await createOperatorAccess(tenantId, checked.value);
      setPassword("");
      setConfirmation("");
      onCreated(operator);
    } catch (failure) {
      const text = errorMessage(failure, "No pudimos crear el nuevo operador.");
      setNote({ tone: "error", text });
    } finally {
      setSaving(false);
      onBusy(false);
    }
  }

  return (
    <form className="settings-panel" onSubmit={submit} noValidate aria-labelledby="settings-create-title" onKeyDown={(event) => event.key === "Escape" && !busy && onClose()}>
      <OperatorPanelHeader eyebrow="Nuevo acceso" titleId="settings-create-title" title="Crear operador POS" closeLabel="Cerrar creación de operador" busy={busy} onClose={onClose} />
      <div className="settings-panel__fields">
        <label className="settings-field">
          <span>Nombre del operador</span>
          <input value={displayName} onChange={(e) => setDisplayName(e.target.value)} minLength={2} maxLength={NAME_MAX} autoComplete="off" disabled={busy} />
        </label>
        <label className="settings-field">
          <span>Nombre de usuario</span>
          <input
            value={username}
            onChange={(e) => setUsername(e.target.value)}
            minLength={3}
            maxLength={USERNAME_MAX}
            placeholder="ej. laura.caja"
            autoComplete="off"
            autoCapitalize="none"
            spellCheck={false}
            disabled={busy}
          />
        </label>
        <label className="settings-field">
          <span>Correo del operador</span>
          <input
            type="email"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
            maxLength={NEW_EMAIL_MAX}
            placeholder="laura@tunegocio.com"
            autoComplete="off"
            disabled={busy}
          />
        </label>
        <PasswordPairFields labels={["Clave inicial", "Confirmar clave"]} password={password} confirmation={confirmation} onPassword={setPassword} onConfirmation={setConfirmation} busy={busy} />
      </div>
      <p className="settings-hint">El usuario y el correo sirven para ingresar. El correo también permite recuperar la clave.</p>
      <NoteLine note={note} />
      <div className="settings-panel__actions">
        <button type="button" className="shell-button shell-button--secondary" disabled={busy} onClick={onClose}>
          Cancelar
        </button>
        <button type="submit" className="shell-button shell-button--primary" disabled={busy}>
          {saving ? "Creando…" : "Crear acceso"}
        </button>
      </div>
    </form>
  );
}
