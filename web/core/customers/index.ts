// What other screens use of customers, portfolio and advances.
export { CustomerDialog, type CustomerDialogProps } from "./CustomerDialog";
export {
  customerFrom,
  customersFrom,
  documentLabel,
  formatTaxId,
  isGenericCustomer,
  type Customer,
} from "./customerModel";
export { getCustomerAdvanceBalance, loadAdvanceEvents, loadAdvanceLedger, type AdvanceBalance } from "./advancesData";
export {
  allocateAdvanceLedger,
  applicationLabel,
  AdvanceLedgerError,
  LEDGER_NOT_RECONCILED,
  type AdvanceApplication,
  type AdvanceMovement,
  type AdvanceReceipt,
} from "./advanceLedger";
export { buildPortfolioWorkbook } from "./portfolioWorkbook";
export { buildAdvancesWorkbook } from "./advancesWorkbook";
