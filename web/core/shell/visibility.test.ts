import { describe, expect, it } from "vitest";
import { sidebarGroups, tenantMonogram } from "./sidebarModel";
import { TASKS, type TaskId } from "./tasks";
import { DEFAULT_OPERATOR_MODULES, hasFullAccess, isTaskVisible, operatorModulesFrom, visibleTasks, type OperatorModules } from "./visibility";

const operator = (changes: Partial<OperatorModules> = {}) => ({ fullAccess: false, modules: { ...DEFAULT_OPERATOR_MODULES, ...changes } });
const none = operatorModulesFrom(Object.fromEntries(Object.keys(DEFAULT_OPERATOR_MODULES).map((key) => [key, false])));

describe("full access", () => {
  it.each([
    { role: "owner", superAdmin: false, expected: true },
    { role: "cashier", superAdmin: true, expected: true },
    { role: "cashier", superAdmin: false, expected: false },
  ])("role $role, super admin $superAdmin → $expected", ({ role, superAdmin, expected }) => {
    expect(hasFullAccess(role, superAdmin)).toBe(expected);
  });

  it("sees every task, purchasing included, in table order", () => {
    expect(visibleTasks({ fullAccess: true, modules: none }).map((t) => t.id)).toEqual(TASKS.map((t) => t.id));
  });
});

describe("operator task visibility", () => {
  it("with the default modules sees the counter tasks only", () => {
    expect(visibleTasks(operator()).map((t) => t.id)).toEqual([
      "facturacion",
      "pedidos-y-rutas",
      "devoluciones-venta",
      "clientes",
      "cartera",
      "anticipos",
      "cuadre-caja",
    ]);
  });

  it.each<[TaskId, Partial<OperatorModules>, boolean]>([
    ["facturacion", { sales: false }, false],
    ["pedidos-y-rutas", { sales: false, orders: true }, false],
    ["pedidos-y-rutas", { orders: false }, false],
    ["devoluciones-venta", { sales: false, returns: true }, false],
    ["anticipos", { customers: false, advances: true }, false],
    ["cartera", { customers: true }, true],
    ["inventario", { inventory: true }, true],
    ["traslados-bodegas", { inventoryTransfers: true }, true],
    ["traslados-bodegas", { inventoryMovements: true }, false],
    ["entrada", { inventoryMovements: true }, true],
    ["reporte-salidas", { inventoryMovements: true }, true],
    ["reporte-ventas", { salesReports: true }, true],
  ])("%s with %o → %s", (task, changes, expected) => {
    expect(isTaskVisible(task, operator(changes))).toBe(expected);
  });

  it.each<TaskId>(["crear", "modificar-facturas", "configuracion", "compras", "cuentas-pagar", "desempeno-proveedores"])(
    "never shows %s, whatever the modules say",
    (task) => {
      const everything = operatorModulesFrom(Object.fromEntries(Object.keys(DEFAULT_OPERATOR_MODULES).map((key) => [key, true])));
      expect(isTaskVisible(task, { fullAccess: false, modules: everything })).toBe(false);
    },
  );

  it("lays the stored record over the defaults key by key", () => {
    expect(operatorModulesFrom({ inventory: true, sales: "yes", unknown: true })).toEqual({ ...DEFAULT_OPERATOR_MODULES, inventory: true });
    expect(operatorModulesFrom(null)).toEqual(DEFAULT_OPERATOR_MODULES);
  });
});

describe("sidebar groups", () => {
  const labels = (input: Parameters<typeof sidebarGroups>[0]) =>
    sidebarGroups(input).map((group) => [group.title, group.entries.map((e) => (e.kind === "item" ? e.label : `${e.label}: ${e.items.map((i) => i.label).join(", ")}`))]);

  it("gives the owner every group", () => {
    expect(labels({ fullAccess: true, role: "owner", modules: DEFAULT_OPERATOR_MODULES, creditEnabled: true })).toEqual([
      ["Ventas", ["Facturación: Nueva venta, Gestionar facturas, Pedidos y rutas, Devoluciones"]],
      ["Todos los días", ["Reporte de ventas", "Mis clientes: Ranking de clientes, Cartera, Anticipos", "Cuadre de caja", "Inventario"]],
      ["Movimientos de inventario", ["Entrada y salida de productos: Entrada de productos, Salida de productos, Traslados entre bodegas, Reporte de entradas, Reporte de salidas"]],
      ["Proveedores y compras", ["Gestión de compras: Compras, Resumen de compras, Cuentas por pagar, Pagos a proveedores, Devoluciones a proveedor, Desempeño de proveedores"]],
      ["Catálogo", ["Crear productos"]],
    ]);
  });

  it("gives an operator with default modules the counter groups, without Cartera when credit is off", () => {
    expect(labels({ fullAccess: false, role: "cashier", modules: DEFAULT_OPERATOR_MODULES, creditEnabled: false })).toEqual([
      ["Ventas", ["Facturación: Nueva venta, Pedidos y rutas, Devoluciones"]],
      ["Todos los días", ["Mis clientes: Ranking de clientes, Anticipos", "Cuadre de caja"]],
    ]);
  });

  it("jumps to transfers when an operator has transfers but no movements", () => {
    const groups = sidebarGroups({ fullAccess: false, role: "cashier", modules: { ...DEFAULT_OPERATOR_MODULES, inventoryTransfers: true }, creditEnabled: false });
    const movements = groups.find((g) => g.title === "Movimientos de inventario")?.entries[0];
    expect(movements).toMatchObject({ kind: "parent", defaultTask: "traslados-bodegas", items: [{ label: "Traslados entre bodegas" }] });
  });
});

describe("tenant monogram", () => {
  it.each([
    ["Tienda Demo Norte", "TDN"],
    ["ferretería el tornillo feliz", "FET"],
    ["  ", "QP"],
  ])("%s → %s", (name, mark) => {
    expect(tenantMonogram(name)).toBe(mark);
  });
});
