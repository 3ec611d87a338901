// Small catalogue and movements for the stock view's tests.
import type { InventoryMovement, InventoryProduct, NamedOption } from "./inventoryTypes";

export const LISTS: NamedOption[] = [
  { id: "retail", name: "Precio público", isDefault: true },
  { id: "wholesale", name: "Mayorista", isDefault: false },
];

export function product(overrides: Partial<InventoryProduct> & { id: string; name: string }): InventoryProduct {
  return {
    reference: `REF-${overrides.id}`,
    barcode: `770${overrides.id.padStart(4, "0")}`,
    groupId: null,
    groupName: null,
    taxRate: 19,
    stock: 20,
    locationStock: {},
    lowStockThreshold: 10,
    costPriceCop: 1000,
    salePriceCop: 1500,
    priceLists: [],
    lastSupplierName: null,
    ...overrides,
  };
}

export function movement(overrides: Partial<InventoryMovement> & { id: string }): InventoryMovement {
  return {
    number: `ENT-${overrides.id}`,
    kind: "entry",
    effectiveDate: "2026-12-10",
    createdAt: "2026-12-10T15:00:00.000+00:00",
    locationName: "Bodega principal",
    invoiceNumber: null,
    reason: null,
    note: null,
    lineCount: 0,
    totalQuantity: 0,
    totalValueCop: 0,
    lines: [],
    ...overrides,
  };
}

export function line(productId: string, overrides: Partial<InventoryMovement["lines"][number]> = {}): InventoryMovement["lines"][number] {
  return {
    lineNumber: 1,
    productId,
    productName: `Producto ${productId}`,
    productReference: `REF-${productId}`,
    barcode: "7700001",
    quantity: 1,
    unitCostCop: 1000,
    totalValueCop: 1000,
    beforeStock: 0,
    afterStock: 1,
    lot: null,
    expiresOn: null,
    ...overrides,
  };
}
