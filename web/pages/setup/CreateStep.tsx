import { useRef, useState } from "react";
import { CREATION_TEXTS, createTenant, type CreatedTenant } from "./setupCreation";
import { markCompleted, readyToCreate, type SetupDraft } from "./setupDraft";

export interface CreationDone {
  businessName: string;
  userCount: number;
}

export function CreatedView({ done }: { done: CreationDone }) {
  return (
    <div className="setup-done" role="status">
      <span className="setup-done__check" aria-hidden="true">
        ✓
      </span>
      <h2>Tu POS está listo</h2>
      <p>{done.businessName}, llegó el momento de vender.</p>
      <p>
        Creamos {done.userCount} {done.userCount === 1 ? "usuario" : "usuarios"} y activamos Dirección con Torvane BETA.
      </p>
      <a className="setup-primary" href="/">
        Entrar a mi Quarvel POS
      </a>
    </div>
  );
}

export function CreateStep({ draft, onCreated }: { draft: SetupDraft; onCreated: (done: CreationDone) => void }) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const inFlight = useRef(false);

  async function create() {
    if (inFlight.current) return;
    if (!readyToCreate(draft)) {
      setMessage(CREATION_TEXTS.incomplete);
      return;
    }
    inFlight.current = true;
    setBusy(true);
    setMessage("");
    try {
      const created: CreatedTenant = await createTenant(draft);
      markCompleted();
      onCreated({ businessName: draft.businessName.trim() || created.tenantName, userCount: created.userCount });
    } catch (failure) {
      setMessage(failure instanceof Error && failure.message ? failure.message : CREATION_TEXTS.failed);
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  }

  return (
    <div className="setup-step-body setup-create">
      <p>Con un clic creamos tu negocio, los accesos de tu equipo y tu configuración inicial.</p>
      <button type="button" className="setup-primary" disabled={busy} onClick={() => void create()}>
        {busy ? "Preparando tu POS…" : "Crear mi POS y vender →"}
      </button>
      {message && (
        <p role="alert" className="setup-field__error">
          {message}
        </p>
      )}
    </div>
  );
}
