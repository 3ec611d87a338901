import { useState } from "react";
import { Field } from "./Field";
import { MAX_SETUP_USERS, newSetupUser, normaliseEmail, normaliseUsername, repeatedIdentities, type SetupRole, type SetupUser } from "./setupDraft";

interface Props {
  users: SetupUser[];
  onChange: (users: SetupUser[]) => void;
}

function UserCard({ user, index, repeatedName, repeatedEmail, onChange, onRemove }: {
  user: SetupUser;
  index: number;
  repeatedName: boolean;
  repeatedEmail: boolean;
  onChange: (patch: Partial<SetupUser>) => void;
  onRemove: () => void;
}) {
  const [shown, setShown] = useState(false);
  const first = index === 0;
  const n = index + 1;
  const who = user.displayName.trim() || `usuario ${n}`;
  const id = (field: string) => `setup-user-${user.id}-${field}`;
  return (
    <fieldset className="setup-user">
      <legend className="setup-user__title">{first ? "Usuario principal" : `Usuario ${n}`}</legend>
      <span className="setup-user__role">{user.role === "direction" ? "👔 Dirección" : "🧾 Operador POS"}</span>
      {!first && (
        <button type="button" className="setup-link-button" aria-label={`Eliminar usuario ${n}`} onClick={onRemove}>
          Eliminar
        </button>
      )}
      <div className="setup-grid">
        <Field id={id("name")} label="Nombre *">
          <input id={id("name")} autoFocus={first} placeholder="Ej. Ana Restrepo" value={user.displayName} onChange={(e) => onChange({ displayName: e.target.value })} />
        </Field>
        <Field id={id("role")} label="Rol *">
          <select id={id("role")} value={user.role} disabled={first} onChange={(e) => onChange({ role: e.target.value as SetupRole })}>
            <option value="direction">Dirección</option>
            <option value="operator">Operador POS</option>
          </select>
        </Field>
        <Field id={id("username")} label="Nombre de usuario *" help="Será su acceso rápido al POS." error={repeatedName ? "Este nombre de usuario está repetido." : undefined}>
          <input id={id("username")} placeholder="Ej. ana.caja" autoComplete="off" value={user.username} aria-invalid={repeatedName || undefined} aria-describedby={`${id("username")}-note`} onChange={(e) => onChange({ username: e.target.value })} />
        </Field>
        <Field id={id("email")} label="Correo *" help="Sirve para ingresar y recuperar la contraseña." error={repeatedEmail ? "Este correo está repetido." : undefined}>
          <input id={id("email")} type="email" placeholder="ana@tunegocio.co" autoComplete="off" value={user.email} aria-invalid={repeatedEmail || undefined} aria-describedby={`${id("email")}-note`} onChange={(e) => onChange({ email: e.target.value })} />
        </Field>
        <Field id={id("password")} label="Contraseña *" help="Elige una que recuerdes. No la guardamos en el setup.">
          <span className="setup-password">
            <input id={id("password")} type={shown ? "text" : "password"} placeholder="Mínimo 6 caracteres" autoComplete="new-password" value={user.password} aria-describedby={`${id("password")}-note`} onChange={(e) => onChange({ password: e.target.value })} />
            <button type="button" className="setup-link-button" aria-label={`${shown ? "Ocultar" : "Ver"} contraseña de ${who}`} onClick={() => setShown(!shown)}>
              {shown ? "Ocultar" : "Ver"}
            </button>
          </span>
        </Field>
      </div>
      <p className="setup-user__note">
        {user.role === "direction" ? "Gestionará el tenant y tendrá acceso a Torvane BETA." : "Trabajará en el POS: ventas, caja y operación diaria."}
      </p>
    </fieldset>
  );
}

export function UsersStep({ users, onChange }: Props) {
  const { usernames, emails } = repeatedIdentities(users);
  const patch = (index: number, change: Partial<SetupUser>) => onChange(users.map((u, i) => (i === index ? { ...u, ...change } : u)));
  return (
    <div className="setup-step-body">
      <div className="setup-note">
        <strong>Comienza con quien lidera</strong> <span className="setup-badge">BETA</span>
        <p>Dirección será responsable del tenant y activa Quarvel POS Torvane en versión BETA.</p>
      </div>
      {users.map((user, index) => (
        <UserCard
          key={user.id}
          user={user}
          index={index}
          repeatedName={usernames.has(normaliseUsername(user.username))}
          repeatedEmail={emails.has(normaliseEmail(user.email))}
          onChange={(change) => patch(index, change)}
          onRemove={() => onChange(users.filter((_, i) => i !== index))}
        />
      ))}
      {users.length < MAX_SETUP_USERS && (
        <button type="button" className="setup-secondary" onClick={() => onChange([...users, newSetupUser("operator")])}>
          + Añadir otro usuario
        </button>
      )}
    </div>
  );
}
