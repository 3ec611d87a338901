export type TaskModule =
  | "facturacion"
  | "clientes"
  | "cuadre-caja"
  | "configuracion"
  | "inventario"
  | "reporte-ventas"
  | "crear"
  | "entrada"
  | "compras";

export type TaskId =
  | "facturacion"
  | "modificar-facturas"
  | "pedidos-y-rutas"
  | "devoluciones-venta"
  | "clientes"
  | "cartera"
  | "anticipos"
  | "cuadre-caja"
  | "configuracion"
  | "inventario"
  | "reporte-ventas"
  | "crear"
  | "entrada"
  | "salida"
  | "traslados-bodegas"
  | "reporte-entradas"
  | "reporte-salidas"
  | "compras"
  | "resumen-compras"
  | "cuentas-pagar"
  | "devoluciones-proveedor"
  | "pagos-proveedores"
  | "desempeno-proveedores";

export type InvoicingView = "sale" | "corrections" | "orders" | "returns";
export type CustomerView = "ranking" | "portfolio" | "advances";
export type InventoryView = "entry" | "exit" | "transfer" | "entry-report" | "exit-report";
export type PurchasingView = "purchase" | "summary" | "payables" | "returns" | "payments" | "performance";

export interface TaskDefinition {
  id: TaskId;
  label: string;
  module: TaskModule;
  view?: string;
  purchasing?: true;
}

// The order here is the order of the task menu.
export const TASKS: readonly TaskDefinition[] = [
  { id: "facturacion", label: "Facturación", module: "facturacion", view: "sale" },
  { id: "modificar-facturas", label: "Gestionar facturas", module: "facturacion", view: "corrections" },
  { id: "pedidos-y-rutas", label: "Pedidos y rutas", module: "facturacion", view: "orders" },
  { id: "devoluciones-venta", label: "Devoluciones", module: "facturacion", view: "returns" },
  { id: "clientes", label: "Mis clientes", module: "clientes", view: "ranking" },
  { id: "cartera", label: "Cartera", module: "clientes", view: "portfolio" },
  { id: "anticipos", label: "Anticipos", module: "clientes", view: "advances" },
  { id: "cuadre-caja", label: "Cuadre de caja", module: "cuadre-caja" },
  { id: "configuracion", label: "Configuración", module: "configuracion" },
  { id: "inventario", label: "Inventario", module: "inventario" },
  { id: "reporte-ventas", label: "Reporte de ventas", module: "reporte-ventas" },
  { id: "crear", label: "Crear producto", module: "crear" },
  { id: "entrada", label: "Entrada de productos", module: "entrada", view: "entry" },
  { id: "salida", label: "Salida de productos", module: "entrada", view: "exit" },
  { id: "traslados-bodegas", label: "Traslados entre bodegas", module: "entrada", view: "transfer" },
  { id: "reporte-entradas", label: "Reporte de entradas", module: "entrada", view: "entry-report" },
  { id: "reporte-salidas", label: "Reporte de salidas", module: "entrada", view: "exit-report" },
  { id: "compras", label: "Compras", module: "compras", view: "purchase", purchasing: true },
  { id: "resumen-compras", label: "Resumen de compras", module: "compras", view: "summary", purchasing: true },
  { id: "cuentas-pagar", label: "Cuentas por pagar", module: "compras", view: "payables", purchasing: true },
  { id: "devoluciones-proveedor", label: "Devoluciones a proveedor", module: "compras", view: "returns", purchasing: true },
  { id: "pagos-proveedores", label: "Pagos a proveedores", module: "compras", view: "payments", purchasing: true },
  { id: "desempeno-proveedores", label: "Desempeño de proveedores", module: "compras", view: "performance", purchasing: true },
];

const BY_ID = new Map(TASKS.map((task) => [task.id, task]));

export function taskById(id: TaskId): TaskDefinition {
  const task = BY_ID.get(id);
  if (!task) throw new Error(`unknown task ${id}`);
  return task;
}

export function isTaskId(value: string): value is TaskId {
  return BY_ID.has(value as TaskId);
}

export interface LoadingCopy {
  kicker: string;
  title: string;
  text: string;
}

// "rutas" is not a tab of its own: the deliveries page shows it while its
// route view loads.
const LOADING_COPY: Record<TaskId | "rutas", Omit<LoadingCopy, "kicker">> = {
  facturacion: { title: "Abriendo facturación…", text: "Atiende con confianza y mantén tus cuentas claras." },
  "modificar-facturas": { title: "Cargando documentos…", text: "Revisa cada corrección con tus cuentas a la vista." },
  "pedidos-y-rutas": { title: "Cargando pedidos…", text: "Menos enredos, más control de tus entregas." },
  rutas: { title: "Cargando rutas…", text: "Cada paquete claro. Cada entrega organizada." },
  "devoluciones-venta": { title: "Cargando devoluciones…", text: "Revisa lo que regresa y conserva tus cuentas claras." },
  clientes: { title: "Cargando clientes…", text: "Encuentra a quién atender y consulta su historial." },
  cartera: { title: "Cargando cartera…", text: "Tus cuentas claras para dar el siguiente paso." },
  anticipos: { title: "Cargando anticipos…", text: "Consulta el dinero disponible de cada cliente." },
  "cuadre-caja": { title: "Cargando caja…", text: "Cada movimiento visible para revisar tu turno." },
  configuracion: { title: "Cargando configuración…", text: "Organiza las reglas que necesita tu equipo." },
  inventario: { title: "Cargando inventario…", text: "Saber qué tienes es decidir mejor." },
  "reporte-ventas": { title: "Cargando ventas…", text: "Revisa tus resultados con la información a la mano." },
  crear: { title: "Cargando catálogo…", text: "Prepara tu próximo producto con sus datos claros." },
  entrada: { title: "Cargando entradas…", text: "Registra lo que recibes y conoce tus existencias." },
  "traslados-bodegas": { title: "Cargando traslados…", text: "Mueve existencias entre bodegas sin cambiar el total." },
  salida: { title: "Cargando salidas…", text: "Deja claro qué sale y por qué." },
  "reporte-entradas": { title: "Cargando entradas…", text: "Consulta qué recibiste y cuándo." },
  "reporte-salidas": { title: "Cargando salidas…", text: "Consulta qué salió y su motivo." },
  compras: { title: "Cargando compras…", text: "Prepara lo que necesitas para abastecer tu negocio." },
  "resumen-compras": { title: "Cargando compras…", text: "Consulta lo comprado y lo que falta por pagar." },
  "cuentas-pagar": { title: "Cargando cuentas por pagar…", text: "Identifica tus próximos pagos sin perder el orden." },
  "devoluciones-proveedor": { title: "Cargando devoluciones a proveedor…", text: "Revisa lo que devuelves y conserva su trazabilidad." },
  "pagos-proveedores": { title: "Cargando pagos…", text: "Consulta lo pagado a cada proveedor." },
  "desempeno-proveedores": { title: "Cargando proveedores…", text: "Revisa tus compras para decidir con información." },
};

export function loadingCopy(task: TaskId | "rutas"): LoadingCopy {
  const kicker = task === "rutas" ? "Rutas" : taskById(task).label;
  return { kicker, ...LOADING_COPY[task] };
}

export interface ModuleViews {
  invoicingView: InvoicingView | undefined;
  customerView: CustomerView | undefined;
  inventoryView: InventoryView | undefined;
  purchasingView: PurchasingView | undefined;
}

export function moduleViews(task: TaskDefinition): ModuleViews {
  const of = (module: TaskModule) => (task.module === module ? task.view : undefined);
  return {
    invoicingView: of("facturacion") as InvoicingView | undefined,
    customerView: of("clientes") as CustomerView | undefined,
    inventoryView: of("entrada") as InventoryView | undefined,
    purchasingView: of("compras") as PurchasingView | undefined,
  };
}
