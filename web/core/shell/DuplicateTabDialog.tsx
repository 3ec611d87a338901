import { useEffect, useRef } from "react";

export interface DuplicateTabDialogProps {
  label: string;
  onContinue(): void;
  onOpenNew(): void;
  onCancel(): void;
}

export function DuplicateTabDialog({ label, onContinue, onOpenNew, onCancel }: DuplicateTabDialogProps) {
  const openNew = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    openNew.current?.focus();
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape") onCancel();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onCancel]);

  return (
    <div className="shell-dialog-backdrop">
      <div className="shell-dialog" role="dialog" aria-modal="true" aria-labelledby="duplicate-tab-title" aria-describedby="duplicate-tab-text">
        <p className="shell-dialog__kicker">Pestaña ya abierta</p>
        <h2 id="duplicate-tab-title" className="shell-dialog__title">
          ¿Cómo quieres continuar?
        </h2>
        <p id="duplicate-tab-text" className="shell-dialog__text">
          Ya tienes {label} abierta. Puedes continuar allí o abrir otra pestaña independiente para una tarea nueva.
        </p>
        <div className="shell-dialog__actions">
          <button type="button" className="shell-button shell-button--ghost" onClick={onCancel}>
            Cancelar
          </button>
          <button type="button" className="shell-button shell-button--secondary" onClick={onContinue}>
            Seguir en la abierta
          </button>
          <button ref={openNew} type="button" className="shell-button shell-button--primary" onClick={onOpenNew}>
            Abrir nueva pestaña
          </button>
        </div>
        <p className="shell-dialog__note">No se abrirá ninguna ventana externa del navegador.</p>
      </div>
    </div>
  );
}
