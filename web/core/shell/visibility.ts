import { OWNER_ROLE } from "../auth/authTypes";
import { TASKS, type TaskDefinition, type TaskId } from "./tasks";

export interface OperatorModules {
  sales: boolean;
  orders: boolean;
  returns: boolean;
  customers: boolean;
  portfolioPaymentVoids: boolean;
  advances: boolean;
  cash: boolean;
  inventory: boolean;
  inventoryMovements: boolean;
  inventoryTransfers: boolean;
  catalog: boolean;
  salesReports: boolean;
}

export const DEFAULT_OPERATOR_MODULES: Readonly<OperatorModules> = Object.freeze({
  sales: true,
  orders: true,
  returns: true,
  customers: true,
  portfolioPaymentVoids: false,
  advances: true,
  cash: true,
  inventory: false,
  inventoryMovements: false,
  inventoryTransfers: false,
  catalog: false,
  salesReports: false,
});

// The stored record is laid over the defaults key by key; anything that is
// not a boolean keeps the default.
export function operatorModulesFrom(stored: unknown): OperatorModules {
  const modules: OperatorModules = { ...DEFAULT_OPERATOR_MODULES };
  if (typeof stored !== "object" || stored === null) return modules;
  for (const key of Object.keys(modules) as (keyof OperatorModules)[]) {
    const value = (stored as Record<string, unknown>)[key];
    if (typeof value === "boolean") modules[key] = value;
  }
  return modules;
}

export function hasFullAccess(role: string, isSuperAdmin: boolean): boolean {
  return role === OWNER_ROLE || isSuperAdmin;
}

export interface Access {
  fullAccess: boolean;
  modules: OperatorModules;
}

const OPERATOR_RULES: Partial<Record<TaskId, (m: OperatorModules) => boolean>> = {
  facturacion: (m) => m.sales,
  "pedidos-y-rutas": (m) => m.orders && m.sales,
  "devoluciones-venta": (m) => m.returns && m.sales,
  clientes: (m) => m.customers,
  cartera: (m) => m.customers,
  anticipos: (m) => m.advances && m.customers,
  "cuadre-caja": (m) => m.cash,
  inventario: (m) => m.inventory,
  "traslados-bodegas": (m) => m.inventoryTransfers,
  entrada: (m) => m.inventoryMovements,
  salida: (m) => m.inventoryMovements,
  "reporte-entradas": (m) => m.inventoryMovements,
  "reporte-salidas": (m) => m.inventoryMovements,
  "reporte-ventas": (m) => m.salesReports,
};

// Tasks without a rule (product creation, invoice management, settings and
// purchasing) are for full access only.
export function isTaskVisible(taskId: TaskId, access: Access): boolean {
  if (access.fullAccess) return true;
  const rule = OPERATOR_RULES[taskId];
  return rule ? rule(access.modules) : false;
}

export function visibleTasks(access: Access): TaskDefinition[] {
  return TASKS.filter((task) => isTaskVisible(task.id, access));
}
