// The print bar of a ticket document: preview toggle, close and print.
export interface PrintToolbarProps {
  previewShown: boolean;
  busy: boolean;
  onTogglePreview(): void;
  onClose(): void;
  onPrint(button: HTMLButtonElement): void;
}

export function PrintToolbar({ previewShown, busy, onTogglePreview, onClose, onPrint }: PrintToolbarProps) {
  return (
    <div className="print-toolbar" role="toolbar" aria-label="Opciones de impresión">
      <span className="print-toolbar__status">Ticket listo para imprimir</span>
      <div className="print-toolbar__actions">
        <button type="button" className="shell-button shell-button--ghost" onClick={onTogglePreview}>
          {previewShown ? "Ocultar vista previa" : "Ver vista previa"}
        </button>
        <button type="button" className="shell-button shell-button--secondary" onClick={onClose}>
          Cerrar
        </button>
        <button
          type="button"
          className="shell-button shell-button--primary"
          disabled={busy}
          onClick={(event) => onPrint(event.currentTarget)}
        >
          {busy ? "Abriendo…" : "Imprimir ticket"}
        </button>
      </div>
    </div>
  );
}
