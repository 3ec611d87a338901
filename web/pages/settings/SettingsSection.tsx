import { useId, type ReactNode } from "react";

export interface SettingsSectionProps {
  eyebrow: string;
  title: string;
  description: string;
  badge: string;
  open: boolean;
  onToggle(): void;
  children: ReactNode;
}

// Every section starts closed; its content mounts only while open, so each
// one loads what it needs when the owner opens it.
export function SettingsSection({ eyebrow, title, description, badge, open, onToggle, children }: SettingsSectionProps) {
  const bodyId = useId();
  return (
    <section className={`settings-section${open ? " settings-section--open" : ""}`} aria-label={title}>
      <button
        type="button"
        className="settings-section__summary"
        aria-expanded={open}
        aria-controls={bodyId}
        aria-label={`Abrir o cerrar configuración: ${title}`}
        onClick={onToggle}
      >
        <span className="settings-section__heading">
          <span className="settings-section__eyebrow">{eyebrow}</span>
          <span className="settings-section__title">{title}</span>
          <span className="settings-section__description">{description}</span>
        </span>
        <span className="settings-section__badge">{badge}</span>
        <span className="settings-section__chevron" aria-hidden="true" />
      </button>
      {open ? (
        <div id={bodyId} className="settings-section__body">
          {children}
        </div>
      ) : null}
    </section>
  );
}

// Stands in for the sections that a later version brings.
export function SectionNotAvailable({ title }: { title: string }) {
  return (
    <p className="settings-pending">
      {title} estará disponible en una próxima versión de Quarvel POS. Mientras tanto, el resto de Configuración sigue disponible.
    </p>
  );
}
