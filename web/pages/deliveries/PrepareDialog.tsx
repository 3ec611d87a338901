// Preparing an order: every unit goes into one of the numbered packages.
import { useState } from "react";
import type { PackageInput } from "../../core/api";
import {
  buildPackages,
  emptyPackages,
  emptyPackagesText,
  formatQuantity,
  initialAssignment,
  lineStatus,
  MAX_PACKAGES,
  packageCount,
  resizedAssignment,
  type DeliveryOrder,
} from "./deliveryModel";
import { useEscape } from "../../core/shell";

interface Props {
  order: DeliveryOrder;
  busy: boolean;
  // The page's status line, which the dialog covers: a refusal shows here.
  message: string;
  onConfirm(packages: PackageInput[]): void;
  onError(message: string): void;
  onClose(): void;
}

export function PrepareDialog({ order, busy, message, onConfirm, onError, onClose }: Props) {
  const [count, setCount] = useState(() => Math.max(1, order.packages.length));
  const [countText, setCountText] = useState(String(count));
  const [assignment, setAssignment] = useState(() => initialAssignment(order, count));

  useEscape(onClose, !busy);

  const setPackages = (typed: string) => {
    const next = packageCount(typed);
    setCountText(typed);
    setCount(next);
    setAssignment((a) => resizedAssignment(a, next));
  };
  const statuses = order.lines.map((l) => lineStatus(l, assignment[l.lineId] ?? []));
  const empty = emptyPackages(assignment, count);
  const ready = empty.length === 0 && statuses.every((s) => s.valid && s.remaining === 0);

  const confirm = () => {
    const built = buildPackages(order, assignment, count);
    if (!built.ok) {
      onError(built.error);
      return;
    }
    onConfirm(built.packages);
  };

  return (
    <div className="deliveries-backdrop">
      <section role="dialog" aria-modal="true" aria-labelledby="prepare-title" className="deliveries-dialog deliveries-dialog--wide">
        <header className="deliveries-dialog__header">
          <h3 id="prepare-title">Preparar {order.number}</h3>
          <button type="button" className="sale-button" onClick={onClose} disabled={busy}>
            Cerrar
          </button>
        </header>
        <p>Dale a cada unidad su lugar. Distribuye los productos y verás cuándo todo está listo para salir.</p>
        <label className="deliveries-field deliveries-field--narrow">
          Paquetes
          <input
            type="number"
            min={1}
            max={MAX_PACKAGES}
            step={1}
            value={countText}
            onChange={(e) => setCountText(e.target.value)}
            onBlur={(e) => setPackages(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") setPackages((e.target as HTMLInputElement).value);
            }}
          />
        </label>
        <div className="deliveries-packages">
          {Array.from({ length: count }, (_, i) => (
            <fieldset key={i} className="deliveries-package">
              <legend>{`Paquete ${i + 1} de ${count}`}</legend>
              {order.lines.map((l) => (
                <label key={l.lineId} className="deliveries-field">
                  {`${l.productName} · pedido ${formatQuantity(l.quantity)}`}
                  <input
                    type="number"
                    min={0}
                    step={0.001}
                    aria-label={`Cantidad de ${l.productName} en paquete ${i + 1}`}
                    value={assignment[l.lineId]?.[i] ?? "0"}
                    onChange={(e) =>
                      setAssignment((a) => ({ ...a, [l.lineId]: (a[l.lineId] ?? []).map((v, j) => (j === i ? e.target.value : v)) }))
                    }
                  />
                </label>
              ))}
            </fieldset>
          ))}
        </div>
        <ul className="deliveries-line-status" aria-label="Estado de los productos">
          {order.lines.map((l, i) => (
            <li key={l.lineId} className={statuses[i]?.valid && statuses[i]?.remaining === 0 ? "is-ready" : "is-pending"}>
              <strong>{l.productName}</strong> {statuses[i]?.text}
            </li>
          ))}
        </ul>
        {empty.length > 0 ? <p className="deliveries-warning">{emptyPackagesText(empty)}</p> : null}
        {message ? <p role="status" className="deliveries-message">{message}</p> : null}
        <footer className="deliveries-dialog__footer">
          <button type="button" className="sale-button sale-button--primary" disabled={!ready || busy} onClick={confirm}>
            Confirmar paquetes
          </button>
        </footer>
      </section>
    </div>
  );
}
