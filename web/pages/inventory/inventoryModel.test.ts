import { describe, expect, it } from "vitest";
import {
  expiringProductIds,
  filterProducts,
  indicators,
  listPrice,
  markup,
  markupText,
  markupTone,
  productState,
  stateCounts,
  stockTone,
  type StateFilter,
} from "./inventoryModel";
import { LISTS, line, movement, product } from "./testFixtures";

const NOW = new Date("2026-12-18T14:00:00Z");

describe("product state and stock tint", () => {
  it.each([
    ["an expiring lot beats an empty stock", { stock: 0 }, true, "Por vencer", "empty"],
    ["no stock", { stock: 0 }, false, "Agotado", "empty"],
    ["a fraction of a unit is not empty", { stock: 0.0005 }, false, "Para pedir", "low"],
    ["at the threshold", { stock: 10 }, false, "Para pedir", "low"],
    ["above the threshold", { stock: 10.5 }, false, "Disponible", "ok"],
  ])("%s", (_case, fields, expiring, state, tone) => {
    const p = product({ id: "1", name: "Yogur", ...fields });
    expect(productState(p, new Set(expiring ? ["1"] : []))).toBe(state);
    expect(stockTone(p)).toBe(tone);
  });
});

describe("price of a product in a list", () => {
  const p = product({ id: "1", name: "Arroz", salePriceCop: 4500, priceLists: [{ priceListId: "wholesale", priceCop: 4100 }] });
  it.each([
    ["an explicit entry", p, LISTS[1]!, 4100],
    ["the default list falls back to the sale price", p, LISTS[0]!, 4500],
    ["another list without an entry is 0", product({ id: "2", name: "Sal" }), LISTS[1]!, 0],
  ])("%s", (_case, item, list, price) => {
    expect(listPrice(item, list)).toBe(price);
  });
});

describe("expiring products come from the lots of the loaded entries", () => {
  it.each([
    ["today", "2026-12-18", true],
    ["the thirtieth day", "2027-01-17", true],
    ["the thirty-first day", "2027-01-18", false],
    ["yesterday", "2026-12-17", false],
  ])("a lot expiring %s", (_case, expiresOn, expected) => {
    const entries = [movement({ id: "1", lines: [line("p1", { expiresOn })] })];
    expect(expiringProductIds(entries, NOW).has("p1")).toBe(expected);
  });

  it("ignores exits", () => {
    const exits = [movement({ id: "1", kind: "exit", lines: [line("p1", { expiresOn: "2026-12-20" })] })];
    expect(expiringProductIds(exits, NOW).size).toBe(0);
  });
});

describe("filters and order", () => {
  const catalogue = [
    product({ id: "1", name: "Café molido", reference: "DES-008", barcode: "7702001000080", groupId: "despensa", stock: 45 }),
    product({ id: "2", name: "Azúcar", groupId: "despensa", stock: 0 }),
    product({ id: "3", name: "agua sin gas", groupId: "bebidas", stock: 5 }),
    product({ id: "4", name: "Bolsa de hielo", groupId: "bebidas", stock: 3, costPriceCop: 3000, salePriceCop: 2500 }),
    product({ id: "5", name: "Ábaco", stock: 0 }),
  ];
  const expiring = new Set(["1"]);
  const names = (search: string, groupId: string, state: StateFilter) =>
    filterProducts(catalogue, { search, groupId, state }, expiring, LISTS).map((p) => p.name);

  it.each([
    ["everything: stocked first, then by name without accents or case", "", "all", "all", ["agua sin gas", "Bolsa de hielo", "Café molido", "Ábaco", "Azúcar"]],
    ["a search without accents finds the accented name", " CAFE ", "all", "all", ["Café molido"]],
    ["by reference", "des-008", "all", "all", ["Café molido"]],
    ["by barcode", "1000080", "all", "all", ["Café molido"]],
    ["by group", "", "bebidas", "all", ["agua sin gas", "Bolsa de hielo"]],
    ["low keeps 0 < stock ≤ threshold", "", "all", "low", ["agua sin gas", "Bolsa de hielo"]],
    ["empty keeps stock 0", "", "all", "empty", ["Ábaco", "Azúcar"]],
    ["expiring keeps the expiring set", "", "all", "expiring", ["Café molido"]],
    ["below cost keeps a list price above 0 and under the cost", "", "all", "below-cost", ["Bolsa de hielo"]],
    ["filters combine", "a", "bebidas", "low", ["agua sin gas", "Bolsa de hielo"]],
  ])("%s", (_case, search, groupId, state, expected) => {
    expect(names(search, groupId, state as StateFilter)).toEqual(expected);
  });

  it("indicators and chip counts cover the whole catalogue", () => {
    expect(indicators(catalogue, expiring)).toEqual({
      references: 5,
      costValueCop: 45 * 1000 + 5 * 1000 + 3 * 3000,
      low: 2,
      expiring: 1,
    });
    expect(stateCounts(catalogue, expiring, LISTS)).toEqual({ all: 5, low: 2, empty: 2, expiring: 1, "below-cost": 1 });
  });
});

describe("markup on cost", () => {
  it.each([
    [1500, 1000, "50,0%", "positive"],
    [1100, 1000, "10,0%", "warning"],
    [900, 1000, "-10,0%", "negative"],
    [1150, 1000, "15,0%", "positive"],
    [0, 1000, "—", "neutral"],
    [1500, 0, "—", "neutral"],
  ])("price %i over cost %i", (price, cost, text, tone) => {
    const value = markup(price, cost);
    expect(markupText(value)).toBe(text);
    expect(markupTone(value)).toBe(tone);
  });
});
