import { DEFAULT_BRANDING } from "../shell/branding";
import type { ShellPageProps } from "../shell/pageProps";

// The props the shell hands a page: the owner of "Tienda Demo", the page
// active, no sub-view and callbacks that do nothing. A test names the tenant
// and the task it renders and overrides what it is about.
export function ownerPageProps(props: Pick<ShellPageProps, "tenantId" | "taskId" | "taskLabel"> & Partial<ShellPageProps>): ShellPageProps {
  return {
    tenantName: "Tienda Demo",
    isActive: true,
    branding: { ...DEFAULT_BRANDING },
    view: undefined,
    invoicingView: undefined,
    customerView: undefined,
    inventoryView: undefined,
    purchasingView: undefined,
    role: "owner",
    isDirection: true,
    canManage: true,
    isSuperAdmin: false,
    orderToInvoice: undefined,
    onOpenTask: () => {},
    onActivateTask: () => {},
    onInvoiceOrder: () => {},
    onOpenAccount: () => {},
    ...props,
  };
}
