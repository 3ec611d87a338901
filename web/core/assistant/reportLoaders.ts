// Reads the data of a requested report and writes its workbook with the
// builders the report screens use; those screens' modules are loaded only
// when a report is asked for.
import { getInventoryBootstrap, getPortfolio, getSalesReport, listPurchases } from "../api";
import { portfolioFrom } from "../customers/portfolioModel";
import { buildPortfolioWorkbook } from "../customers/portfolioWorkbook";
import { bogotaBusinessDate } from "../format/dates";
import type { WorkbookSheet } from "../spreadsheet";
import type { ReportKind } from "./reportRequest";
import { payablesSheet, performanceSheet, purchasesSheet, supplierPaymentsSheet, supplierReturnsSheet } from "./supplierSheets";

export interface ReportAccess {
  /** The owner sees costs where the service sends them. */
  isDirection: boolean;
}

export async function reportSheets(kind: ReportKind, tenantId: string, from: string, to: string, access: ReportAccess): Promise<WorkbookSheet[]> {
  switch (kind) {
    case "sales": {
      const [{ reportFrom }, { salesWorkbook }] = await Promise.all([import("../../pages/sales-report/reportModel"), import("../../pages/sales-report/reportWorkbook")]);
      const report = reportFrom(await getSalesReport(tenantId, { from, to }), tenantId);
      return salesWorkbook(from, to, report.sales, report.returns, access.isDirection && report.costsVisible);
    }
    case "portfolio":
      return buildPortfolioWorkbook(portfolioFrom(await getPortfolio(tenantId), bogotaBusinessDate()), from, to);
    case "purchases":
      return [purchasesSheet((await listPurchases(tenantId, { from, to })).purchases, from, to)];
    case "supplier-payables": {
      const { listSupplierPayables } = await import("../../pages/purchasing/supplierAccountsApi");
      return [payablesSheet((await listSupplierPayables(tenantId)).payables, to)];
    }
    case "supplier-payments": {
      const { listSupplierPayments } = await import("../../pages/purchasing/supplierAccountsApi");
      return [supplierPaymentsSheet((await listSupplierPayments(tenantId, { from, to, supplierId: "", paymentMethodId: "" })).payments)];
    }
    case "supplier-returns": {
      const [{ listSupplierReturns }, { RETURN_REASONS }] = await Promise.all([import("../../pages/purchasing/supplierAccountsApi"), import("../../pages/purchasing/ReturnVoucher")]);
      const reason = (key: string) => RETURN_REASONS.find((r) => r.key === key)?.voucher ?? key;
      return [supplierReturnsSheet((await listSupplierReturns(tenantId)).returns, reason)];
    }
    case "supplier-performance": {
      const { listSupplierPerformance } = await import("../../pages/purchasing/supplierAccountsApi");
      return [performanceSheet((await listSupplierPerformance(tenantId)).suppliers)];
    }
    case "inventory-entries":
    case "inventory-exits": {
      const movementKind = kind === "inventory-entries" ? "entry" : "exit";
      const [{ readReportMovements }, { reportWorkbook }] = await Promise.all([import("../../pages/inventory/movementReads"), import("../../pages/stock-movements/movementReport")]);
      return reportWorkbook(movementKind, await readReportMovements(tenantId, { from, to, kind: movementKind }), from, to);
    }
    case "inventory": {
      const [{ readInventoryBootstrap }, { readReportMovements }, { buildInventoryWorkbook }] = await Promise.all([
        import("../../pages/inventory/inventoryTypes"),
        import("../../pages/inventory/movementReads"),
        import("../../pages/inventory/inventoryWorkbook"),
      ]);
      const data = readInventoryBootstrap(await getInventoryBootstrap(tenantId, { force: true }));
      const movements = await readReportMovements(tenantId, { from, to });
      return buildInventoryWorkbook({ from, to, products: data.products, groups: data.groups, priceLists: data.priceLists, movements, withCosts: access.isDirection && data.costsVisible });
    }
  }
}
