import { formatCop } from "../format/money";
import { signedAmount } from "./cashFigures";

interface Props {
  mode: "opening" | "closing";
  expectedCop: number;
  countedCop: number;
}

export function DifferenceCard({ mode, expectedCop, countedCop }: Props) {
  const difference = countedCop - expectedCop;
  const title =
    difference === 0 ? (mode === "opening" ? "Base lista para empezar" : "¡Todo cuadra!") : difference < 0 ? "Falta efectivo" : "Hay efectivo de más";
  const text =
    difference === 0 ? "Buen comienzo: las cuentas están claras." : "Vuelve a contar. Si persiste, deja una explicación para el administrador.";
  const tone = difference === 0 ? "ok" : "warn";
  return (
    <section className={`cash-difference cash-difference--${tone}`} aria-label="Diferencia">
      <h4>{title}</h4>
      <p>{text}</p>
      <p className="cash-difference__amount">{signedAmount(difference, formatCop)}</p>
      <dl>
        <dt>{mode === "opening" ? "Saldo anterior" : "Esperado"}</dt>
        <dd>{formatCop(expectedCop)}</dd>
        <dt>Contado</dt>
        <dd>{formatCop(countedCop)}</dd>
      </dl>
    </section>
  );
}
