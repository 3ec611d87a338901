import { useState } from "react";
import type { DenominationCounts } from "../api/cashStatus";
import { formatCop } from "../format/money";
import { BILLS, COINS, clampCount, countForTotal, denominationLabel, type Denomination } from "./denominations";

interface Props {
  counts: DenominationCounts;
  onChange(counts: DenominationCounts): void;
  disabled?: boolean;
}

const grouped = (digits: string) => (digits ? new Intl.NumberFormat("es-CO").format(Number(digits)) : "");

function Row({ d, count, onCount, disabled }: { d: Denomination; count: number; onCount(n: number): void; disabled: boolean | undefined }) {
  const label = denominationLabel(d.value);
  const name = `${label}${d.kind === "coin" ? " (moneda)" : ""}`;
  const [typed, setTyped] = useState<string | null>(null);
  const [error, setError] = useState("");

  const accept = () => {
    if (typed === null) return;
    const count = countForTotal(Number(typed || "0"), d.value);
    if (count === null) setError(`Usa un múltiplo exacto de ${label}.`);
    else {
      setError("");
      onCount(count);
    }
    setTyped(null);
  };

  return (
    <div className="cash-denomination">
      <span className="cash-denomination__label">{label}</span>
      <button type="button" aria-label={`Quitar uno de ${name}`} disabled={disabled || count <= 0} onClick={() => onCount(clampCount(count - 1))}>
        −
      </button>
      <input
        aria-label={`Cantidad de ${name}`}
        inputMode="numeric"
        value={String(count)}
        disabled={disabled}
        onChange={(e) => onCount(clampCount(Number(e.target.value.replace(/\D/g, "") || "0")))}
      />
      <button type="button" aria-label={`Agregar uno de ${name}`} disabled={disabled} onClick={() => onCount(clampCount(count + 1))}>
        +
      </button>
      <input
        aria-label={`Total en ${name}`}
        inputMode="numeric"
        className="cash-denomination__total"
        disabled={disabled}
        value={typed === null ? grouped(String(count * d.value)) : grouped(typed)}
        onFocus={() => setTyped(String(count * d.value))}
        onChange={(e) => setTyped(e.target.value.replace(/\D/g, "").slice(0, 10))}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            accept();
          }
        }}
        onBlur={accept}
      />
      {error && (
        <span role="alert" className="cash-denomination__error">
          {error}
        </span>
      )}
    </div>
  );
}

export function DenominationCounter({ counts, onChange, disabled }: Props) {
  const set = (key: string, n: number) => onChange({ ...counts, [key]: n });
  const group = (title: string, list: Denomination[]) => (
    <fieldset className="cash-denominations__group">
      <legend>{title}</legend>
      {list.map((d) => (
        <Row key={d.key} d={d} count={counts[d.key] ?? 0} onCount={(n) => set(d.key, n)} disabled={disabled} />
      ))}
    </fieldset>
  );
  return (
    <div className="cash-denominations">
      <p className="cash-hint">Usa − / + o escribe el total y presiona Enter.</p>
      <div className="cash-denominations__groups">
        {group("Billetes", BILLS)}
        {group("Monedas", COINS)}
      </div>
    </div>
  );
}

export function Amount({ label, value }: { label: string; value: number }) {
  return (
    <div className="cash-amount">
      <span>{label}</span>
      <strong>{formatCop(value)}</strong>
    </div>
  );
}
