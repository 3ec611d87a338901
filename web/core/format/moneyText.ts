// Money typed by the user: whole pesos, with or without the es-CO thousands
// points. A field stores the normalised text and shows it regrouped, so
// "12.500" and "12500" are the same price while "12,5" stays visible as typed
// and blocks saving.
const pesoDigits = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 0, minimumFractionDigits: 0 });

const PLAIN_DIGITS = /^\d{1,12}$/;
const GROUPED = /^[1-9]\d{0,2}(\.\d{3})+$/;

export function normalizeMoneyText(text: string): string {
  const trimmed = text.trim();
  if (PLAIN_DIGITS.test(trimmed)) return trimmed;
  if (GROUPED.test(trimmed)) {
    const digits = trimmed.replaceAll(".", "");
    if (digits.length <= 12) return digits;
  }
  return trimmed;
}

/** The amount in whole pesos; empty is 0; null when the text is not a number. */
export function readMoneyText(text: string): number | null {
  const normalized = normalizeMoneyText(text);
  if (normalized === "") return 0;
  if (PLAIN_DIGITS.test(normalized)) return Number(normalized);
  return null;
}

/** True when the text reads as a whole number of pesos. */
export function isWholePesos(text: string): boolean {
  const amount = readMoneyText(text);
  return amount !== null && Number.isSafeInteger(amount);
}

export function showMoneyText(text: string): string {
  const normalized = normalizeMoneyText(text);
  if (normalized === "") return "";
  const amount = readMoneyText(normalized);
  return amount === null ? normalized : pesoDigits.format(amount);
}

export function displayMoneyAmount(amountCop: number): string {
  return `$ ${pesoDigits.format(Math.round(amountCop))}`;
}
