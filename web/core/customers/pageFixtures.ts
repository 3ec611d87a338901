// A small commercial bootstrap and portfolio shared by the page tests.
import { clearBootstrapMemos } from "../api/bootstrapMemo";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn } from "../testing/hostedSession";

export const TENANT = "11111111-1111-4111-8111-111111111111";

export const BOOTSTRAP = {
  branches: [{ id: "b1", name: "Sede Centro", isDefault: true }],
  paymentMethods: [
    { id: "m-cash", name: "Efectivo", isDefault: true, role: "cash" },
    { id: "m-transfer", name: "Transferencia", isDefault: false, role: "other" },
    { id: "m-note", name: "Nota crédito", isDefault: false, role: "credit_note" },
    { id: "m-advance", name: "Anticipo", isDefault: false, role: "advance" },
    { id: "m-credit", name: "Crédito propio", isDefault: false, role: "own_credit" },
  ],
  creditSettings: { enabled: true, paymentMethodId: "m-credit" },
  customers: [
    { id: "cf", name: "Consumidor final", documentNumber: "222222222222", city: "Bogotá", purchaseCount: 3, totalPurchasesCop: 90000, isGenericConsumer: true },
    { id: "c1", name: "María Fernanda Rojas", documentNumber: "52345678", phone: "3105551234", city: "Bogotá", outstandingBalanceCop: 265000, purchaseCount: 2, totalPurchasesCop: 400000, lastPurchaseAt: "2026-12-10T15:00:00Z" },
    { id: "c2", name: "Carlos Andrés Pérez", documentNumber: "80123456", city: "Bogotá" },
  ],
};

export function portfolioDoc(today = new Date()) {
  const day = (offset: number) => new Date(today.getTime() + offset * 86_400_000).toISOString().slice(0, 10);
  return {
    receivables: [
      { id: "r-old", customerId: "c1", customerName: "María Fernanda Rojas", customerDocumentNumber: "52345678", saleId: "", saleNumber: "SI-1", issuedAt: "2026-11-01T15:00:00Z", dueAt: day(-10), installmentCount: 1, principalCop: 180000, interestCop: 0, totalDueCop: 180000, paidCop: 0, balanceCop: 180000, status: "current" },
      { id: "r-new", customerId: "c1", customerName: "María Fernanda Rojas", customerDocumentNumber: "52345678", saleId: "s2", saleNumber: "REM-2", issuedAt: "2026-12-01T15:00:00Z", dueAt: day(20), installmentCount: 1, principalCop: 85000, interestCop: 0, totalDueCop: 85000, paidCop: 0, balanceCop: 85000, status: "current" },
    ],
    payments: [],
    customerPaymentBehaviors: [],
    creditSettings: { enabled: true },
    summary: { totalBalanceCop: 265000, customerCount: 1, totalCollectedCop: 0, paymentCount: 0, onTimePaymentPercent: null },
  };
}

// Where a customers page test starts: nothing remembered of an earlier test,
// the owner signed in on a fresh fake network that serves BOOTSTRAP.
export async function ownerWithBootstrap(): Promise<FakeNetwork> {
  clearBootstrapMemos();
  const network = installFakeNetwork();
  await signIn(network, OWNER);
  network.on("GET", "/v1/commercial/bootstrap", { body: BOOTSTRAP });
  return network;
}
