import type { DenominationCounts } from "../api/cashStatus";

export interface Denomination {
  key: string;
  value: number;
  kind: "bill" | "coin";
}

export const BILLS: Denomination[] = ["100000", "50000", "20000", "10000", "5000", "2000", "1000"].map((key) => ({
  key,
  value: Number(key),
  kind: "bill",
}));

// The 1 000 coin has its own key so that it is counted apart from the bill.
export const COINS: Denomination[] = [
  { key: "coin-1000", value: 1000, kind: "coin" },
  ...["500", "200", "100", "50"].map((key) => ({ key, value: Number(key), kind: "coin" as const })),
];

export const DENOMINATIONS: Denomination[] = [...BILLS, ...COINS];
export const MAX_COUNT = 10_000;

export function denominationValue(key: string): number {
  if (key === "coin-1000") return 1000;
  const value = Number(key);
  return Number.isFinite(value) ? value : 0;
}

export function isCoinKey(key: string): boolean {
  return key === "coin-1000" || denominationValue(key) < 1000;
}

export function emptyCounts(): DenominationCounts {
  const counts: DenominationCounts = {};
  for (const d of DENOMINATIONS) counts[d.key] = 0;
  return counts;
}

export function countedCash(counts: DenominationCounts): number {
  let total = 0;
  for (const [key, count] of Object.entries(counts)) total += denominationValue(key) * (Number.isFinite(count) ? count : 0);
  return total;
}

export function denominationLabel(value: number): string {
  return value >= 1000 ? `$${value / 1000} mil` : `$${value}`;
}

export function clampCount(count: number): number {
  if (!Number.isFinite(count)) return 0;
  return Math.min(MAX_COUNT, Math.max(0, Math.trunc(count)));
}

// A total typed for one denomination is accepted only as an exact multiple.
export function countForTotal(total: number, value: number): number | null {
  if (!Number.isInteger(total) || total < 0 || total % value !== 0) return null;
  const count = total / value;
  return count <= MAX_COUNT ? count : null;
}

export interface CountRow {
  key: string;
  kindLabel: "Moneda" | "Billete";
  value: number;
  count: number;
  subtotal: number;
}

// The saved count of a closure, largest value first and the key breaking ties
// (the 1 000 bill and coin share a value).
export function countRows(counts: Record<string, unknown> | null | undefined): CountRow[] {
  if (!counts || typeof counts !== "object") return [];
  const rows: CountRow[] = [];
  for (const [key, raw] of Object.entries(counts)) {
    const count = Number(raw);
    const value = denominationValue(key);
    if (!value || !Number.isFinite(count) || count <= 0) continue;
    rows.push({ key, kindLabel: isCoinKey(key) ? "Moneda" : "Billete", value, count, subtotal: value * count });
  }
  return rows.sort((a, b) => b.value - a.value || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
}
