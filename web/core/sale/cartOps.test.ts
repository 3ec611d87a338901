import { describe, expect, it } from "vitest";
import { addToCart, editQuantity, placeProduct, type Addition, type CartContext, type Draft, type PlacedLine } from "./cartOps";
import type { Product, SaleLine } from "./saleModel";

const product: Product = {
  id: "p1",
  name: "Gaseosa cola 1,5 L",
  barcode: "770",
  reference: "BEB-001",
  salePriceCop: 5900,
  taxRate: 19,
  priceLists: [
    { priceListId: "a", priceCop: 5900 },
    { priceListId: "b", priceCop: 5400 },
  ],
  locationStock: { loc: 10 },
};

function context(overrides: Partial<CartContext> = {}): CartContext {
  return {
    locationId: "loc",
    locationName: "Bodega principal",
    priceLists: [
      { id: "a", name: "Precio público", isDefault: true },
      { id: "b", name: "Mayorista", isDefault: false },
    ],
    rules: [{ productId: "p1", active: true, sourcePriceListId: "a", targetPriceListId: "b", minimumQuantity: 3 }],
    repeatedProductLineBehavior: "merge",
    ...overrides,
  };
}

const draft = (overrides: Partial<Draft> = {}): Draft => ({
  product,
  sourcePriceListId: "a",
  quantity: 1,
  unitPriceCop: 5900,
  priceInvalid: false,
  discountPercent: null,
  ...overrides,
});

function add(lines: SaleLine[], d: Draft, ctx = context()): SaleLine[] {
  const result = addToCart(lines, d, ctx);
  if (!result.ok) throw new Error(result.error);
  return result.lines;
}

describe("adding to the cart", () => {
  it("merges into the same line and lets the rule switch its list on the merged quantity", () => {
    const one = add([], draft());
    expect(one[0]).toMatchObject({ quantity: 1, priceListId: "a", unitPriceCop: 5900 });
    const three = add(one, draft({ quantity: 2 }));
    expect(three).toHaveLength(1);
    expect(three[0]).toMatchObject({ quantity: 3, priceListId: "b", priceListName: "Mayorista", unitPriceCop: 5400 });
  });

  it("with separate lines adds a new line every time and never complains about lists", () => {
    const ctx = context({ repeatedProductLineBehavior: "separate" });
    const lines = add(add([], draft(), ctx), draft({ sourcePriceListId: "b", unitPriceCop: 5400 }), ctx);
    expect(lines).toHaveLength(2);
  });

  it.each([
    { name: "the product with another list", lines: () => add([], draft({ sourcePriceListId: "b" })), d: draft(), error: "Gaseosa cola 1,5 L ya está en la factura con la lista Mayorista. Quita esa línea antes de agregarlo con otra lista." },
    { name: "more than the stock", lines: () => [], d: draft({ quantity: 11 }), error: "Escribe una cantidad positiva con hasta 3 decimales, sin superar las existencias disponibles." },
    { name: "four decimals", lines: () => [], d: draft({ quantity: 1.2345 }), error: "Escribe una cantidad positiva con hasta 3 decimales, sin superar las existencias disponibles." },
    { name: "a refused price", lines: () => [], d: draft({ priceInvalid: true }), error: "Revisa el valor unitario: debe ser un importe válido y no negativo." },
  ])("refuses $name", ({ lines, d, error }) => {
    expect(addToCart(lines(), d, context())).toEqual({ ok: false, error });
  });

  it("editing a quantity re-runs the rule and keeps other lines' units out of the stock", () => {
    const ctx = context({ repeatedProductLineBehavior: "separate" });
    const lines = add(add([], draft({ quantity: 4 }), ctx), draft(), ctx);
    const edited = editQuantity(lines, lines[1]!.lineId, 3, ctx);
    expect(edited.ok && edited.lines[1]).toMatchObject({ quantity: 3, priceListId: "b", unitPriceCop: 5400 });
    expect(editQuantity(lines, lines[1]!.lineId, 7, ctx)).toEqual({
      ok: false,
      error: "La cantidad no se cambió: usa hasta 3 decimales y no superes las existencias disponibles.",
    });
  });
});

// The placement both the sale screen and the remittance correction editor use.
describe("placing a product in a document", () => {
  const one: PlacedLine = { productId: "p1", ruleSourcePriceListId: "a", quantity: 1, discountPercent: 5 };
  const historic: PlacedLine = { ...one, ruleSourcePriceListId: "" };
  const adding = (over: Partial<Addition> = {}): Addition => ({ product, sourcePriceListId: "a", quantity: 2, unitPriceCop: 5800, discountPercent: null, ...over });
  it.each([
    { name: "merges and the rule runs on the merged quantity", lines: [one], add: adding(), behavior: "merge", placed: { kind: "merge", index: 0, quantity: 3, priceListId: "b", unitPriceCop: 5400, discountPercent: 5 } },
    { name: "a merge takes a discount typed with the addition", lines: [one], add: adding({ quantity: 1, discountPercent: 120 }), behavior: "merge", placed: { kind: "merge", quantity: 2, priceListId: "a", unitPriceCop: 5800, discountPercent: 100 } },
    { name: "any other value than separate merges", lines: [one], add: adding(), behavior: "", placed: { kind: "merge", quantity: 3 } },
    { name: "the product from another list is a conflict", lines: [one], add: adding({ sourcePriceListId: "b" }), behavior: "merge", placed: { kind: "conflict", index: 0 } },
    { name: "a line at a historic price is a conflict", lines: [historic], add: adding(), behavior: "merge", placed: { kind: "conflict", index: 0 } },
    { name: "separate lines: the rule sees only the new line's units", lines: [one], add: adding(), behavior: "separate", placed: { kind: "new", quantity: 2, priceListId: "a", unitPriceCop: 5800, discountPercent: 0 } },
    { name: "separate lines from another list never conflict", lines: [historic], add: adding({ quantity: 3 }), behavior: "separate", placed: { kind: "new", quantity: 3, priceListId: "b", unitPriceCop: 5400 } },
  ])("$name", ({ lines, add, behavior, placed }) => {
    expect(placeProduct(lines, add, context({ repeatedProductLineBehavior: behavior }))).toMatchObject(placed);
  });

  // The product has no price in "Distribuidor": the rule toward it is left
  // out, and the lower rule (or none) decides; the sale price never stands in.
  const unpriced = context({
    priceLists: [...context().priceLists, { id: "c", name: "Distribuidor", isDefault: false }],
    rules: [...context().rules, { productId: "p1", active: true, sourcePriceListId: "a", targetPriceListId: "c", minimumQuantity: 1 }, { productId: "p1", active: true, sourcePriceListId: "a", targetPriceListId: "c", minimumQuantity: 5 }],
  });
  it.each([
    { name: "below the applicable rule the typed price is kept", add: adding(), placed: { kind: "new", quantity: 2, priceListId: "a", unitPriceCop: 5800, rule: null } },
    { name: "past it the applicable rule wins", add: adding({ quantity: 6 }), placed: { kind: "new", quantity: 6, priceListId: "b", unitPriceCop: 5400, rule: { targetPriceListId: "b", minimumQuantity: 3 } } },
  ])("a rule toward a list without the product's price: $name", ({ add, placed }) => {
    expect(placeProduct([], add, unpriced)).toMatchObject(placed);
  });
});
