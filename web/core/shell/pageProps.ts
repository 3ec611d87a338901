import type { TenantBranding } from "./branding";
import type { CustomerView, InventoryView, InvoicingView, PurchasingView, TaskId } from "./tasks";

// A delivery order handed to a new sale tab; its fields belong to the
// deliveries page.
export type InvoiceOrder = Record<string, unknown>;

export interface ShellPageProps {
  tenantId: string;
  tenantName: string;
  isActive: boolean;
  branding: TenantBranding;
  taskId: TaskId;
  taskLabel: string;
  view: string | undefined;
  // The same sub-view under the name its module's page reads.
  invoicingView: InvoicingView | undefined;
  customerView: CustomerView | undefined;
  inventoryView: InventoryView | undefined;
  purchasingView: PurchasingView | undefined;
  role: string;
  isDirection: boolean;
  canManage: boolean;
  isSuperAdmin: boolean;
  orderToInvoice: InvoiceOrder | undefined;
  onOpenTask(taskId: TaskId): void;
  onActivateTask(taskId: TaskId): void;
  onInvoiceOrder(order: InvoiceOrder): void;
  onOpenAccount(): void;
}
