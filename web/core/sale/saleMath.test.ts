import { describe, expect, it } from "vitest";
import {
  computeSaleTotals,
  isConsumidorFinal,
  isSplitValid,
  isValidQuantity,
  lineAmount,
  methodRoles,
  quantityMilli,
  parseUnitPrice,
  paymentMaximum,
  ruleFor,
  searchProducts,
  shownFigures,
  splitParts,
  creditTermText,
  type SplitContext,
} from "./saleMath";
import type { PaymentMethodOption, Product, SaleLine, SalePayment } from "./saleModel";
import { sharedCases } from "../testing/sharedCases";

function product(overrides: Partial<Product> = {}): Product {
  return {
    id: "p1",
    name: "Aceite",
    barcode: "770",
    reference: "DES-003",
    salePriceCop: 11900,
    taxRate: 19,
    priceLists: [],
    locationStock: { loc: 10 },
    ...overrides,
  };
}

function line(unitPriceCop: number, quantity = 1, discountPercent = 0, taxRate = 0): SaleLine {
  return {
    lineId: `l-${unitPriceCop}-${quantity}`,
    product: product({ taxRate }),
    quantity,
    unitPriceCop,
    discountPercent,
    priceListId: "a",
    priceListName: "A",
    ruleSourcePriceListId: "a",
  };
}

describe("computeSaleTotals", () => {
  it.each(sharedCases("sale_totals").cases)("$name", (c) => {
    const lines = c.lines.map((l) => line(l.unitPriceCop, l.quantity, l.discountPercent, l.taxRate));
    const t = computeSaleTotals(lines, c.documentType, c.invoiceDiscountPercent);
    expect(t.lines.map((l) => l.netCop)).toEqual(c.nets);
    expect(t.lines.map((l) => l.invoiceDiscountShareCop)).toEqual(c.shares);
    expect({ subtotal: t.subtotalCop, tax: t.taxCop, total: t.totalCop, discounts: t.totalDiscountCop }).toEqual({
      subtotal: c.subtotal,
      tax: c.tax,
      total: c.total,
      discounts: c.totalDiscount,
    });
    expect(t.subtotalCop + t.taxCop).toBe(t.totalCop);
  });

  it.each(sharedCases("sale_totals").cases.filter((c) => c.lines.length === 1 && c.invoiceDiscountPercent === 0))(
    "a cart row shows what the totals give: $name",
    (c) => {
      const [l] = c.lines;
      expect(lineAmount(l!.unitPriceCop, l!.quantity, l!.discountPercent)).toBe(c.nets[0]);
    },
  );
});

describe("typed amounts and quantities", () => {
  it.each([
    ["1.234,5", 1235],
    ["$ 12.500", 12500],
    ["12500", 12500],
    ["12.5", 13],
    ["", 0],
    ["  $4500 ", 4500],
    ["999.999.999.999", 999_999_999_999],
  ])("the price %s is %d pesos", (text, value) => {
    expect(parseUnitPrice(text)).toEqual({ ok: true, value });
  });

  it.each(["12,3.4", "-5", "abc", "1.23.4", "1000000000000", "1,2,3"])("the price %s is refused", (text) => {
    expect(parseUnitPrice(text).ok).toBe(false);
  });

  it.each(sharedCases("quantity_text").numbers)("the quantity $quantity is $milli thousandths", ({ quantity, milli }) => {
    expect(isValidQuantity(quantity)).toBe(milli !== null);
    if (milli !== null) expect(quantityMilli(quantity)).toBe(milli);
  });

  it("a quantity that is not a number is refused", () => {
    expect(isValidQuantity(Number.NaN)).toBe(false);
  });
});

describe("automatic price rules", () => {
  const { priceLists, products, rules, cases } = sharedCases("price_rules");
  const lists = priceLists.map((id) => ({ id }));
  const priced = (id: string) =>
    product({ id, priceLists: (products.find((p) => p.id === id)?.priceLists ?? []).map((priceListId) => ({ priceListId, priceCop: 1000 })) });
  it.each(cases)("$name", (c) => {
    expect(ruleFor(priced(c.productId), c.sourcePriceListId, c.quantity, rules, lists)?.targetPriceListId ?? c.sourcePriceListId).toBe(c.priceListId);
  });
});

describe("product search", () => {
  const products = [
    product({ id: "1", name: "Zanahoria", barcode: "111", reference: "V-1", locationStock: { loc: 5 } }),
    product({ id: "2", name: "Ábaco", barcode: "222", reference: "V-2", locationStock: { loc: 0 } }),
    product({ id: "3", name: "aguacate", barcode: "333", reference: "V-3", locationStock: { loc: 2 } }),
  ];
  it("puts products with units first, then by Spanish name", () => {
    expect(searchProducts(products, " v- ", "loc", []).map((p) => p.id)).toEqual(["3", "1", "2"]);
  });
  it("finds names as typed without accents or capitals, like the other searches", () => {
    expect(searchProducts(products, "ABACO", "loc", []).map((p) => p.id)).toEqual(["2"]);
    expect(searchProducts(products, "  zanahoria   111 ", "loc", []).map((p) => p.id)).toEqual(["1"]);
  });
  it("needs two characters and counts what the cart already holds", () => {
    expect(searchProducts(products, "v", "loc", [])).toEqual([]);
    const cart = [{ ...line(1, 2), product: products[2]! }];
    expect(searchProducts(products, "v-", "loc", cart).map((p) => p.id)).toEqual(["1", "2", "3"]);
  });
});

describe("split payments", () => {
  const methods: PaymentMethodOption[] = [
    { id: "cash", name: "Efectivo", isDefault: true, role: "cash" },
    { id: "transfer", name: "Transferencia", isDefault: false, role: "other" },
    { id: "note", name: "Nota crédito", isDefault: false, role: "credit_note" },
    { id: "advance", name: "Anticipo", isDefault: false, role: "advance" },
    { id: "credit", name: "Crédito propio", isDefault: false, role: "own_credit" },
  ];
  const roles = methodRoles(methods, "credit");
  const base: SplitContext = {
    total: 50000,
    roles,
    creditNotes: [{ id: "n1", number: "NC-1", balanceCop: 5000 }],
    advanceBalance: 20000,
    documentType: "remittance",
    consumidorFinal: false,
    creditBlocked: false,
    cashReceived: 30000,
  };
  const pay = (paymentMethodId: string, amountCop: number, reference?: string): SalePayment =>
    reference === undefined ? { paymentMethodId, amountCop } : { paymentMethodId, amountCop, reference };
  it.each<{ name: string; payments: SalePayment[]; ctx?: Partial<SplitContext>; valid: boolean }>([
    { name: "cash and transfer add up", payments: [pay("cash", 30000), pay("transfer", 20000)], valid: true },
    { name: "credit for consumidor final", payments: [pay("cash", 30000), pay("credit", 20000)], ctx: { consumidorFinal: true, creditBlocked: true }, valid: false },
    { name: "credit for an identified customer", payments: [pay("cash", 30000), pay("credit", 20000)], valid: true },
    { name: "short of the total", payments: [pay("cash", 30000), pay("transfer", 10000)], valid: false },
    { name: "cash received below the cash part", payments: [pay("cash", 30000), pay("transfer", 20000)], ctx: { cashReceived: 29999 }, valid: false },
    { name: "advance on an electronic invoice", payments: [pay("advance", 20000), pay("cash", 30000)], ctx: { documentType: "electronic" }, valid: false },
    { name: "advance while its balance loads", payments: [pay("advance", 20000), pay("cash", 30000)], ctx: { advanceBalance: null }, valid: false },
    { name: "advance beyond the balance", payments: [pay("advance", 25000), pay("cash", 25000)], ctx: { cashReceived: 25000 }, valid: false },
    { name: "advance within the balance", payments: [pay("advance", 20000), pay("cash", 30000)], valid: true },
    { name: "two advance payments", payments: [pay("advance", 10000), pay("advance", 10000), pay("cash", 30000)], valid: false },
    { name: "a credit note used whole", payments: [pay("note", 5000, "NC-1"), pay("cash", 45000)], ctx: { cashReceived: 45000 }, valid: true },
    { name: "a credit note with another amount", payments: [pay("note", 4000, "NC-1"), pay("cash", 46000)], ctx: { cashReceived: 46000 }, valid: false },
    { name: "a credit note used twice", payments: [pay("note", 5000, "NC-1"), pay("note", 5000, "NC-1"), pay("cash", 40000)], valid: false },
    { name: "a payment of zero", payments: [pay("cash", 50000), pay("transfer", 0)], ctx: { cashReceived: 50000 }, valid: false },
    { name: "no payments", payments: [], valid: false },
  ])("$name", ({ payments, ctx, valid }) => {
    expect(isSplitValid(payments, { ...base, ...ctx })).toBe(valid);
  });

  it("caps a payment by what remains, the advance balance and the note", () => {
    const payments = [pay("cash", 10000), pay("advance", 0), pay("note", 0, "NC-1")];
    expect(paymentMaximum(payments, 0, base)).toBe(50000);
    expect(paymentMaximum(payments, 1, base)).toBe(20000);
    expect(paymentMaximum(payments, 2, base)).toBe(5000);
  });

  it.each([
    { mode: "cash", received: 60000, credit: false, shown: { totalReceived: 60000, change: 10000 } },
    { mode: "other", received: 50000, credit: false, shown: { totalReceived: 50000, change: 0 } },
    { mode: "other", received: 50000, credit: true, shown: { totalReceived: 0, change: 0 } },
  ] as const)("$mode received $received shows $shown", ({ mode, received, credit, shown }) => {
    expect(shownFigures(mode, 50000, received, credit, { payments: [], roles, cashReceived: 0 })).toEqual(shown);
  });

  it("a split shows the change of its cash part and leaves credit out of what was received", () => {
    const payments = [pay("cash", 30000), pay("credit", 20000)];
    expect(shownFigures("split", 50000, 0, false, { payments, roles, cashReceived: 40000 })).toEqual({ totalReceived: 40000, change: 10000 });
  });

  it("takes consumidor final from the service's flag, never from the name", () => {
    expect(isConsumidorFinal({ isGenericConsumer: true })).toBe(true);
    expect(isConsumidorFinal({ isGenericConsumer: false })).toBe(false);
    expect(isConsumidorFinal(null)).toBe(false);
  });

  it("counts a split's parts by each method's role", () => {
    const twoCash = methodRoles([...methods, { id: "drawer", name: "Caja menor", isDefault: false, role: "cash" }], "credit");
    expect(splitParts([pay("cash", 10000), pay("drawer", 5000), pay("credit", 3000)], twoCash)).toEqual({ cash: 15000, credit: 3000, advance: 0, sum: 18000 });
    expect(methodRoles([{ id: "t", name: "Transferencia", isDefault: true, role: "other" }], "").defaultMethod).toBeUndefined();
  });
});

describe("credit terms", () => {
  const base = { termDays: 30, paymentPlan: "full", installmentCount: 1, chargeInterest: false, monthlyInterestRate: 0 };
  it.each([
    ["one payment", {}, "Vence en 30 días · un solo pago · sin interés"],
    ["installments by the plan", { paymentPlan: "installments", installmentCount: 3 }, "Vence en 30 días · 3 cuotas · sin interés"],
    ["a count left over from an earlier plan", { paymentPlan: "full", installmentCount: 4 }, "Vence en 30 días · un solo pago · sin interés"],
    ["interest charged", { chargeInterest: true, monthlyInterestRate: 1.5 }, "Vence en 30 días · un solo pago · 1.5% mensual"],
    ["interest charged at a zero rate", { chargeInterest: true, monthlyInterestRate: 0 }, "Vence en 30 días · un solo pago · 0% mensual"],
    ["a rate without the interest switch", { chargeInterest: false, monthlyInterestRate: 2 }, "Vence en 30 días · un solo pago · sin interés"],
  ])("%s", (_case, over, text) => {
    expect(creditTermText({ ...base, ...over })).toBe(text);
  });
});
