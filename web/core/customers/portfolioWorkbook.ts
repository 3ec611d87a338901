// The accounting workbook of the portfolio for a period of Bogotá dates.
import { formatBogotaDateTime } from "../format/dates";
import { bogotaBusinessDate } from "../format/dates";
import { formatCop } from "../format/money";
import type { WorkbookSheet } from "../spreadsheet";
import { dayNumber, type Portfolio, type Receivable } from "./portfolioModel";

const NOON = 12 * 3_600_000;

function businessDateOf(at: string): string {
  const t = Date.parse(at);
  return Number.isNaN(t) ? at.slice(0, 10) : bogotaBusinessDate(new Date(t));
}

// Whole days from the due date to the cut date, both at noon UTC.
export function daysOverdue(dueAt: string, cut: string): number {
  const due = dayNumber(dueAt);
  const to = dayNumber(cut);
  if (due === null || to === null) return 0;
  return Math.max(0, Math.round((to * 86_400_000 + NOON - (due * 86_400_000 + NOON)) / 86_400_000));
}

export function agingBucket(days: number): string {
  if (days <= 0) return "Al día";
  if (days <= 30) return "1–30 días";
  if (days <= 60) return "31–60 días";
  if (days <= 90) return "61–90 días";
  return "Más de 90 días";
}

const STATUS_TEXT: Record<Receivable["status"], string> = {
  paid: "Pagada",
  overdue: "Vencida",
  due_soon: "Por vencer",
  current: "Al día",
};

const BEHAVIOUR_TEXT = { early: "Paga antes", on_time: "Paga a tiempo", late: "Paga tarde" } as const;

export function buildPortfolioWorkbook(portfolio: Portfolio, from: string, to: string): WorkbookSheet[] {
  const inPeriod = (at: string) => {
    const day = businessDateOf(at);
    return day >= from && day <= to;
  };
  const receivables = portfolio.receivables.filter((r) => inPeriod(r.issuedAt));
  const payments = portfolio.payments.filter((p) => inPeriod(p.receivedAt));
  const valid = payments.filter((p) => p.status !== "voided");
  const aging = receivables.map((r) => ({ r, days: r.balanceCop > 0 ? daysOverdue(r.dueAt, to) : 0 }));
  const overdue = aging.filter(({ r, days }) => r.balanceCop > 0 && agingBucket(days) !== "Al día");
  const sum = (values: number[]) => values.reduce((a, b) => a + b, 0);
  const principal = sum(receivables.map((r) => r.principalCop));
  const interest = sum(receivables.map((r) => r.interestCop));
  const names = new Map(portfolio.payments.map((p) => [p.customerId, p.customerName]));
  for (const r of portfolio.receivables) names.set(r.customerId, r.customerName);

  return [
    {
      name: "Resumen",
      columns: [30, 22, 22],
      rows: [
        ["Reporte de cartera"],
        [`Desde ${from}`],
        [`Hasta ${to}`],
        [],
        ["Indicador", "Valor", "Lectura"],
        ["Facturas a crédito del periodo", receivables.length, "Documentos emitidos"],
        ["Capital originado", principal, "Antes de intereses"],
        ["Intereses causados", interest, "Según reglas configuradas"],
        ["Total por cobrar originado", principal + interest, "Capital + intereses"],
        ["Saldo actual de esas facturas", sum(receivables.map((r) => r.balanceCop)), "Saldo vigente al descargar"],
        ["Abonos recibidos en el periodo", sum(valid.map((p) => p.amountCop)), `${valid.length} recibos vigentes`],
        ["Facturas vencidas al corte", overdue.length, `Corte ${to}`],
        ["Saldo vencido al corte", sum(overdue.map(({ r }) => r.balanceCop)), "Base para seguimiento y deterioro"],
        [],
        ["Nota contable"],
        [
          "La antigüedad facilita conciliación y evaluación de deterioro; el saldo mostrado es el saldo actual registrado en Quarvel POS.",
        ],
      ],
    },
    {
      name: "Cartera",
      rows: [
        ["Factura", "Cliente", "Documento cliente", "Fecha emisión", "Fecha vencimiento", "Capital", "Intereses",
          "Total por cobrar", "Abonado", "Saldo actual", "Días vencidos al corte", "Antigüedad", "Estado actual"],
        ...aging.map(({ r, days }) => [
          r.saleNumber,
          r.customerName,
          r.customerDocumentNumber,
          businessDateOf(r.issuedAt),
          r.dueAt,
          r.principalCop,
          r.interestCop,
          r.totalDueCop,
          r.paidCop,
          r.balanceCop,
          days,
          agingBucket(days),
          STATUS_TEXT[r.status],
        ]),
      ],
    },
    {
      name: "Abonos",
      rows: [
        ["Recibo", "Fecha", "Cliente", "Documento cliente", "Sucursal", "Medio de pago", "Valor abonado",
          "Saldo posterior", "Facturas aplicadas", "Nota", "Estado", "Fecha anulación", "Motivo anulación"],
        ...payments.map((p) => [
          p.receiptNumber || p.id,
          p.receivedAt ? formatBogotaDateTime(p.receivedAt) : "",
          p.customerName,
          p.customerDocumentNumber,
          p.branchName,
          p.paymentMethodName,
          p.amountCop,
          p.remainingBalanceAfterCop,
          p.allocations.map((a) => `${a.saleNumber}: ${formatCop(a.amountCop)}`).join(" · "),
          p.note,
          p.status === "voided" ? "ANULADO" : "Vigente",
          p.voidedAt ? formatBogotaDateTime(p.voidedAt) : "",
          p.voidReason ?? "",
        ]),
      ],
    },
    {
      name: "Comportamiento",
      rows: [
        ["Cliente", "Pagos", "Total pagado", "Antes de tiempo", "A tiempo", "Tarde", "Promedio días vs vencimiento",
          "Comportamiento"],
        ...portfolio.customerPaymentBehaviors.map((b) => [
          names.get(b.customerId) ?? "",
          b.paymentCount,
          b.totalPaidCop,
          b.earlyCount,
          b.onTimeCount,
          b.lateCount,
          b.averageDaysFromDueDate,
          b.paymentCount > 0 ? BEHAVIOUR_TEXT[b.status] : "Sin historial",
        ]),
      ],
    },
  ];
}
