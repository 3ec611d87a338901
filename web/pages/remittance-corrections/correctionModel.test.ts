import { describe, expect, it } from "vitest";
import type { NamedOption, Product } from "../../core/sale/saleModel";
import {
  correctionTotals,
  followTotal,
  historicList,
  offeredMethods,
  paymentModeOf,
  paymentsForMode,
  paymentsValid,
  withList,
  withQuantity,
  type EditorLine,
} from "./correctionModel";
import { METHODS } from "./remittanceFixtures";

const LISTS: NamedOption[] = [
  { id: "detal", name: "Detal", isDefault: true },
  { id: "mayor", name: "Por mayor", isDefault: false },
  { id: "promo", name: "Promoción", isDefault: false },
];
const RICE: Product = {
  id: "rice",
  name: "Arroz",
  barcode: "770",
  reference: "DES-001",
  salePriceCop: 4500,
  taxRate: 0,
  priceLists: [
    { priceListId: "detal", priceCop: 4500 },
    { priceListId: "mayor", priceCop: 4000 },
  ],
  locationStock: {},
};
const RULES = [{ productId: "rice", active: true, sourcePriceListId: "detal", targetPriceListId: "mayor", minimumQuantity: 3 }];
const CTX = { priceLists: LISTS, rules: RULES };

const line = (quantity: number, unitPriceCop: number, discountPercent = 0): EditorLine => ({
  key: "k",
  productId: "rice",
  productName: "Arroz",
  productReference: "DES-001",
  quantity,
  unitPriceCop,
  discountPercent,
  priceListId: "detal",
  ruleSourcePriceListId: "detal",
});

describe("corrected totals", () => {
  it.each([
    { name: "one line", lines: [line(2, 4500)], invoice: 0, gross: 9000, discounts: 0, total: 9000 },
    { name: "a line discount rounds per line", lines: [line(3, 3333, 10)], invoice: 0, gross: 9999, discounts: 1000, total: 8999 },
    { name: "the invoice discount applies to the sum", lines: [line(1, 30000), line(1, 10000)], invoice: 10, gross: 40000, discounts: 4000, total: 36000 },
    { name: "a fractional quantity", lines: [line(1.5, 3333)], invoice: 0, gross: 5000, discounts: 0, total: 5000 },
    { name: "everything given away", lines: [line(2, 4500, 100)], invoice: 0, gross: 9000, discounts: 9000, total: 0 },
  ])("$name", ({ lines, invoice, gross, discounts, total }) => {
    const t = correctionTotals(lines, invoice);
    expect([t.grossCop, t.discountsCop, t.totalCop]).toEqual([gross, discounts, total]);
  });
});

describe("price lists of the lines", () => {
  it.each([
    { name: "one list matches", price: 4000, list: "mayor" },
    { name: "two lists match (explicit price and sale price)", price: 4500, list: "" },
    { name: "no list matches", price: 4200, list: "" },
  ])("a saved price: $name", ({ price, list }) => {
    expect(historicList(RICE, price, LISTS)).toBe(list);
  });

  it("re-resolves the rule from the source list when the quantity changes", () => {
    const three = withQuantity(line(2, 4500), 3, RICE, CTX);
    expect([three.priceListId, three.unitPriceCop]).toEqual(["mayor", 4000]);
    const typed = { ...three, unitPriceCop: 3900 };
    expect(withQuantity(typed, 5, RICE, CTX).unitPriceCop).toBe(3900);
    expect(withQuantity(typed, 1, RICE, CTX)).toMatchObject({ priceListId: "detal", unitPriceCop: 4500 });
    const historic = { ...line(2, 4200), priceListId: "", ruleSourcePriceListId: "" };
    expect(withQuantity(historic, 4, RICE, CTX).unitPriceCop).toBe(4200);
    expect(withList(historic, "detal", RICE, CTX)).toMatchObject({ ruleSourcePriceListId: "detal", priceListId: "detal", unitPriceCop: 4500 });
  });
});

describe("payments of a correction", () => {
  it("offers only real money in a direct correction and every method in a replacement", () => {
    expect(offeredMethods(METHODS, false).map((m) => m.id)).toEqual(["cash", "transfer"]);
    expect(offeredMethods(METHODS, true)).toHaveLength(5);
  });

  it("builds the payments of each mode", () => {
    const offered = offeredMethods(METHODS, false);
    const current = [{ paymentMethodId: "transfer", amountCop: 9000, destination: "Bancolombia", reference: "A1" }];
    expect(paymentsForMode("cash", 8001, current, offered)).toEqual([{ paymentMethodId: "cash", amountCop: 8001, destination: "", reference: "" }]);
    expect(paymentsForMode("other", 8001, current, offered)).toEqual([{ paymentMethodId: "transfer", amountCop: 8001, destination: "Bancolombia", reference: "A1" }]);
    expect(paymentsForMode("split", 8001, current, offered).map((p) => [p.paymentMethodId, p.amountCop])).toEqual([
      ["transfer", 4000],
      ["transfer", 4001],
    ]);
    expect(paymentModeOf([{ paymentMethodId: "cash", amountCop: 1 }], "cash")).toBe("cash");
    expect(paymentModeOf([{ paymentMethodId: "transfer", amountCop: 1 }], "cash")).toBe("other");
  });

  it("lets one payment follow the new total, never a split", () => {
    expect(followTotal([{ paymentMethodId: "cash", amountCop: 9000 }], 13500)).toEqual([{ paymentMethodId: "cash", amountCop: 13500 }]);
    const split = [
      { paymentMethodId: "cash", amountCop: 4000 },
      { paymentMethodId: "transfer", amountCop: 5000 },
    ];
    expect(followTotal(split, 13500)).toBe(split);
  });

  it.each([
    { name: "exact", payments: [{ paymentMethodId: "cash", amountCop: 9000 }], total: 9000, ok: true },
    { name: "short", payments: [{ paymentMethodId: "cash", amountCop: 8999 }], total: 9000, ok: false },
    { name: "a method not offered", payments: [{ paymentMethodId: "own", amountCop: 9000 }], total: 9000, ok: false },
    { name: "a zero part", payments: [{ paymentMethodId: "cash", amountCop: 9000 }, { paymentMethodId: "transfer", amountCop: 0 }], total: 9000, ok: false },
    { name: "no payment for a total of 0", payments: [], total: 0, ok: true },
    { name: "a payment for a total of 0", payments: [{ paymentMethodId: "cash", amountCop: 1 }], total: 0, ok: false },
  ])("payments $name", ({ payments, total, ok }) => {
    expect(paymentsValid(payments, total, offeredMethods(METHODS, false))).toBe(ok);
  });
});
