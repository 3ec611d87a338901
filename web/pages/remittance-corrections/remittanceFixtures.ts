import type { PaymentMethodOption } from "../../core/api";

// One payment method of each role the service gives, as the remittance tests
// offer them: cash and a transfer are real money, the rest are balances.
export const METHODS: PaymentMethodOption[] = [
  { id: "cash", name: "Efectivo", isDefault: true, role: "cash" },
  { id: "transfer", name: "Transferencia", isDefault: false, role: "other" },
  { id: "own", name: "Crédito propio", isDefault: false, role: "own_credit" },
  { id: "note", name: "Nota crédito", isDefault: false, role: "credit_note" },
  { id: "advance", name: "Anticipo", isDefault: false, role: "advance" },
];
