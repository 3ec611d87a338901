import { useEffect, useId, useRef } from "react";
import { formatCop } from "../../core/format";
import { formatQuantity } from "../inventory/inventoryModel";
import type { MovementKind } from "../inventory/inventoryTypes";
import { MAX_NOTE_CHARS, type CaptureTotals } from "./movementCapture";
import { useEscape } from "../../core/shell";

export interface MovementConfirmDialogProps {
  kind: MovementKind;
  locationName: string;
  totals: CaptureTotals;
  showValue: boolean;
  note: string;
  saving: boolean;
  onNoteChange(note: string): void;
  onCancel(): void;
  onConfirm(): void;
}

export function MovementConfirmDialog(props: MovementConfirmDialogProps) {
  const { kind, locationName, totals, showValue, note, saving, onNoteChange, onCancel, onConfirm } = props;
  const titleId = useId();
  const noteRef = useRef<HTMLTextAreaElement>(null);
  useEffect(() => noteRef.current?.focus(), []);
  useEscape(onCancel, !saving);

  return (
    <div className="shell-dialog-backdrop">
      <div className="shell-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <p className="shell-dialog__kicker">Confirmación final</p>
        <h2 id={titleId} className="shell-dialog__title">
          {kind === "entry" ? "¿Registrar esta entrada de productos?" : "¿Registrar esta salida de productos?"}
        </h2>
        <p className="shell-dialog__text">Se actualizará el inventario de {locationName}.</p>
        <dl className="stock-summary">
          <div>
            <dt>Líneas</dt>
            <dd>{totals.lines}</dd>
          </div>
          <div>
            <dt>Unidades</dt>
            <dd>{formatQuantity(totals.units)}</dd>
          </div>
          {showValue ? (
            <div>
              <dt>Valor</dt>
              <dd>{formatCop(totals.value)}</dd>
            </div>
          ) : null}
        </dl>
        <label className="stock-field stock-field--wide">
          <span>Nota opcional</span>
          <textarea
            ref={noteRef}
            rows={3}
            maxLength={MAX_NOTE_CHARS}
            value={note}
            placeholder="Ejemplo: mercancía recibida completa"
            onChange={(e) => onNoteChange(e.target.value)}
          />
        </label>
        <div className="shell-dialog__actions">
          <button type="button" className="shell-button shell-button--secondary" disabled={saving} onClick={onCancel}>
            Cancelar
          </button>
          <button type="button" className="shell-button shell-button--primary" disabled={saving} onClick={onConfirm}>
            {saving ? "Guardando…" : "Confirmar movimiento"}
          </button>
        </div>
      </div>
    </div>
  );
}
