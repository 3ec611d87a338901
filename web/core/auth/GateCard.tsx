import type { ReactNode } from "react";
import makerIcon from "./assets/quarvelia-icon.png";
import "./auth.css";

export const PRODUCT_MONOGRAM = "QP";

// The centred card of the gate's waiting, error and unlock screens.
export function GateCardFrame({ children }: { children: ReactNode }) {
  return (
    <div className="gate-screen">
      <div className="gate-card">
        <div className="gate-card__mark" aria-hidden="true">
          {PRODUCT_MONOGRAM}
        </div>
        {children}
      </div>
    </div>
  );
}

export function GateLoadingCard({ text, progress }: { text: string; progress: number }) {
  return (
    <GateCardFrame>
      <h1 className="gate-card__heading">Tú vendes. Nosotros contamos.</h1>
      <p className="gate-card__text">{text}</p>
      <div className="gate-progress" role="progressbar" aria-label={text} aria-valuemin={0} aria-valuemax={100} aria-valuenow={progress}>
        <div className="gate-progress__bar" style={{ width: `${progress}%` }} />
      </div>
      <p className="gate-card__maker">
        <img src={makerIcon} alt="" width={20} height={20} />
        Quarvel POS
      </p>
    </GateCardFrame>
  );
}

export interface GateMessageCardProps {
  title: string;
  text: string;
  onSignOut?: () => void;
}

export function GateMessageCard({ title, text, onSignOut }: GateMessageCardProps) {
  return (
    <GateCardFrame>
      <h1 className="gate-card__heading">{title}</h1>
      <p className="gate-card__text" role={onSignOut ? undefined : "alert"}>
        {text}
      </p>
      {onSignOut ? (
        <button type="button" className="auth-submit" onClick={onSignOut}>
          Cerrar sesión
        </button>
      ) : null}
    </GateCardFrame>
  );
}
