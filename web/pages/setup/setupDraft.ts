// The wizard's draft: its defaults, the rules each step checks, and how it is
// kept in local storage (always with the passwords emptied) and restored.
import { newUuid } from "../../core/ids";
import { SETUP_COMPLETED_KEY, SETUP_DRAFT_KEY, SETUP_STEP_KEY } from "../../core/shell";

export const SETUP_SCHEMA_KEY = "quarvel-pos-tenant-setup-schema-staging-v1";
export const SETUP_SCHEMA_VERSION = "3";
export { SETUP_COMPLETED_KEY, SETUP_DRAFT_KEY, SETUP_STEP_KEY };

export const MAX_SETUP_USERS = 20;
export const STEP_COUNT = 9;
export const PAYMENT_METHODS = ["Efectivo", "Tarjeta", "Transferencia", "Nequi / Daviplata"] as const;
export const CREDIT_TERMS = ["7", "15", "30", "45", "60"] as const;
export const DEFAULT_INVOICE_MESSAGE = "¡Gracias por tu compra! Vuelve pronto.";

export type SetupRole = "direction" | "operator";
export type ElectronicInvoiceChoice = "activate" | "already-active" | "later";

export interface SetupUser {
  id: string;
  displayName: string;
  username: string;
  email: string;
  password: string;
  role: SetupRole;
}

export interface SetupDraft {
  users: SetupUser[];
  businessName: string;
  legalName: string;
  taxpayerType: string;
  identificationType: string;
  nit: string;
  verificationDigit: string;
  department: string;
  city: string;
  address: string;
  businessEmail: string;
  phone: string;
  economicActivityCode: string;
  taxResponsibilities: string;
  branchName: string;
  warehouseName: string;
  sellerName: string;
  paymentMethods: string[];
  creditEnabled: boolean;
  creditTermDays: string;
  cashRule: "shift" | "daily";
  initialCashBalance: string;
  printFormat: "ticket" | "letter";
  invoiceMessage: string;
  website: string;
  socialMedia: string;
  electronicInvoice: ElectronicInvoiceChoice;
  contactName: string;
  contactEmail: string;
}

export function newUserId(): string {
  try {
    return newUuid();
  } catch {
    return `setup-user-${Date.now()}-${Math.random().toString(16).slice(2, 10)}`;
  }
}

export function newSetupUser(role: SetupRole): SetupUser {
  return { id: newUserId(), displayName: "", username: "", email: "", password: "", role };
}

export function defaultDraft(): SetupDraft {
  return {
    users: [newSetupUser("direction")],
    businessName: "",
    legalName: "",
    taxpayerType: "",
    identificationType: "",
    nit: "",
    verificationDigit: "",
    department: "",
    city: "",
    address: "",
    businessEmail: "",
    phone: "",
    economicActivityCode: "",
    taxResponsibilities: "",
    branchName: "Principal",
    warehouseName: "Principal",
    sellerName: "",
    paymentMethods: ["Efectivo", "Tarjeta", "Transferencia"],
    creditEnabled: false,
    creditTermDays: "30",
    cashRule: "shift",
    initialCashBalance: "0",
    printFormat: "ticket",
    invoiceMessage: DEFAULT_INVOICE_MESSAGE,
    website: "",
    socialMedia: "",
    electronicInvoice: "later",
    contactName: "",
    contactEmail: "",
  };
}

// ---- normalisation and step rules

export const normaliseUsername = (value: string) => value.trim().toLocaleLowerCase("es-CO");
export const normaliseEmail = (value: string) => value.trim().toLocaleLowerCase("en-US");

const USERNAME_RULE = /^[a-z0-9][a-z0-9._-]{2,39}$/;
const USER_EMAIL_RULE = /^\S+@\S+\.\S+$/;
const BUSINESS_EMAIL_RULE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function repeatedValues(values: string[]): Set<string> {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  for (const v of values) {
    if (v === "") continue;
    if (seen.has(v)) repeated.add(v);
    seen.add(v);
  }
  return repeated;
}

/** The normalised user names and e-mails that appear on more than one card. */
export function repeatedIdentities(users: SetupUser[]): { usernames: Set<string>; emails: Set<string> } {
  return {
    usernames: repeatedValues(users.map((u) => normaliseUsername(u.username))),
    emails: repeatedValues(users.map((u) => normaliseEmail(u.email))),
  };
}

export function validUser(user: SetupUser): boolean {
  const username = normaliseUsername(user.username);
  return (
    user.displayName.trim().length >= 2 &&
    USERNAME_RULE.test(username) &&
    !username.includes("@") &&
    USER_EMAIL_RULE.test(normaliseEmail(user.email)) &&
    user.password.length >= 6
  );
}

export function usersValid(users: SetupUser[]): boolean {
  if (users.length === 0 || users[0]!.role !== "direction") return false;
  const { usernames, emails } = repeatedIdentities(users);
  return users.every(validUser) && usernames.size === 0 && emails.size === 0;
}

const nitValid = (nit: string) => nit.trim().length >= 3 && nit.trim().length <= 40;
const filled = (value: string) => value.trim() !== "";

export function businessValid(d: SetupDraft): boolean {
  return (
    [d.address, d.businessName, d.city, d.department, d.legalName].every(filled) &&
    BUSINESS_EMAIL_RULE.test(d.businessEmail.trim()) &&
    nitValid(d.nit)
  );
}

/** Whether step `index` (0–8) is complete. */
export function stepValid(index: number, d: SetupDraft): boolean {
  switch (index) {
    case 0:
      return usersValid(d.users);
    case 1:
      return businessValid(d);
    case 2:
      return filled(d.branchName) && filled(d.warehouseName);
    case 3:
      return d.paymentMethods.length > 0;
    case 4:
      return /^\d+$/.test(d.initialCashBalance === "" ? "0" : d.initialCashBalance);
    case 5:
      return filled(d.invoiceMessage);
    default:
      return true;
  }
}

/** What the creation step checks before posting. */
export function readyToCreate(d: SetupDraft): boolean {
  return [d.businessName, d.legalName, d.address, d.department, d.businessEmail].every(filled) && nitValid(d.nit) && usersValid(d.users);
}

/** The index of the first step that is not complete, or the last step when all are. */
export function firstInvalidStep(d: SetupDraft): number {
  for (let i = 0; i < STEP_COUNT; i++) if (!stepValid(i, d)) return i;
  return STEP_COUNT - 1;
}

// ---- storage

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // The wizard goes on in memory.
  }
}

/** Stores the draft with every password emptied, and the schema version. */
export function storeDraft(d: SetupDraft): void {
  const withoutPasswords = { ...d, users: d.users.map((u) => ({ ...u, password: "" })) };
  write(SETUP_DRAFT_KEY, JSON.stringify(withoutPasswords));
  write(SETUP_SCHEMA_KEY, SETUP_SCHEMA_VERSION);
}

export function storeStep(index: number): void {
  write(SETUP_STEP_KEY, String(index));
}

export function isCompleted(): boolean {
  return read(SETUP_COMPLETED_KEY) === "true";
}

export function clearCompleted(): void {
  write(SETUP_COMPLETED_KEY, null);
}

/** After the tenant was created: the completed mark stays, the draft and step go. */
export function markCompleted(): void {
  write(SETUP_COMPLETED_KEY, "true");
  write(SETUP_DRAFT_KEY, null);
  write(SETUP_STEP_KEY, null);
}

export function restoredStep(): number {
  if (read(SETUP_SCHEMA_KEY) !== SETUP_SCHEMA_VERSION) return 0;
  const raw = read(SETUP_STEP_KEY);
  const index = raw === null || raw.trim() === "" ? Number.NaN : Number(raw);
  if (!Number.isFinite(index)) return 0;
  return Math.min(Math.max(Math.trunc(index), 0), STEP_COUNT - 1);
}

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

function restoredUser(stored: unknown, index: number): SetupUser {
  const base = newSetupUser(index === 0 ? "direction" : "operator");
  const s = (typeof stored === "object" && stored !== null ? stored : {}) as Record<string, unknown>;
  const login = text(s.login) ?? "";
  const email = text(s.email) || (login.includes("@") ? login : "");
  const username = text(s.username) || (login.includes("@") ? login.slice(0, login.indexOf("@")) : login);
  return {
    id: text(s.id) || base.id,
    displayName: text(s.displayName) ?? "",
    username,
    email,
    password: "",
    role: index === 0 || s.role === "direction" ? "direction" : "operator",
  };
}

/** The stored draft laid over the defaults; the defaults when none can be read. */
export function restoredDraft(): SetupDraft {
  const defaults = defaultDraft();
  const raw = read(SETUP_DRAFT_KEY);
  if (raw === null) return defaults;
  let stored: unknown;
  try {
    stored = JSON.parse(raw);
  } catch {
    return defaults;
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return defaults;
  const s = stored as Record<string, unknown>;
  const draft: SetupDraft = { ...defaults };
  for (const key of Object.keys(defaults) as (keyof SetupDraft)[]) {
    if (key === "users" || key === "paymentMethods") continue;
    const value = s[key];
    if (value !== undefined && typeof value === typeof defaults[key]) (draft as unknown as Record<string, unknown>)[key] = value;
  }
  // Choices out of their lists (an edited or damaged draft) keep the defaults.
  const known: Partial<Record<keyof SetupDraft, readonly string[]>> = {
    cashRule: ["shift", "daily"],
    printFormat: ["ticket", "letter"],
    electronicInvoice: ["activate", "already-active", "later"],
    creditTermDays: CREDIT_TERMS,
  };
  for (const [key, values] of Object.entries(known) as [keyof SetupDraft, readonly string[]][])
    if (!values.includes(draft[key] as string)) (draft as unknown as Record<string, unknown>)[key] = defaults[key];
  if (Array.isArray(s.paymentMethods)) {
    draft.paymentMethods = s.paymentMethods.filter((m): m is string => (PAYMENT_METHODS as readonly unknown[]).includes(m));
  }
  if (Array.isArray(s.users) && s.users.length > 0) {
    draft.users = s.users.slice(0, MAX_SETUP_USERS).map(restoredUser);
  } else {
    const contactEmail = text(s.contactEmail) ?? "";
    draft.users = [
      {
        ...newSetupUser("direction"),
        displayName: text(s.contactName) ?? "",
        email: contactEmail,
        username: contactEmail.includes("@") ? contactEmail.slice(0, contactEmail.indexOf("@")) : contactEmail,
      },
    ];
  }
  return draft;
}
