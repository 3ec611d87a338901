// What the customer pages read from the commercial bootstrap.
import { customersFrom, foldText, type Customer } from "./customerModel";

export interface NamedOption {
  id: string;
  name: string;
  isDefault: boolean;
}

export interface CommercialData {
  customers: Customer[];
  branches: NamedOption[];
  paymentMethods: NamedOption[];
  creditSettings: Record<string, unknown>;
  billingProfile: Record<string, unknown>;
}

function options(value: unknown): NamedOption[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((v): v is Record<string, unknown> => typeof v === "object" && v !== null)
    .map((v) => ({ id: String(v.id ?? ""), name: String(v.name ?? ""), isDefault: v.isDefault === true }))
    .filter((o) => o.id !== "");
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export function commercialDataFrom(value: unknown): CommercialData {
  const doc = record(value);
  return {
    customers: customersFrom(doc.customers),
    branches: options(doc.branches),
    paymentMethods: options(doc.paymentMethods),
    creditSettings: record(doc.creditSettings),
    billingProfile: record(doc.billingProfile),
  };
}

// Methods that carry real money: neither the business's own credit nor an
// advance or a credit note.
export function realMoneyMethods(methods: NamedOption[], creditSettings: Record<string, unknown>): NamedOption[] {
  const creditId = typeof creditSettings.paymentMethodId === "string" ? creditSettings.paymentMethodId : "";
  return methods.filter((m) => {
    const name = foldText(m.name).trim();
    return m.id !== creditId && name !== "anticipo" && name !== "nota credito" && name !== "credito propio";
  });
}

export function defaultOption(options: NamedOption[]): NamedOption | undefined {
  return options.find((o) => o.isDefault) ?? options[0];
}
