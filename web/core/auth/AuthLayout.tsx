import type { ReactNode } from "react";
import posIcon from "./assets/quarvel-pos-icon.png";
import "./auth.css";

export interface AuthLayoutProps {
  rail: { kicker: string; title: string; text: string; note: string };
  children: ReactNode;
}

// The two-column frame of the sign-in and recovery screens: the brand rail on
// the left, the form panel on the right.
export function AuthLayout({ rail, children }: AuthLayoutProps) {
  return (
    <div className="auth-screen">
      <aside className="auth-rail">
        <div className="auth-rail__brand">
          <img src={posIcon} alt="" width={44} height={44} />
          <span className="auth-rail__product">POS</span>
        </div>
        <div className="auth-rail__message">
          <p className="auth-kicker auth-kicker--light">{rail.kicker}</p>
          <p className="auth-rail__title">{rail.title}</p>
          <p className="auth-rail__text">{rail.text}</p>
        </div>
        <p className="auth-rail__note">
          <span className="auth-rail__lock" aria-hidden="true" />
          {rail.note}
        </p>
      </aside>
      <main className="auth-panel">{children}</main>
    </div>
  );
}

export const SECURE_CONNECTION_NOTE = "Conexión segura · Tus datos están protegidos";

export const RECOVERY_RAIL = {
  kicker: "ACCESO SEGURO",
  title: "Tu próxima venta está esperando.",
  text: "Recupera tu cuenta en pocos pasos y vuelve a tu negocio.",
  note: "El enlace es personal y de un solo uso.",
};
