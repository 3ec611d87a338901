// Small catalogue and documents shared by the page's tests.
import type { InventoryMovement, InventoryProduct } from "../inventory/inventoryTypes";

export const MAIN = "loc-main";
export const NORTH = "loc-north";

export function product(overrides: Partial<InventoryProduct> & Pick<InventoryProduct, "id" | "name">): InventoryProduct {
  return {
    reference: "",
    barcode: "",
    groupId: null,
    groupName: null,
    taxRate: 19,
    stock: 0,
    locationStock: {},
    lowStockThreshold: 10,
    costPriceCop: 1000,
    salePriceCop: 2000,
    priceLists: [],
    lastSupplierName: null,
    ...overrides,
  };
}

export const RICE = product({ id: "p-rice", name: "Arroz blanco 1 kg", reference: "DES-001", barcode: "7702001000011", costPriceCop: 3200, locationStock: { [MAIN]: 120, [NORTH]: 40 } });
export const ICE = product({ id: "p-ice", name: "Bolsa de hielo 2 kg", reference: "BEB-006", barcode: "7702002000065", costPriceCop: 1200, locationStock: { [MAIN]: 3 } });
export const COFFEE = product({ id: "p-coffee", name: "Café molido 250 g", reference: "DES-008", barcode: "7702001000080", costPriceCop: 7800, locationStock: { [MAIN]: 45 } });

export const BOOTSTRAP = {
  products: [RICE, ICE, COFFEE],
  locations: [
    { id: MAIN, name: "Bodega principal", isDefault: true },
    { id: NORTH, name: "Bodega Norte", isDefault: false },
  ],
  priceLists: [],
  groups: [],
  costsVisible: true,
};

export function movement(overrides: Partial<InventoryMovement> = {}): InventoryMovement {
  return {
    id: "m-1",
    number: "ENT-0007",
    kind: "entry",
    effectiveDate: "2026-12-10",
    createdAt: "2026-12-10T15:00:00.000+00:00",
    locationName: "Bodega principal",
    invoiceNumber: "FV-1",
    reason: null,
    note: null,
    lineCount: 1,
    totalQuantity: 2,
    totalValueCop: 6400,
    lines: [
      {
        lineNumber: 1,
        productId: RICE.id,
        productName: RICE.name,
        productReference: RICE.reference,
        barcode: RICE.barcode,
        quantity: 2,
        unitCostCop: 3200,
        totalValueCop: 6400,
        beforeStock: 118,
        afterStock: 120,
        lot: null,
        expiresOn: null,
      },
    ],
    ...overrides,
  };
}
