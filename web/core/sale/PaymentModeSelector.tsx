import type { PaymentMode } from "./saleMath";

const MODES: { mode: PaymentMode; label: string }[] = [
  { mode: "cash", label: "Efectivo" },
  { mode: "other", label: "Otro medio" },
  { mode: "split", label: "Combinar pagos" },
];

export function PaymentModeSelector({ mode, onChange, disabled = false }: { mode: PaymentMode; onChange(mode: PaymentMode): void; disabled?: boolean }) {
  return (
    <fieldset className="sale-modes">
      <legend>Medio de pago</legend>
      {MODES.map((m) => (
        <label key={m.mode} className={m.mode === mode ? "sale-modes__option is-active" : "sale-modes__option"}>
          <input type="radio" name="sale-payment-mode" value={m.mode} checked={m.mode === mode} disabled={disabled} onChange={() => onChange(m.mode)} />
          {m.label}
        </label>
      ))}
    </fieldset>
  );
}
