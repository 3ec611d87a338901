import { describe, expect, it } from "vitest";
import { pricingOf } from "./pricing";
import {
  MESSAGES,
  barcodeText,
  buildProductRequest,
  defaultProductForm,
  hasMessages,
  unitsText,
  validateProductForm,
  visibleMessages,
  type ProductFormState,
} from "./productForm";

const form = (change: Partial<ProductFormState> = {}): ProductFormState => ({
  ...defaultProductForm(),
  name: "Chorizo Santarrosano Mega",
  salePrice: "12500",
  costPrice: "8000",
  ...change,
});

describe("pricing", () => {
  it("with VAT 19 %, a sale of 11 900 with VAT against a cost of 5 000 without it earns 5 000 at 50 %", () => {
    const p = pricingOf({ salePriceCop: 11900, saleIncludesTax: true, costPriceCop: 5000, costIncludesTax: false, taxRate: 19 });
    expect(p.netSaleCop).toBeCloseTo(10000);
    expect(p.profitCop).toBeCloseTo(5000);
    expect(p.marginPercent).toBeCloseTo(50);
    expect(p.finalPriceCop).toBe(11900);
  });

  it("adds VAT to the final price of a sale typed without it", () => {
    expect(pricingOf({ salePriceCop: 10000, saleIncludesTax: false, costPriceCop: 0, costIncludesTax: true, taxRate: 5 }).finalPriceCop).toBe(10500);
  });

  it("with VAT 0 the net values are the typed ones", () => {
    const p = pricingOf({ salePriceCop: 4500, saleIncludesTax: true, costPriceCop: 3200, costIncludesTax: true, taxRate: 0 });
    expect([p.netSaleCop, p.netCostCop, p.profitCop]).toEqual([4500, 3200, 1300]);
  });

  it("has no margin without a sale price", () => {
    expect(pricingOf({ salePriceCop: 0, saleIncludesTax: true, costPriceCop: 100, costIncludesTax: true, taxRate: 5 }).marginPercent).toBe(0);
  });
});

describe("validation", () => {
  it("accepts the two required facts with the default cost and VAT flags", () => {
    expect(hasMessages(validateProductForm(form()))).toBe(false);
  });

  it.each<[string, Partial<ProductFormState>, keyof ReturnType<typeof validateProductForm>, string]>([
    ["a one-letter name", { name: " A " }, "name", MESSAGES.name],
    ["an empty sale price", { salePrice: "" }, "salePrice", MESSAGES.salePrice],
    ["a zero sale price", { salePrice: "0" }, "salePrice", MESSAGES.salePrice],
    ["a sale price with a decimal comma", { salePrice: "12,5" }, "salePrice", MESSAGES.wholePesos],
    ["a sale price with a decimal point", { salePrice: "12.5" }, "salePrice", MESSAGES.wholePesos],
    ["a 13-digit sale price", { salePrice: "1234567890123" }, "salePrice", MESSAGES.wholePesos],
    ["an empty cost", { costPrice: "" }, "costPrice", MESSAGES.costMissing],
    ["a cost with decimals", { costPrice: "800,50" }, "costPrice", MESSAGES.wholePesos],
    ["an empty reorder level", { lowStockThreshold: "" }, "lowStockThreshold", MESSAGES.lowStock],
    ["a barcode with letters", { barcode: "77A1" }, "barcode", MESSAGES.barcode],
  ])("refuses %s", (_case, change, field, message) => {
    const messages = validateProductForm(form(change));
    expect(messages[field]).toBe(message);
    expect(hasMessages(messages)).toBe(true);
  });

  it("reads 12.500 as a valid price and a zero cost as valid", () => {
    expect(hasMessages(validateProductForm(form({ salePrice: "12.500", costPrice: "0" })))).toBe(false);
  });

  it("checks each additional list row", () => {
    const messages = validateProductForm(
      form({
        priceLists: [
          { rowId: 1, priceListId: "", price: "900" },
          { rowId: 2, priceListId: "l-2", price: "" },
          { rowId: 3, priceListId: "l-2", price: "9,5" },
          { rowId: 4, priceListId: "l-3", price: "11.000" },
        ],
      }),
    );
    expect(messages.rows).toEqual({
      1: { list: MESSAGES.rowList },
      2: { list: MESSAGES.rowDuplicate, price: MESSAGES.rowPrice },
      3: { list: MESSAGES.rowDuplicate, price: MESSAGES.rowPrice },
    });
  });
});

describe("when messages show", () => {
  const blank = { ...defaultProductForm() };

  it("before a save attempt shows only unreadable prices and a bad barcode", () => {
    const typed = { ...blank, salePrice: "12,5", costPrice: "", barcode: "1a", lowStockThreshold: "" };
    const shown = visibleMessages(typed, validateProductForm(typed), false);
    expect(shown).toEqual({ salePrice: MESSAGES.wholePesos, barcode: MESSAGES.barcode, rows: {} });
  });

  it("before a save attempt keeps quiet about empty required fields", () => {
    expect(hasMessages(visibleMessages(blank, validateProductForm(blank), false))).toBe(false);
  });

  it("after a save attempt shows every message", () => {
    const messages = validateProductForm(blank);
    expect(visibleMessages(blank, messages, true)).toBe(messages);
    expect(messages.name).toBe(MESSAGES.name);
    expect(messages.salePrice).toBe(MESSAGES.salePrice);
    expect(messages.costPrice).toBe(MESSAGES.costMissing);
  });
});

describe("the create request", () => {
  it("sends whole pesos, the flags and the list rows in order, without empty optional fields", () => {
    const request = buildProductRequest(
      form({
        name: "  Chorizo  ",
        salePrice: "12.500",
        saleIncludesTax: false,
        reference: "   ",
        barcode: "",
        taxRate: 19,
        lowStockThreshold: "3",
        priceLists: [
          { rowId: 2, priceListId: "l-2", price: "11000" },
          { rowId: 5, priceListId: "l-3", price: "10.000" },
        ],
      }),
    );
    expect(request).toEqual({
      costPriceCop: 8000,
      costPriceIncludesTax: true,
      lowStockThreshold: 3,
      name: "Chorizo",
      priceLists: [
        { priceCop: 11000, priceListId: "l-2" },
        { priceCop: 10000, priceListId: "l-3" },
      ],
      salePriceCop: 12500,
      salePriceIncludesTax: false,
      taxRate: 19,
    });
  });

  it("sends the optional details and the initial stock when given", () => {
    const request = buildProductRequest(form({ reference: " CHZ-MEGA ", barcode: "7701234567890", groupId: "g-1", initialStock: "24" }));
    expect(request).toMatchObject({ reference: "CHZ-MEGA", barcode: "7701234567890", groupId: "g-1", initialStock: 24 });
    expect(buildProductRequest(form({ initialStock: "0" }))).not.toHaveProperty("initialStock");
  });
});

describe("typed codes", () => {
  it.each([
    ["77-01 23a", "770123"],
    ["", ""],
  ])("barcode %j keeps %j", (typed, kept) => {
    expect(barcodeText(typed)).toBe(kept);
  });

  it.each([
    ["12", "12"],
    ["1.000", "1000"],
    ["123456789", "1234567"],
  ])("units %j keep %j", (typed, kept) => {
    expect(unitsText(typed)).toBe(kept);
  });
});
