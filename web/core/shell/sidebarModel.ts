import { OWNER_ROLE } from "../auth/authTypes";
import type { TaskId } from "./tasks";
import type { OperatorModules } from "./visibility";

export interface SidebarItem {
  label: string;
  taskId: TaskId;
}

export type SidebarEntry =
  | { kind: "item"; label: string; taskId: TaskId }
  | { kind: "parent"; id: string; label: string; items: SidebarItem[]; defaultTask: TaskId };

export interface SidebarGroup {
  id: string;
  title: string;
  entries: SidebarEntry[];
}

export interface SidebarInput {
  fullAccess: boolean;
  role: string;
  modules: OperatorModules;
  creditEnabled: boolean;
}

function parent(id: string, label: string, items: SidebarItem[], defaultTask?: TaskId): SidebarEntry | null {
  const first = items[0];
  if (!first) return null;
  return { kind: "parent", id, label, items, defaultTask: defaultTask ?? first.taskId };
}

function compact<T>(values: (T | null | false)[]): T[] {
  return values.filter((v): v is T => v !== null && v !== false);
}

// The navigation groups, top to bottom. Without full access a module the
// management switched off takes its entries with it.
export function sidebarGroups({ fullAccess, role, modules, creditEnabled }: SidebarInput): SidebarGroup[] {
  const on = (key: keyof OperatorModules) => fullAccess || modules[key] !== false;
  const groups: SidebarGroup[] = [];

  if (on("sales")) {
    const billing = parent("facturacion", "Facturación", compact([
      { label: "Nueva venta", taskId: "facturacion" },
      role === OWNER_ROLE && { label: "Gestionar facturas", taskId: "modificar-facturas" },
      on("orders") && { label: "Pedidos y rutas", taskId: "pedidos-y-rutas" },
      on("returns") && { label: "Devoluciones", taskId: "devoluciones-venta" },
    ]));
    if (billing) groups.push({ id: "ventas", title: "Ventas", entries: [billing] });
  }

  const daily = compact<SidebarEntry>([
    on("salesReports") && { kind: "item", label: "Reporte de ventas", taskId: "reporte-ventas" },
    on("customers") &&
      parent("clientes", "Mis clientes", compact([
        { label: "Ranking de clientes", taskId: "clientes" },
        creditEnabled && { label: "Cartera", taskId: "cartera" },
        on("advances") && { label: "Anticipos", taskId: "anticipos" },
      ])),
    on("cash") && { kind: "item", label: "Cuadre de caja", taskId: "cuadre-caja" },
    on("inventory") && { kind: "item", label: "Inventario", taskId: "inventario" },
  ]);
  if (daily.length > 0) groups.push({ id: "todos-los-dias", title: "Todos los días", entries: daily });

  const movements = fullAccess || modules.inventoryMovements !== false;
  const transfers = fullAccess || modules.inventoryTransfers === true;
  if (movements || transfers) {
    const entry = parent(
      "entrada",
      "Entrada y salida de productos",
      compact([
        movements && { label: "Entrada de productos", taskId: "entrada" },
        movements && { label: "Salida de productos", taskId: "salida" },
        transfers && { label: "Traslados entre bodegas", taskId: "traslados-bodegas" },
        movements && { label: "Reporte de entradas", taskId: "reporte-entradas" },
        movements && { label: "Reporte de salidas", taskId: "reporte-salidas" },
      ]),
      movements ? "entrada" : "traslados-bodegas",
    );
    if (entry) groups.push({ id: "movimientos", title: "Movimientos de inventario", entries: [entry] });
  }

  if (fullAccess) {
    const purchasing = parent("compras", "Gestión de compras", [
      { label: "Compras", taskId: "compras" },
      { label: "Resumen de compras", taskId: "resumen-compras" },
      { label: "Cuentas por pagar", taskId: "cuentas-pagar" },
      { label: "Pagos a proveedores", taskId: "pagos-proveedores" },
      { label: "Devoluciones a proveedor", taskId: "devoluciones-proveedor" },
      { label: "Desempeño de proveedores", taskId: "desempeno-proveedores" },
    ]);
    if (purchasing) groups.push({ id: "compras", title: "Proveedores y compras", entries: [purchasing] });
    groups.push({ id: "catalogo", title: "Catálogo", entries: [{ kind: "item", label: "Crear productos", taskId: "crear" }] });
  }
  return groups;
}

// The mark shown when the tenant has no logo: the first letters of its
// words, at most three.
export function tenantMonogram(tenantName: string, fallback = "QP"): string {
  const letters = tenantName
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 3)
    .map((word) => [...word][0] ?? "")
    .join("")
    .toLocaleUpperCase("es-CO");
  return letters || fallback;
}
