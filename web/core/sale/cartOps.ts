// Adding to and editing the cart, with the stock, price-list and rule checks
// of the counter. Pure: the page keeps the result or shows the error.
import { newUuid } from "../ids";
import { availableUnits, clampDiscount, fitsStock, isValidQuantity, priceOrSale, ruleFor } from "./saleMath";
import type { NamedOption, PriceRule, Product, SaleLine } from "./saleModel";

export const QUANTITY_ERROR = "Escribe una cantidad positiva con hasta 3 decimales, sin superar las existencias disponibles.";
export const PRICE_ERROR = "Revisa el valor unitario: debe ser un importe válido y no negativo.";
export const EDIT_QUANTITY_ERROR = "La cantidad no se cambió: usa hasta 3 decimales y no superes las existencias disponibles.";

export interface CartContext {
  locationId: string;
  locationName: string;
  priceLists: NamedOption[];
  rules: PriceRule[];
  repeatedProductLineBehavior: string;
}

export interface Draft {
  product: Product;
  sourcePriceListId: string;
  quantity: number;
  unitPriceCop: number;
  priceInvalid: boolean;
  discountPercent: number | null;
}

export type CartResult = { ok: true; lines: SaleLine[] } | { ok: false; error: string };

function listName(priceLists: NamedOption[], id: string): string {
  return priceLists.find((l) => l.id === id)?.name ?? "";
}

// The list and price a quantity gets from the source list the cashier chose.
export function effectivePrice(product: Product, sourceListId: string, quantity: number, ctx: Pick<CartContext, "rules" | "priceLists">) {
  const rule = ruleFor(product, sourceListId, quantity, ctx.rules, ctx.priceLists);
  const priceListId = rule ? rule.targetPriceListId : sourceListId;
  return { rule, priceListId, priceCop: priceOrSale(product, priceListId) };
}

// What the placement needs of a line already in the document.
export interface PlacedLine {
  productId: string;
  ruleSourcePriceListId: string; // "" for a historic price
  quantity: number;
  discountPercent: number;
}

export interface Addition {
  product: Product;
  sourcePriceListId: string;
  quantity: number;
  unitPriceCop: number; // the typed price, kept when no rule applies
  discountPercent: number | null; // null: a merged line keeps its own
}

type Priced = { quantity: number; priceListId: string; unitPriceCop: number; discountPercent: number; rule: PriceRule | null };
export type Placement = ({ kind: "merge"; index: number } & Priced) | ({ kind: "new" } & Priced) | { kind: "conflict"; index: number };

// Where a product added to a document goes and at what list and price. With
// "merge" (any value but "separate") a line of the same product and source
// list takes the units, and the rules run on the merged quantity; the same
// product from another source list (or at a historic price) is a conflict the
// caller words. With "separate" every addition is a new line. The sale screen
// and the remittance correction editor both place lines here, as a preview:
// the service is the authority and checks the prices of every sale it records
// against the same lists and rules (ruleFor), unless the user may change prices.
export function placeProduct(lines: PlacedLine[], add: Addition, ctx: Pick<CartContext, "rules" | "priceLists" | "repeatedProductLineBehavior">): Placement {
  const priced = (quantity: number, discountPercent: number): Priced => {
    const { rule, priceListId, priceCop } = effectivePrice(add.product, add.sourcePriceListId, quantity, ctx);
    return { quantity, priceListId, unitPriceCop: rule ? priceCop : add.unitPriceCop, discountPercent, rule };
  };
  if (ctx.repeatedProductLineBehavior !== "separate") {
    const index = lines.findIndex((l) => l.productId === add.product.id && l.ruleSourcePriceListId === add.sourcePriceListId);
    const same = lines[index];
    if (same) {
      const quantity = Math.round((same.quantity + add.quantity) * 1000) / 1000;
      return { kind: "merge", index, ...priced(quantity, add.discountPercent !== null ? clampDiscount(add.discountPercent) : same.discountPercent) };
    }
    const other = lines.findIndex((l) => l.productId === add.product.id);
    if (other >= 0) return { kind: "conflict", index: other };
  }
  return { kind: "new", ...priced(add.quantity, clampDiscount(add.discountPercent ?? 0)) };
}

export function addToCart(lines: SaleLine[], draft: Draft, ctx: CartContext): CartResult {
  const { product } = draft;
  const available = availableUnits(product, ctx.locationId, lines);
  if (!isValidQuantity(draft.quantity) || !fitsStock(draft.quantity, available)) return { ok: false, error: QUANTITY_ERROR };
  if (!Number.isInteger(draft.unitPriceCop) || draft.unitPriceCop < 0 || draft.priceInvalid) return { ok: false, error: PRICE_ERROR };
  if (available <= 0) {
    return { ok: false, error: `${product.name} no tiene más unidades disponibles para esta venta en ${ctx.locationName || "esta bodega"}.` };
  }
  const placed = placeProduct(
    lines.map((l) => ({ productId: l.product.id, ruleSourcePriceListId: l.ruleSourcePriceListId, quantity: l.quantity, discountPercent: l.discountPercent })),
    draft,
    ctx,
  );
  if (placed.kind === "conflict") {
    const other = lines[placed.index]!;
    return {
      ok: false,
      error: `${product.name} ya está en la factura con la lista ${listName(ctx.priceLists, other.ruleSourcePriceListId)}. Quita esa línea antes de agregarlo con otra lista.`,
    };
  }
  const priced = {
    quantity: placed.quantity,
    unitPriceCop: placed.unitPriceCop,
    discountPercent: placed.discountPercent,
    priceListId: placed.priceListId,
    priceListName: listName(ctx.priceLists, placed.priceListId),
  };
  if (placed.kind === "merge") {
    const target = lines[placed.index]!;
    return { ok: true, lines: lines.map((l) => (l.lineId === target.lineId ? { ...l, ...priced } : l)) };
  }
  return { ok: true, lines: [...lines, { lineId: newUuid(), product, ...priced, ruleSourcePriceListId: draft.sourcePriceListId }] };
}

export function editQuantity(lines: SaleLine[], lineId: string, quantity: number, ctx: CartContext): CartResult {
  const line = lines.find((l) => l.lineId === lineId);
  if (!line) return { ok: true, lines };
  const available = availableUnits(line.product, ctx.locationId, lines, lineId);
  if (!isValidQuantity(quantity) || !fitsStock(quantity, available)) return { ok: false, error: EDIT_QUANTITY_ERROR };
  const { priceListId, priceCop } = effectivePrice(line.product, line.ruleSourcePriceListId, quantity, ctx);
  const changedList = priceListId !== line.priceListId;
  const edited: SaleLine = {
    ...line,
    quantity,
    priceListId,
    priceListName: listName(ctx.priceLists, priceListId),
    unitPriceCop: changedList ? priceCop : line.unitPriceCop,
  };
  return { ok: true, lines: lines.map((l) => (l.lineId === lineId ? edited : l)) };
}

export function editDiscount(lines: SaleLine[], lineId: string, discount: number): SaleLine[] {
  return lines.map((l) => (l.lineId === lineId ? { ...l, discountPercent: clampDiscount(discount) } : l));
}
