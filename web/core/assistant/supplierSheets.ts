// The supplier workbooks written on request from the chat: purchases of a
// period, and the current state of payables, payments, returns and
// performance.
import type { WorkbookCell, WorkbookSheet } from "../spreadsheet";

export interface PurchaseRow {
  number: string;
  invoiceDate: string;
  supplierName: string;
  supplierInvoiceNumber: string;
  grossTotalCop: number;
  paymentType: string;
}

export function purchasesSheet(purchases: readonly PurchaseRow[], from: string, to: string): WorkbookSheet {
  const rows: WorkbookCell[][] = [
    ["Reporte de compras"],
    [`Desde ${from}`],
    [`Hasta ${to}`],
    [],
    ["Documento", "Fecha", "Proveedor", "Factura proveedor", "Total", "Estado"],
    ...purchases.map((p) => [p.number, p.invoiceDate, p.supplierName, p.supplierInvoiceNumber, p.grossTotalCop, p.paymentType === "credit" ? "Crédito" : "Contado"]),
  ];
  return { name: "Compras", columns: [18, 20, 28, 18, 18, 18], rows };
}

export interface PayableRow {
  supplierName: string;
  purchaseNumber: string;
  dueAt: string;
  balanceCop: number;
  daysOverdue: number;
}

export function payableState(p: PayableRow): "Vencida" | "Pagada" | "Abierta" {
  if (p.balanceCop <= 0) return "Pagada";
  return p.daysOverdue > 0 ? "Vencida" : "Abierta";
}

export function payablesSheet(payables: readonly PayableRow[], to: string): WorkbookSheet {
  const rows: WorkbookCell[][] = [
    ["Reporte de cuentas por pagar"],
    [`Corte ${to}`],
    [],
    ["Proveedor", "Compra", "Vencimiento", "Saldo", "Días vencidos", "Estado"],
    ...payables.map((p) => [p.supplierName, p.purchaseNumber, p.dueAt.slice(0, 10), p.balanceCop, p.balanceCop > 0 ? p.daysOverdue : 0, payableState(p)]),
  ];
  return { name: "Cuentas por pagar", columns: [28, 18, 16, 18, 14, 14], rows };
}

export interface PaymentRow {
  number: string;
  paidAt: string;
  supplierName: string;
  paymentMethodName: string;
  valueCop: number;
  reference: string | null;
}

export function supplierPaymentsSheet(payments: readonly PaymentRow[]): WorkbookSheet {
  return {
    name: "Pagos a proveedores",
    columns: [18, 16, 28, 20, 18, 22],
    rows: [
      ["Comprobante", "Fecha", "Proveedor", "Medio de pago", "Valor", "Referencia"],
      ...payments.map((p) => [p.number, p.paidAt.slice(0, 10), p.supplierName, p.paymentMethodName, p.valueCop, p.reference ?? ""]),
    ],
  };
}

export interface ReturnRow {
  number: string;
  returnedAt: string;
  supplierName: string;
  totalCop: number;
  totalQuantity: number;
  reason: string;
}

export function supplierReturnsSheet(returns: readonly ReturnRow[], reasonText: (reason: string) => string): WorkbookSheet {
  return {
    name: "Devoluciones",
    columns: [18, 16, 28, 18, 12, 24],
    rows: [
      ["Documento", "Fecha", "Proveedor", "Total", "Cantidad", "Motivo"],
      ...returns.map((r) => [r.number, r.returnedAt.slice(0, 10), r.supplierName, r.totalCop, r.totalQuantity, reasonText(r.reason)]),
    ],
  };
}

export interface PerformanceRow {
  supplierName: string;
  purchaseCount: number;
  totalPurchasedCop: number;
  walletSharePercent: number;
  returnRatePercent: number;
}

// Reliable delivery is the share of what was bought that was not sent back.
export function performanceSheet(suppliers: readonly PerformanceRow[]): WorkbookSheet {
  const ratio = (percent: number) => Math.round(percent * 10) / 1000;
  return {
    name: "Desempeño proveedores",
    columns: [28, 12, 18, 14, 14, 16],
    rows: [
      ["Proveedor", "Compras", "Valor comprado", "Participación", "Devoluciones", "Entrega confiable"],
      ...suppliers.map((s) => [s.supplierName, s.purchaseCount, s.totalPurchasedCop, ratio(s.walletSharePercent), ratio(s.returnRatePercent), ratio(100 - s.returnRatePercent)]),
    ],
  };
}
