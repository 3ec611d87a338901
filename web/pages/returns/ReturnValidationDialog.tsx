import { useEffect, useId, useRef } from "react";
import { formatCop } from "../../core/format";
import { useEscape } from "../../core/shell";
import { activeLines, formatQuantity, lineTotalCop, REASONS, returnTotalCop, type ReturnLine } from "./returnModel";

interface Props {
  customerName: string;
  lines: ReturnLine[];
  tiedToSale: boolean;
  reason: string;
  notes: string;
  saving: boolean;
  error: string;
  onReason(reason: string): void;
  onNotes(notes: string): void;
  onSave(): void;
  onClose(): void;
}

export function ReturnValidationDialog(props: Props) {
  const { customerName, lines, tiedToSale, reason, notes, saving, error, onReason, onNotes, onSave, onClose } = props;
  const titleId = useId();
  const first = useRef<HTMLSelectElement>(null);
  const save = useRef(onSave);
  save.current = onSave;
  useEscape(() => !saving && onClose(), true);
  useEffect(() => first.current?.focus(), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F2" || event.repeat) return;
      event.preventDefault();
      save.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
  const returning = activeLines(lines);

  return (
    <div className="shell-dialog-backdrop">
      <div className="shell-dialog returns-validation" role="dialog" aria-modal="true" aria-labelledby={titleId}>
        <header className="returns-dialog__header">
          <div>
            <p className="shell-dialog__kicker">Confirma la devolución</p>
            <h2 id={titleId} className="shell-dialog__title">
              Todo claro antes de devolver
            </h2>
          </div>
          <button type="button" className="returns-dialog__close" aria-label="Cerrar" disabled={saving} onClick={onClose}>
            ×
          </button>
        </header>
        <section className="returns-summary" aria-label="Resumen">
          <h3>Resumen</h3>
          <p className="returns-summary__customer">{customerName}</p>
          <ul>
            {returning.map((line) => (
              <li key={line.product.id}>
                <span>
                  {line.product.name} · {formatQuantity(line.quantity)}
                </span>
                <span>{formatCop(lineTotalCop(line))}</span>
              </li>
            ))}
            <li className="returns-summary__total">
              <span>Nota crédito</span>
              <span>{formatCop(returnTotalCop(returning))}</span>
            </li>
          </ul>
        </section>
        <label className="returns-field">
          <span>Motivo</span>
          <select ref={first} value={reason} disabled={saving} onChange={(e) => onReason(e.target.value)}>
            {REASONS.map((r) => (
              <option key={r.key} value={r.key}>
                {r.label}
              </option>
            ))}
          </select>
        </label>
        <label className="returns-field">
          <span>Observación opcional</span>
          <textarea
            rows={4}
            maxLength={1000}
            placeholder="Algo que quieras dejar claro"
            value={notes}
            disabled={saving}
            onChange={(e) => onNotes(e.target.value)}
          />
        </label>
        <p className="returns-hint">
          {tiedToSale
            ? "La devolución quedará ligada a la factura original."
            : "Se registrará como devolución manual con nota crédito interna."}
        </p>
        {error ? (
          <p className="returns-alert" role="alert">
            {error}
          </p>
        ) : null}
        <div className="returns-dialog__actions">
          <button type="button" className="shell-button shell-button--primary" disabled={saving} onClick={onSave}>
            {saving ? "Guardando…" : "Guardar devolución y preparar · F2"}
          </button>
        </div>
      </div>
    </div>
  );
}
