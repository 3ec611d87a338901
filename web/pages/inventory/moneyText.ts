// Money typed by hand: whole pesos, with or without es-CO thousands points.
const plainDigits = /^\d{1,12}$/;
const groupedDigits = /^[1-9]\d{0,2}(\.\d{3})+$/;

export function normalizeMoneyText(input: string): string {
  const text = input.trim();
  if (plainDigits.test(text)) return text;
  if (groupedDigits.test(text)) {
    const digits = text.replace(/\./g, "");
    if (digits.length <= 12) return digits;
  }
  return text;
}

// An empty text is 0; anything but whole pesos is not a number.
export function readMoneyText(input: string): number | null {
  const text = normalizeMoneyText(input);
  if (text === "") return 0;
  return plainDigits.test(text) ? Number(text) : null;
}

const grouping = new Intl.NumberFormat("es-CO", { maximumFractionDigits: 0 });

export function showMoneyText(input: string): string {
  if (input === "") return "";
  const value = readMoneyText(input);
  return value === null ? input : grouping.format(value);
}
