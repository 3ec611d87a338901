// The worked cases of rules that the service and this interface both compute
// live once, in testdata/cases/<rule>.json at the top of the repository, and
// the service's tests read the same files: a case changed there is checked on
// both sides. The types below say what each file holds.

export interface SaleTotalsCase {
  name: string;
  documentType: "remittance" | "electronic";
  invoiceDiscountPercent: number;
  lines: Array<{ unitPriceCop: number; quantity: number; discountPercent: number; taxRate: number }>;
  nets: number[];
  shares: number[];
  subtotal: number;
  tax: number;
  total: number;
  totalDiscount: number;
}

export interface PriceRuleCases {
  priceLists: string[];
  products: Array<{ id: string; priceLists: string[] }>;
  rules: Array<{ productId: string; active: boolean; sourcePriceListId: string; targetPriceListId: string; minimumQuantity: number }>;
  cases: Array<{ name: string; productId: string; sourcePriceListId: string; quantity: number; priceListId: string }>;
}

export interface ExpectedCashCase {
  name: string;
  openingCountedCop: number;
  cashSalesCop: number;
  collectionsCashCop: number;
  otherIncomeCop: number;
  cashExpensesCop: number;
  safeguardedCashCop: number;
  expectedCop: number;
}

export interface PurchaseFigureCases {
  lines: Array<{ quantity: number; unitCostCop: number; taxRate: number | null; subtotalCop: number; taxCop: number; totalCop: number }>;
  withholdings: Array<{ baseCop: number; percentage: number; valueCop: number }>;
}

export interface ResolutionFieldsCase {
  name: string;
  text: string;
  fileName: string;
  fields: {
    authorizationNumber: string | null;
    prefix: string | null;
    rangeFrom: number | null;
    rangeTo: number | null;
    validFrom: string | null;
    validUntil: string | null;
  } | null;
}

export interface SetupUsersCase {
  name: string;
  users: Array<{ displayName: string; username: string; email: string; password: string; role: "direction" | "operator" }>;
  valid: boolean;
}

interface CaseFiles {
  sale_totals: { cases: SaleTotalsCase[] };
  price_rules: PriceRuleCases;
  expected_cash: { cases: ExpectedCashCase[] };
  purchase_figures: PurchaseFigureCases;
  money_text: { shown: Array<{ amountCop: number; text: string }> };
  quantity_text: { numbers: Array<{ quantity: number; milli: number | null }> };
  resolution_fields: { cases: ResolutionFieldsCase[] };
  setup_users: { cases: SetupUsersCase[] };
}

const files = import.meta.glob("../../../testdata/cases/*.json", { eager: true, import: "default" });

export function sharedCases<K extends keyof CaseFiles>(rule: K): CaseFiles[K] {
  const file = files[`../../../testdata/cases/${rule}.json`];
  if (!file) throw new Error(`missing case file testdata/cases/${rule}.json`);
  return file as CaseFiles[K];
}
