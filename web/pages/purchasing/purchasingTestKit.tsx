import { render } from "@testing-library/react";
import type { Purchase, PurchasingBootstrap } from "../../core/api";
import { type ShellPageProps, type PurchasingView } from "../../core/shell";
import PurchasingPage from "./PurchasingPage";
import { ownerPageProps } from "../../core/testing/shellPageProps";

export const TENANT = "11111111-1111-4111-8111-111111111111";

export const BOOTSTRAP: PurchasingBootstrap = {
  suppliers: [
    { id: "sup-andina", name: "Distribuidora Andina", identificationNumber: "900456123", defaultCreditDays: 45 },
    { id: "sup-pradera", name: "Lácteos La Pradera", identificationNumber: "901223344", defaultCreditDays: null },
  ],
  locations: [
    { id: "loc-main", name: "Bodega principal" },
    { id: "loc-north", name: "Bodega Norte" },
  ],
  products: [
    { id: "p-oil", name: "Aceite de girasol 1 L", reference: "DES-003", barcode: "7702001000035", costPriceCop: 8900, taxRate: 19 },
    { id: "p-lentils", name: "Lentejas 500 g", reference: "DES-004", barcode: "7702001000042", costPriceCop: 2600, taxRate: 0 },
    { id: "p-coffee", name: "Café molido 250 g", reference: "DES-008", barcode: "7702001000080", costPriceCop: 7800, taxRate: 5 },
  ],
  paymentMethods: [
    { id: "pm-cash", name: "Efectivo", isDefault: true, kind: "cash" },
    { id: "pm-transfer", name: "Transferencia", isDefault: false, kind: "transfer" },
  ],
  recentPurchases: [],
};

export function purchase(overrides: Partial<Purchase> = {}): Purchase {
  return {
    id: "pur-1",
    number: "CP-7",
    createdAt: "2030-03-17T15:00:00.000+00:00",
    supplierId: "sup-andina",
    supplierName: "Distribuidora Andina",
    supplierInvoiceNumber: "FV-1001",
    locationName: "Bodega principal",
    invoiceDate: "2030-03-10",
    deliveredAt: "2030-03-17",
    paymentType: "cash",
    paymentMethodName: "Efectivo",
    dueAt: null,
    lineCount: 1,
    lines: [
      {
        id: "line-1",
        productId: "p-oil",
        productName: "Aceite de girasol 1 L",
        productReference: "DES-003",
        barcode: "7702001000035",
        quantity: 10,
        returnedQuantity: 0,
        taxRate: 19,
        unitCostBeforeTaxCop: 8900,
        subtotalCop: 89000,
        taxCop: 16910,
        totalCop: 105910,
      },
    ],
    withholdings: [],
    subtotalCop: 89000,
    taxCop: 16910,
    grossTotalCop: 105910,
    totalWithholdingCop: 0,
    netPayableCop: 105910,
    payableCop: 0,
    notes: null,
    status: "validated",
    ...overrides,
  };
}

export function renderPage(view: PurchasingView, overrides: Partial<ShellPageProps> = {}) {
  const taskId = view === "summary" ? "resumen-compras" : "compras";
  const props = ownerPageProps({
    tenantId: TENANT,
    taskId,
    taskLabel: view === "summary" ? "Resumen de compras" : "Compras",
    view,
    purchasingView: view,
    ...overrides,
  });
  return render(<PurchasingPage {...props} />);
}
