import { invalidateInventoryBootstrap } from "../bootstrapMemo";
import type { PaymentRole } from "../counterRoles";
import { financialIntentFor } from "../financialIntent";
import { apiRequest, jsonInit, withQuery } from "../request";
import { broadcastTenantDataChange } from "../tenantDataChange";

export type PurchasePaymentType = "cash" | "transfer" | "other" | "credit";
export type WithholdingConcept = "retefuente" | "reteiva" | "reteica" | "other";
export type RemittanceStatus = "unknown" | "unremitted" | "remitted";
export type PurchaseStatus = "validated" | "partially_returned" | "returned";

export interface PurchasingSupplier {
  id: string;
  name: string;
  identificationNumber: string;
  defaultCreditDays: number | null;
}

export interface PurchasePaymentRecord {
  paymentType: string;
  paymentMethodName: string | null;
  amountCop: number;
}

export interface PurchasingProduct {
  id: string;
  name: string;
  reference: string;
  barcode: string;
  costPriceCop: number;
  /** The product's VAT rate (0, 5 or 19); absent from an older service. */
  taxRate?: number;
}

export interface PurchasingPaymentMethod {
  id: string;
  name: string;
  isDefault: boolean;
  /** How a supplier is paid with it, as the service decides from the method. */
  kind: "cash" | "transfer" | "other";
  /** What the method is to the counter (absent from an older service). */
  role?: PaymentRole;
}

export interface PurchaseLine {
  id: string;
  productId: string;
  productName: string;
  productReference: string;
  barcode: string;
  quantity: number;
  returnedQuantity: number;
  taxRate: number;
  unitCostBeforeTaxCop: number;
  subtotalCop: number;
  taxCop: number;
  totalCop: number;
}

export interface PurchaseWithholding {
  id: string;
  concept: WithholdingConcept;
  customName: string | null;
  percentage: number;
  valueCop: number;
  remittanceStatus?: RemittanceStatus;
  remittanceReference?: string | null;
  remittanceRecordedAt?: string | null;
}

export interface Purchase {
  id: string;
  number: string;
  createdAt: string;
  supplierId: string;
  supplierName: string;
  supplierInvoiceNumber: string;
  locationName: string;
  invoiceDate: string;
  deliveredAt: string;
  paymentType: PurchasePaymentType;
  paymentMethodName: string | null;
  dueAt: string | null;
  /** Each part of the payment, in the order it was captured. */
  payments?: readonly PurchasePaymentRecord[];
  lineCount: number;
  lines: PurchaseLine[];
  withholdings: PurchaseWithholding[];
  subtotalCop: number;
  taxCop: number;
  grossTotalCop: number;
  totalWithholdingCop: number;
  netPayableCop: number;
  // The part left owing to the supplier (the service adds it; 0 when paid).
  payableCop?: number;
  notes: string | null;
  status: PurchaseStatus;
}

export interface PurchasingBootstrap {
  suppliers: PurchasingSupplier[];
  locations: { id: string; name: string }[];
  products: PurchasingProduct[];
  paymentMethods: PurchasingPaymentMethod[];
  recentPurchases: Purchase[];
}

export interface PurchasePaymentInput {
  amountCop: number;
  paymentType: PurchasePaymentType;
  paymentMethodId?: string;
  creditDays?: number;
}

export interface PurchaseWithholdingInput {
  concept: WithholdingConcept;
  customName: string;
  percentage: number;
  baseCop: number;
}

export interface PurchaseInput {
  supplierId: string;
  supplierInvoiceNumber: string;
  invoiceDate: string;
  deliveredAt: string;
  paymentDate: string;
  locationId: string;
  lines: { productId: string; quantity: number; taxApplies: boolean; taxRate: number; unitCostBeforeTaxCop: number }[];
  paymentMethodId?: string;
  paymentType: PurchasePaymentType;
  payments?: PurchasePaymentInput[];
  creditDays: number;
  withholdings: PurchaseWithholdingInput[];
  notes?: string;
  idempotencyKey: string;
  [field: string]: unknown;
}

export interface SupplierInput {
  personType: "legal" | "natural";
  identificationType: "nit" | "cedula_ciudadania" | "cedula_extranjeria" | "pasaporte" | "otro";
  name: string;
  identificationNumber: string;
  verificationDigit: string;
  address: string;
  city: string;
  department: string;
  country: string;
  email: string;
  phone: string;
  defaultCreditDays: number;
  economicActivityCode: string;
  contactName: string;
  vatResponsible: boolean;
  invoicesRequired: boolean;
  taxResponsibilities: string;
  notes: string;
}

export interface PurchaseFilters {
  from?: string;
  to?: string;
  supplierId?: string;
}

export function getPurchasingBootstrap(tenantId: string): Promise<PurchasingBootstrap> {
  return apiRequest<PurchasingBootstrap>("/v1/purchasing/bootstrap", tenantId);
}

export async function createSupplier(tenantId: string, input: SupplierInput): Promise<{ supplier: PurchasingSupplier }> {
  const answer = await apiRequest<{ supplier: PurchasingSupplier }>("/v1/suppliers", tenantId, jsonInit("POST", input));
  broadcastTenantDataChange(tenantId, ["purchases"]);
  return answer;
}

// The page's key is only the preferred id: a capture that was sent before
// with the same content keeps the id stored for it, so a purchase whose answer
// was lost is recognised by the service instead of being received twice.
export async function createPurchase(tenantId: string, input: PurchaseInput): Promise<{ purchase: Purchase }> {
  const { idempotencyKey, ...rest } = input;
  const intent = await financialIntentFor("purchase", tenantId, rest, idempotencyKey || undefined);
  const answer = await apiRequest<{ purchase: Purchase }>(
    "/v1/purchases",
    tenantId,
    jsonInit("POST", { ...rest, idempotencyKey: intent.id }),
  );
  intent.acknowledge();
  invalidateInventoryBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["purchases", "inventory", "products"]);
  return answer;
}

export function listPurchases(tenantId: string, filters: PurchaseFilters = {}): Promise<{ purchases: Purchase[] }> {
  return apiRequest<{ purchases: Purchase[] }>(
    withQuery("/v1/purchases", { limit: 5000, from: filters.from, supplierId: filters.supplierId, to: filters.to }),
    tenantId,
  );
}

export async function recordWithholdingRemittance(
  tenantId: string,
  withholdingId: string,
  input: { status: Exclude<RemittanceStatus, "unknown">; reference: string },
): Promise<{ withholding: PurchaseWithholding }> {
  const answer = await apiRequest<{ withholding: PurchaseWithholding }>(
    `/v1/purchase-withholdings/${encodeURIComponent(withholdingId)}/remittance`,
    tenantId,
    jsonInit("POST", input),
  );
  broadcastTenantDataChange(tenantId, ["purchases"]);
  return answer;
}
