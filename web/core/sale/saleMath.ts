// The counter's arithmetic and rules, free of any screen: prices typed by the
// cashier, quantities, automatic price rules, totals in whole pesos, payment
// roles and the split-payment check. The service recomputes the same totals.
import type { PaymentRole } from "../api/counterRoles";
import { foldName } from "../format/names";
import type { Customer, CreditSettings, DocumentType, NamedOption, PaymentMethodOption, PriceRule, Product, SaleLine, SalePayment, CreditNote } from "./saleModel";

export const MAX_PRICE_COP = 999_999_999_999;
export const MAX_QUANTITY = 999_999.999;
export const MAX_SPLIT_PAYMENTS = 12;
const STOCK_TOLERANCE = 0.000000001;

// Nearest whole number with halves upward.
export function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

export type PriceParse = { ok: true; value: number } | { ok: false };

export function parseUnitPrice(input: string): PriceParse {
  const text = input.trim().replace(/^\$/, "").trim();
  if (text === "") return { ok: true, value: 0 };
  let numeric: number;
  if (/^(\d+|\d{1,3}(\.\d{3})+)(,\d+)?$/.test(text)) {
    const [whole, decimals = ""] = text.split(",");
    numeric = Number(`${(whole ?? "").replace(/\./g, "")}.${decimals || "0"}`);
  } else if (/^\d+\.\d+$/.test(text)) {
    numeric = Number(text);
  } else {
    return { ok: false };
  }
  const value = roundHalfUp(numeric);
  if (!Number.isFinite(value) || value < 0 || value > MAX_PRICE_COP) return { ok: false };
  return { ok: true, value };
}

export function quantityMilli(quantity: number): number {
  return Math.round(quantity * 1000);
}

export function isValidQuantity(quantity: number): boolean {
  if (!Number.isFinite(quantity) || quantity < 0.001 || quantity > MAX_QUANTITY) return false;
  return Math.abs(quantity * 1000 - Math.round(quantity * 1000)) < 1e-6;
}

export function clampDiscount(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.round(Math.min(100, Math.max(0, value)) * 100) / 100;
}

// What one line comes to before the invoice discount, as the draft and the cart
// row show it: the same step the totals below (and the service) take.
export function lineAmount(unitPriceCop: number, quantity: number, discountPercent: number): number {
  return lineFigures({ unitPriceCop, quantity, discountPercent }).net;
}

export function availableUnits(product: Product, locationId: string, lines: SaleLine[], exceptLineId?: string): number {
  const inCart = lines
    .filter((l) => l.product.id === product.id && l.lineId !== exceptLineId)
    .reduce((sum, l) => sum + l.quantity, 0);
  return Math.max(0, (product.locationStock[locationId] ?? 0) - inCart);
}

export function fitsStock(quantity: number, available: number): boolean {
  return quantity <= available + STOCK_TOLERANCE;
}

export function priceOn(product: Pick<Product, "priceLists">, priceListId: string): number | undefined {
  return product.priceLists.find((p) => p.priceListId === priceListId)?.priceCop;
}

export function priceOrSale(product: Product, priceListId: string): number {
  return priceOn(product, priceListId) ?? product.salePriceCop;
}

// The rule that moves a quantity of a product chosen from `sourcePriceListId`
// to another list: the applicable active rule with the highest minimum
// quantity not above the quantity. A rule applies only between two lists that
// the tenant has (`priceLists`) and in which the product has a price; any
// other rule is left out, so the chosen list and the typed price stand. This
// is the rule the service checks every sale's prices with; the screen only
// applies it to show the price.
export function ruleFor(
  product: Pick<Product, "id" | "priceLists">,
  sourcePriceListId: string,
  quantity: number,
  rules: PriceRule[],
  priceLists: readonly Pick<NamedOption, "id">[],
): PriceRule | null {
  const usable = (id: string) => priceLists.some((l) => l.id === id) && priceOn(product, id) !== undefined;
  if (!usable(sourcePriceListId)) return null;
  const wanted = quantityMilli(quantity);
  let best: PriceRule | null = null;
  let bestMilli = -1;
  for (const rule of rules) {
    if (!rule.active || rule.productId !== product.id || rule.sourcePriceListId !== sourcePriceListId) continue;
    if (!Number.isFinite(rule.minimumQuantity) || rule.minimumQuantity < 0) continue;
    const minimum = quantityMilli(rule.minimumQuantity);
    if (minimum > wanted || minimum <= bestMilli || !usable(rule.targetPriceListId)) continue;
    best = rule;
    bestMilli = minimum;
  }
  return best;
}

export function searchProducts(products: Product[], search: string, locationId: string, lines: SaleLine[]): Product[] {
  const query = foldName(search);
  if (query.length < 2) return [];
  const collator = new Intl.Collator("es", { sensitivity: "base" });
  return products
    .filter((p) => foldName(`${p.name} ${p.barcode} ${p.reference}`).includes(query))
    .map((p) => ({ p, available: availableUnits(p, locationId, lines) }))
    .sort((a, b) => Number(b.available > 0) - Number(a.available > 0) || collator.compare(a.p.name, b.p.name))
    .slice(0, 7)
    .map((e) => e.p);
}

export interface LineTotals {
  grossCop: number;
  lineDiscountCop: number;
  netCop: number;
  invoiceDiscountShareCop: number;
  totalCop: number;
  taxRate: number;
  subtotalCop: number;
  taxCop: number;
}

export interface SaleTotals {
  lines: LineTotals[];
  grossTotalCop: number;
  lineDiscountCop: number;
  invoiceDiscountCop: number;
  subtotalCop: number;
  taxCop: number;
  totalCop: number;
  totalDiscountCop: number;
}

type TotalsLine = Pick<SaleLine, "unitPriceCop" | "quantity" | "discountPercent"> & { product: Pick<Product, "taxRate"> };

// One line's gross (rounded to whole pesos), its discount taken from that
// gross, and what remains.
function lineFigures(l: Pick<SaleLine, "unitPriceCop" | "quantity" | "discountPercent">) {
  const gross = roundHalfUp((l.unitPriceCop * quantityMilli(l.quantity)) / 1000);
  const discount = roundHalfUp((gross * Math.round(l.discountPercent * 100)) / 10000);
  return { gross, discount, net: gross - discount };
}

// A preview: the service computes the same totals (sale_totals.cpp) when it
// records the sale, and its figures are the ones kept. The cases both sides
// must agree on are in testdata/cases/sale_totals.json.
export function computeSaleTotals(lines: TotalsLine[], documentType: DocumentType, invoiceDiscountPercent: number): SaleTotals {
  const partial = lines.map(lineFigures);
  const netSum = partial.reduce((s, l) => s + l.net, 0);
  const invoiceDiscountCop = roundHalfUp((netSum * Math.round(invoiceDiscountPercent * 100)) / 10000);
  const divisor = netSum === 0 ? 1 : netSum;
  let remaining = invoiceDiscountCop;
  const out: LineTotals[] = partial.map((l, i) => {
    const share = i === partial.length - 1 ? remaining : Math.min(remaining, roundHalfUp((invoiceDiscountCop * l.net) / divisor));
    remaining -= share;
    const total = l.net - share;
    const taxRate = documentType === "electronic" ? (lines[i]?.product.taxRate ?? 0) : 0;
    const subtotal = roundHalfUp((total * 100) / (100 + taxRate));
    return {
      grossCop: l.gross,
      lineDiscountCop: l.discount,
      netCop: l.net,
      invoiceDiscountShareCop: share,
      totalCop: total,
      taxRate,
      subtotalCop: subtotal,
      taxCop: total - subtotal,
    };
  });
  const sum = (key: keyof LineTotals) => out.reduce((s, l) => s + l[key], 0);
  const lineDiscountCop = sum("lineDiscountCop");
  return {
    lines: out,
    grossTotalCop: sum("grossCop"),
    lineDiscountCop,
    invoiceDiscountCop,
    subtotalCop: sum("subtotalCop"),
    taxCop: sum("taxCop"),
    totalCop: sum("totalCop"),
    totalDiscountCop: lineDiscountCop + invoiceDiscountCop,
  };
}

// The service says which customer is the generic one.
export function isConsumidorFinal(customer: Pick<Customer, "isGenericConsumer"> | null | undefined): boolean {
  return customer?.isGenericConsumer === true;
}

export interface MethodRoles {
  // The method the "cash" mode pays with: the default one when it is cash.
  defaultMethod: PaymentMethodOption | undefined;
  creditNoteMethod: PaymentMethodOption | undefined;
  advanceMethod: PaymentMethodOption | undefined;
  creditMethodId: string;
  roleOf: (paymentMethodId: string) => PaymentRole | undefined;
}

// Every role comes from the service (the method's `role`); nothing is read from names.
export function methodRoles(methods: PaymentMethodOption[], creditMethodId: string): MethodRoles {
  const cash = methods.filter((m) => m.role === "cash");
  return {
    defaultMethod: cash.find((m) => m.isDefault) ?? cash[0],
    creditNoteMethod: methods.find((m) => m.role === "credit_note"),
    advanceMethod: methods.find((m) => m.role === "advance"),
    creditMethodId,
    roleOf: (id) => methods.find((m) => m.id === id)?.role,
  };
}

export interface SplitContext {
  total: number;
  roles: MethodRoles;
  creditNotes: CreditNote[];
  // null while the balance is still being read.
  advanceBalance: number | null;
  documentType: DocumentType;
  consumidorFinal: boolean;
  creditBlocked: boolean;
  cashReceived: number;
}

const isWhole = (n: number) => Number.isInteger(n);

// The parts of a split by the role of each payment's method, as the service
// books them: cash enters the drawer, own credit opens a receivable.
export function splitParts(payments: SalePayment[], roles: MethodRoles) {
  const part = (role: PaymentRole) =>
    payments.filter((p) => roles.roleOf(p.paymentMethodId) === role).reduce((s, p) => s + p.amountCop, 0);
  return {
    cash: part("cash"),
    credit: part("own_credit"),
    advance: part("advance"),
    sum: payments.reduce((s, p) => s + p.amountCop, 0),
  };
}

export function isSplitValid(payments: SalePayment[], c: SplitContext): boolean {
  if (payments.length === 0) return false;
  const { roles } = c;
  const noteId = roles.creditNoteMethod?.id;
  const notes = payments.filter((p) => noteId && p.paymentMethodId === noteId).map((p) => p.reference ?? "");
  if (new Set(notes).size !== notes.length) return false;
  const advances = payments.filter((p) => roles.advanceMethod && p.paymentMethodId === roles.advanceMethod.id);
  if (advances.length > 1) return false;
  const parts = splitParts(payments, roles);
  if (parts.advance > 0) {
    if (c.advanceBalance === null || parts.advance > c.advanceBalance) return false;
    if (c.documentType === "electronic" || c.consumidorFinal) return false;
  }
  for (const p of payments) {
    if (!p.paymentMethodId || !isWhole(p.amountCop) || p.amountCop <= 0) return false;
    if (noteId && p.paymentMethodId === noteId) {
      const match = c.creditNotes.find((n) => n.number === p.reference && n.balanceCop === p.amountCop);
      if (!match) return false;
    }
  }
  if (parts.sum !== c.total) return false;
  if (!isWhole(c.cashReceived) || c.cashReceived < parts.cash) return false;
  if (c.creditBlocked && parts.credit > 0) return false;
  return true;
}

// The largest amount one payment of a split may take.
export function paymentMaximum(
  payments: SalePayment[],
  index: number,
  c: Pick<SplitContext, "total" | "roles" | "creditNotes" | "advanceBalance">,
): number {
  const others = payments.reduce((s, p, i) => (i === index ? s : s + p.amountCop), 0);
  let max = Math.max(0, c.total - others);
  const p = payments[index];
  if (!p) return max;
  if (c.roles.advanceMethod && p.paymentMethodId === c.roles.advanceMethod.id) max = Math.min(max, c.advanceBalance ?? 0);
  if (c.roles.creditNoteMethod && p.paymentMethodId === c.roles.creditNoteMethod.id) {
    const note = c.creditNotes.find((n) => n.number === p.reference);
    if (note) max = Math.min(max, note.balanceCop);
  }
  return max;
}

export type PaymentMode = "cash" | "other" | "split";

export interface ShownFigures {
  totalReceived: number;
  change: number;
}

export function shownFigures(
  mode: PaymentMode,
  total: number,
  received: number,
  creditSale: boolean,
  split: { payments: SalePayment[]; roles: MethodRoles; cashReceived: number },
): ShownFigures {
  if (mode === "split") {
    const parts = splitParts(split.payments, split.roles);
    const change = parts.cash > 0 ? Math.max(0, split.cashReceived - parts.cash) : 0;
    return { totalReceived: parts.sum - parts.credit + change, change };
  }
  if (creditSale) return { totalReceived: 0, change: 0 };
  if (mode === "cash") return { totalReceived: received, change: Math.max(0, received - total) };
  return { totalReceived: received, change: 0 };
}

/** The terms a credit sale gets, as the dialog states them: the plan decides the installments, the interest switch the rate. */
export function creditTermText(settings: Pick<CreditSettings, "termDays" | "paymentPlan" | "installmentCount" | "chargeInterest" | "monthlyInterestRate">): string {
  const plan = settings.paymentPlan === "installments" ? `${settings.installmentCount} cuotas` : "un solo pago";
  const interest = settings.chargeInterest ? ` · ${settings.monthlyInterestRate}% mensual` : " · sin interés";
  return `Vence en ${settings.termDays} días · ${plan}${interest}`;
}
