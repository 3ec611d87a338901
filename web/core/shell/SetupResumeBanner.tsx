import { useEffect, useState } from "react";

export const SETUP_DRAFT_KEY = "quarvel-pos-tenant-setup-staging-v1";
export const SETUP_STEP_KEY = "quarvel-pos-tenant-setup-step-staging-v1";
export const SETUP_COMPLETED_KEY = "quarvel-pos-tenant-setup-completed-staging-v1";
const SETUP_STEPS = 9;

export interface SetupResume {
  step: number;
}

function stored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function readSetupResume(): SetupResume | null {
  if (stored(SETUP_DRAFT_KEY) === null || stored(SETUP_COMPLETED_KEY) === "true") return null;
  const raw = stored(SETUP_STEP_KEY);
  const index = raw === null || raw.trim() === "" ? Number.NaN : Number(raw);
  if (!Number.isFinite(index)) return { step: 1 };
  return { step: Math.min(Math.max(Math.trunc(index), 0), SETUP_STEPS - 1) + 1 };
}

export function SetupResumeBanner() {
  const [resume, setResume] = useState(readSetupResume);
  const [dismissed, setDismissed] = useState(false);
  useEffect(() => {
    const reread = () => setResume(readSetupResume());
    window.addEventListener("storage", reread);
    return () => window.removeEventListener("storage", reread);
  }, []);
  if (!resume || dismissed) return null;
  return (
    <div className="setup-banner" role="status">
      <strong className="setup-banner__step">Setup pendiente · Paso {resume.step} de 9</strong>
      <span className="setup-banner__text">Termina de configurar tu POS cuando quieras.</span>
      <a className="setup-banner__link" href="/setup">
        Continuar →
      </a>
      <button type="button" className="setup-banner__close" aria-label="Cerrar aviso de configuración" onClick={() => setDismissed(true)}>
        ×
      </button>
    </div>
  );
}
