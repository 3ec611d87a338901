import { plural } from "../../core/format";

// The parts the entry, exit and transfer reports draw alike: the figure cards
// over the rows shown, and the line that counts them.

/** The report's figures, in the order given. */
export function ReportCards({ cards }: { cards: { label: string; value: string }[] }) {
  return (
    <div className="stock-cards">
      {cards.map((card) => (
        <div key={card.label} className="stock-card">
          <span>{card.label}</span>
          <strong>{card.value}</strong>
        </div>
      ))}
    </div>
  );
}

/** How many movements the report shows: of how many when a filter is set, else how many there are. */
export function ReportCount({ shown, total, filtered }: { shown: number; total: number; filtered: boolean }) {
  return (
    <p className="stock-status" role="status">
      {filtered ? `${shown} de ${plural(total, "movimiento encontrado", "movimientos encontrados")}.` : `${plural(total, "movimiento disponible", "movimientos disponibles")}.`}
    </p>
  );
}
