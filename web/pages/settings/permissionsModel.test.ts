import { describe, expect, it } from "vitest";
import type { ReportPermissions } from "../../core/api/endpoints/team";
import type { TaskId } from "../../core/shell/tasks";
import { operatorModulesFrom, visibleTasks, type OperatorModules } from "../../core/shell/visibility";
import { MODULE_SWITCHES, hasBranch, setBranch, showsBranchGrid } from "./permissionsModel";
import { SECTIONS, sectionsFor, type SettingsData } from "./settingsSections";

const base: ReportPermissions = { operatorsCanViewTeamSales: true, operatorsCanViewOtherBranches: false, branches: [] };

describe("the per-operator branch grid", () => {
  it.each([
    { team: true, other: false, shown: true },
    { team: true, other: true, shown: false },
    { team: false, other: false, shown: false },
    { team: false, other: true, shown: false },
  ])("team sales $team, other branches $other → shown $shown", ({ team, other, shown }) => {
    expect(showsBranchGrid({ ...base, operatorsCanViewTeamSales: team, operatorsCanViewOtherBranches: other })).toBe(shown);
  });

  it("ticks and unticks one operator's branch without touching the others", () => {
    let p = setBranch(base, "ana", "centro", true);
    p = setBranch(p, "ana", "centro", true);
    p = setBranch(p, "luis", "centro", true);
    expect(p.branches).toEqual([
      { userId: "ana", branchId: "centro" },
      { userId: "luis", branchId: "centro" },
    ]);
    p = setBranch(p, "ana", "centro", false);
    expect(hasBranch(p, "ana", "centro")).toBe(false);
    expect(hasBranch(p, "luis", "centro")).toBe(true);
  });
});

describe("each module switch", () => {
  const everything = operatorModulesFrom(Object.fromEntries(MODULE_SWITCHES.map((s) => [s.key, true])));
  const tasksWith = (modules: OperatorModules) => visibleTasks({ fullAccess: false, modules }).map((t) => t.id);

  // Turning one switch off, from everything on, hides exactly these tasks
  // from an operator's shell.
  it.each<[string, TaskId[]]>([
    ["Nueva venta", ["facturacion", "pedidos-y-rutas", "devoluciones-venta"]],
    ["Pedidos y rutas", ["pedidos-y-rutas"]],
    ["Devoluciones", ["devoluciones-venta"]],
    ["Mis clientes y Cartera", ["clientes", "cartera", "anticipos"]],
    ["Permitir a operadores anular abonos", []],
    ["Anticipos", ["anticipos"]],
    ["Cuadre de caja", ["cuadre-caja"]],
    ["Inventario", ["inventario"]],
    ["Entrada y salida de productos", ["entrada", "salida", "reporte-entradas", "reporte-salidas"]],
    ["Traslados entre bodegas", ["traslados-bodegas"]],
    ["Reporte de ventas", ["reporte-ventas"]],
  ])("%s hides %j", (label, hidden) => {
    const item = MODULE_SWITCHES.find((s) => s.label === label)!;
    const before = tasksWith(everything);
    const after = tasksWith({ ...everything, [item.key]: false });
    expect(before.filter((task) => !after.includes(task))).toEqual(hidden);
  });

  it("leaves catalog without a switch", () => {
    expect(MODULE_SWITCHES.map((s) => s.key)).not.toContain("catalog");
    expect(MODULE_SWITCHES).toHaveLength(11);
  });
});

describe("the sections", () => {
  it.each([
    { role: "owner", first: ["Permisos", "Accesos de operadores", "Activación DIAN"] },
    { role: "cashier", first: ["Activación DIAN", "Reglas de caja", "Presentación y datos de factura"] },
    { role: "", first: ["Activación DIAN", "Reglas de caja", "Presentación y datos de factura"] },
  ])("role $role starts with $first", ({ role, first }) => {
    const titles = sectionsFor(role).map((s) => s.title);
    expect(titles.slice(0, 3)).toEqual(first);
    expect(titles).toHaveLength(role === "owner" ? 12 : 10);
  });

  const badge = (title: string, data: SettingsData) => SECTIONS.find((s) => s.title === title)!.badge(data);
  const loaded: SettingsData = {
    commercial: {
      billingProfile: { defaultPrintFormat: "letter" },
      creditSettings: { enabled: true },
      repeatedProductLineBehavior: "separate",
      invoicePriceRules: [{ active: true }, { active: false }, { active: true }],
      branches: [{ id: "a", name: "Centro" }, { id: "b", name: "Norte" }],
      sellers: [{}],
      paymentMethods: [{}, {}, {}],
    },
    inventory: { locations: [{}, {}, {}, {}] },
  };
  const empty: SettingsData = { commercial: null, inventory: null };

  it.each([
    ["Presentación y datos de factura", "Carta", "Ticket"],
    ["Ventas a crédito", "Activo", "Inactivo"],
    ["Productos repetidos", "Líneas separadas", "Normal"],
    ["Reglas de facturación", "2 activas", "0 activas"],
    ["Sucursales", "2", "0"],
    ["Bodegas", "4", "0"],
    ["Vendedores", "1", "0"],
    ["Medios de pago", "3", "0"],
    ["Permisos", "Solo Dirección", "Solo Dirección"],
  ])("%s reads %j, or %j before loading", (title, withData, withoutData) => {
    expect(badge(title, loaded)).toBe(withData);
    expect(badge(title, empty)).toBe(withoutData);
  });
});
