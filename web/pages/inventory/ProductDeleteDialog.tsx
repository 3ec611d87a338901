import { useId, useState } from "react";
import { errorMessage } from "../../core/api";
import type { InventoryProduct } from "./inventoryTypes";
import { useEscape } from "../../core/shell";

export const DELETE_FAILED_MESSAGE = "No pudimos eliminar el producto.";

export interface ProductDeleteDialogProps {
  product: InventoryProduct;
  onCancel(): void;
  onConfirm(): Promise<void>;
}

export function ProductDeleteDialog({ product, onCancel, onConfirm }: ProductDeleteDialogProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const titleId = useId();
  useEscape(onCancel, !busy);

  async function confirm() {
    setBusy(true);
    setError("");
    try {
      await onConfirm();
    } catch (failure) {
      setError(errorMessage(failure, DELETE_FAILED_MESSAGE));
      setBusy(false);
    }
  }

  return (
    <div className="shell-dialog-backdrop">
      <div className="shell-dialog inventory-dialog" role="alertdialog" aria-modal="true" aria-labelledby={titleId}>
        <p className="shell-dialog__kicker">Confirmación necesaria</p>
        <h2 id={titleId} className="shell-dialog__title">
          ¿Eliminar producto?
        </h2>
        <p className="shell-dialog__text">
          {product.name} dejará de aparecer en Inventario, Entradas y Facturación. Su historial anterior se conservará.
        </p>
        {error ? (
          <p className="inventory-dialog__error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="shell-dialog__actions">
          <button type="button" className="shell-button shell-button--ghost" onClick={onCancel} disabled={busy}>
            Cancelar
          </button>
          <button type="button" className="shell-button inventory-button--danger" onClick={confirm} disabled={busy}>
            {busy ? "Eliminando…" : "Sí, eliminar producto"}
          </button>
        </div>
      </div>
    </div>
  );
}
