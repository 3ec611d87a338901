import { useEffect, useRef } from "react";

interface ProductSuccessDialogProps {
  reference: string;
  barcode: string;
  onCreateAnother(): void;
  onAddStock(): void;
}

export function ProductSuccessDialog({ reference, barcode, onCreateAnother, onAddStock }: ProductSuccessDialogProps) {
  const first = useRef<HTMLButtonElement>(null);
  useEffect(() => first.current?.focus(), []);

  return (
    <div className="shell-dialog-backdrop">
      <div
        className="shell-dialog pc-success"
        role="dialog"
        aria-modal="true"
        aria-labelledby="pc-success-title"
        aria-describedby="pc-success-text"
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            onCreateAnother();
          }
        }}
      >
        <p className="shell-dialog__kicker">Catálogo actualizado</p>
        <h2 id="pc-success-title" className="shell-dialog__title">
          ¡Producto listo! Ahora agrégale existencias y a vender.
        </h2>
        <p id="pc-success-text" className="shell-dialog__text">
          Quedó guardado como <strong>{reference}</strong>, con el código <strong>{barcode}</strong>.
        </p>
        <div className="shell-dialog__actions">
          <button ref={first} type="button" className="shell-button shell-button--secondary" onClick={onCreateAnother}>
            Crear otro producto
          </button>
          <button type="button" className="shell-button shell-button--primary" onClick={onAddStock}>
            Ingresar existencias
          </button>
        </div>
      </div>
    </div>
  );
}
