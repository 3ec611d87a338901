import { text, whole } from "../api/jsonFields";
// The customer as the counter pages read it, and the small rules about names
// and documents that the sale screen and the advances page share.
export interface Customer {
  id: string;
  name: string;
  documentNumber: string;
  phone: string;
  email: string;
  address: string;
  city: string;
  country: string;
  outstandingBalanceCop: number;
  purchaseCount: number;
  totalPurchasesCop: number;
  lastPurchaseAt: string | null;
  // The generic walk-in customer ("Consumidor final"), as the service says:
  // no credit, no advances.
  isGenericConsumer: boolean;
  // Set on profiles imported from before the system (launch tenant only).
  legacyProfileId?: string;
}

/** What a person types of a customer: its name, document and contact. */
export type CustomerContact = Pick<Customer, "name" | "documentNumber" | "phone" | "email" | "address" | "city" | "country">;

export const GENERIC_DOCUMENT = "222222222222";
const PLACEHOLDER_PREFIX = "SIN-ID-CLI-";
export const NO_DOCUMENT_TEXT = "Sin identificación";

export function customerFrom(value: unknown): Customer | null {
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  const id = text(v.id);
  if (!id) return null;
  const customer: Customer = {
    id,
    name: text(v.name),
    documentNumber: text(v.documentNumber),
    phone: text(v.phone),
    email: text(v.email),
    address: text(v.address),
    city: text(v.city),
    country: text(v.country),
    outstandingBalanceCop: whole(v.outstandingBalanceCop),
    purchaseCount: whole(v.purchaseCount),
    totalPurchasesCop: whole(v.totalPurchasesCop),
    lastPurchaseAt: typeof v.lastPurchaseAt === "string" && v.lastPurchaseAt ? v.lastPurchaseAt : null,
    isGenericConsumer: v.isGenericConsumer === true,
  };
  if (typeof v.legacyProfileId === "string" && v.legacyProfileId) customer.legacyProfileId = v.legacyProfileId;
  return customer;
}

export function customersFrom(value: unknown): Customer[] {
  if (!Array.isArray(value)) return [];
  return value.map(customerFrom).filter((c): c is Customer => c !== null);
}

// Lower-case without accents, for comparisons that people type loosely.
export { foldName as foldText } from "../format/names";

// The service says which customer is the generic one (its isGenericConsumer).
export function isGenericCustomer(customer: Pick<Customer, "isGenericConsumer">): boolean {
  return customer.isGenericConsumer;
}

export function isPlaceholderDocument(documentNumber: string): boolean {
  return documentNumber.trim().startsWith(PLACEHOLDER_PREFIX);
}

export function documentLabel(documentNumber: string): string {
  const trimmed = documentNumber.trim();
  return trimmed === "" || isPlaceholderDocument(trimmed) ? NO_DOCUMENT_TEXT : trimmed;
}

/** A customer's tax id as shown: placeholders and empty documents read "Sin identificación". */
export function customerTaxIdText(documentNumber: string): string {
  return documentLabel(documentNumber) === NO_DOCUMENT_TEXT ? NO_DOCUMENT_TEXT : formatTaxId(documentNumber);
}

export function formatTaxId(taxId: string, checkDigit = ""): string {
  const trimmed = taxId.trim();
  if (trimmed === "") return "NIT pendiente";
  if (/^nit\s/i.test(trimmed)) return trimmed;
  const digit = checkDigit.trim();
  return digit ? `NIT ${trimmed}-${digit}` : `NIT ${trimmed}`;
}

export function digitsOf(value: string): string {
  return value.replace(/\D/g, "");
}
