// Whole Colombian pesos, shown as "$ " followed by es-CO digit grouping.
const pesoDigits = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 0, minimumFractionDigits: 0 });

export function formatCop(amountCop: number): string {
  const rounded = Math.round(amountCop);
  const sign = rounded < 0 ? "-" : "";
  return `${sign}$ ${pesoDigits.format(Math.abs(rounded))}`;
}
