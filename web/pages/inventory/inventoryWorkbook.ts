// The inventory workbook: a summary, the stock as it is now, and the entries
// and exits of the chosen period. The detail sheet is shared with the
// movement reports.
import type { WorkbookCell, WorkbookSheet } from "../../core/spreadsheet";
import { explicitPrice, formatQuantity } from "./inventoryModel";
import type { InventoryMovement, InventoryProduct, NamedOption, ProductGroup } from "./inventoryTypes";
import { formatRegistrationTime, inDateRange } from "./movementText";

export const MOVEMENT_DETAIL_WIDTHS = [16, 18, 18, 20, 18, 24, 16, 22, 16, 14, 16, 16, 16, 18];

export const SNAPSHOT_NOTE =
  "La hoja Inventario actual es una fotografía al momento de descargar; el rango elegido aplica a las hojas de movimientos.";

// Sums of decimals stay at the three places quantities have.
function sumQuantities(values: number[]): number {
  return Math.round(values.reduce((total, v) => total + v, 0) * 1000) / 1000;
}

export function movementDetailSheet(name: string, movements: InventoryMovement[], withCosts: boolean): WorkbookSheet {
  const header = [
    "Consecutivo",
    "Tipo",
    "Fecha efectiva",
    "Fecha de registro",
    "Bodega",
    "Producto",
    "Referencia",
    "Código de barras",
    "Cantidad",
    ...(withCosts ? ["Costo unitario", "Total"] : []),
    "Lote",
    "Vencimiento",
    "Factura / motivo",
    "Nota",
  ];
  const rows: WorkbookCell[][] = [header];
  for (const m of movements) {
    for (const line of m.lines) {
      rows.push([
        m.number,
        m.kind === "entry" ? "Entrada" : "Salida",
        m.effectiveDate,
        formatRegistrationTime(m.createdAt),
        m.locationName,
        line.productName,
        line.productReference,
        line.barcode,
        line.quantity,
        ...(withCosts ? [line.unitCostCop, line.totalValueCop] : []),
        line.lot ?? "",
        line.expiresOn ?? "",
        m.invoiceNumber ?? m.reason ?? "",
        m.note ?? "",
      ]);
    }
  }
  return { name, columns: MOVEMENT_DETAIL_WIDTHS, rows };
}

export interface InventoryWorkbookInput {
  from: string;
  to: string;
  products: InventoryProduct[];
  groups: ProductGroup[];
  priceLists: NamedOption[];
  movements: InventoryMovement[];
  withCosts: boolean;
}

export function inventoryWorkbookName(from: string, to: string): string {
  return `inventario-${from}-${to}`;
}

export function buildInventoryWorkbook(input: InventoryWorkbookInput): WorkbookSheet[] {
  const { from, to, products, groups, priceLists, withCosts } = input;
  const inRange = input.movements.filter((m) => inDateRange(m.effectiveDate, from, to));
  const entries = inRange.filter((m) => m.kind === "entry");
  const exits = inRange.filter((m) => m.kind === "exit");
  const stockValue = Math.round(products.reduce((total, p) => total + p.stock * p.costPriceCop, 0));
  const units = (list: InventoryMovement[]) => `${formatQuantity(sumQuantities(list.map((m) => m.totalQuantity)))} unidades`;
  const value = (list: InventoryMovement[]) => list.reduce((total, m) => total + m.totalValueCop, 0);

  const summary: WorkbookCell[][] = [
    ["Inventario y movimientos", `Desde ${from}`, `Hasta ${to}`],
    [],
    ["Indicador", "Valor", "Lectura"],
    ["Referencias actuales", products.length, "Catálogo vigente"],
    ["Unidades actuales", sumQuantities(products.map((p) => p.stock)), "Existencia vigente"],
    ...(withCosts ? [["Valor actual al costo", stockValue, "Existencia × costo"]] : []),
    ["Entradas del periodo", entries.length, units(entries)],
    ...(withCosts ? [["Valor entradas", value(entries), "Según costo del movimiento"]] : []),
    ["Salidas del periodo", exits.length, units(exits)],
    ...(withCosts ? [["Valor salidas", value(exits), "Según costo del movimiento"]] : []),
    [],
    ["Nota", SNAPSHOT_NOTE],
  ];

  const groupName = new Map(groups.map((g) => [g.id, g.name]));
  const stockRows: WorkbookCell[][] = [
    [
      "Referencia",
      "Producto",
      "Grupo",
      "Código de barras",
      "IVA %",
      ...(withCosts ? ["Costo unitario"] : []),
      "Existencia actual",
      ...(withCosts ? ["Valor al costo"] : []),
      ...priceLists.map((list) => `Precio ${list.name}`),
    ],
    ...products.map((p) => [
      p.reference,
      p.name,
      (p.groupId && groupName.get(p.groupId)) || "Sin grupo",
      p.barcode,
      p.taxRate,
      ...(withCosts ? [p.costPriceCop] : []),
      p.stock,
      ...(withCosts ? [Math.round(p.stock * p.costPriceCop)] : []),
      // Unlike the screen, every list without its own price shows the sale price.
      ...priceLists.map((list) => explicitPrice(p, list.id) ?? p.salePriceCop),
    ]),
  ];

  return [
    { name: "Resumen", columns: [30, 22, 22], rows: summary },
    { name: "Inventario actual", rows: stockRows },
    movementDetailSheet("Entradas periodo", entries, withCosts),
    movementDetailSheet("Salidas periodo", exits, withCosts),
  ];
}
