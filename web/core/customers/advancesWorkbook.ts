// The advances history as a workbook: one row per receipt and one per use or refund.
import type { WorkbookSheet } from "../spreadsheet";
import { applicationLabel, type AdvanceReceipt } from "./advanceLedger";

export function advanceTotals(receipts: AdvanceReceipt[]) {
  return receipts.reduce(
    (t, r) => ({
      receivedCop: t.receivedCop + r.movement.amountCop,
      usedCop: t.usedCop + r.usedCop,
      refundedCop: t.refundedCop + r.refundedCop,
      availableCop: t.availableCop + r.availableCop,
    }),
    { receivedCop: 0, usedCop: 0, refundedCop: 0, availableCop: 0 },
  );
}

export function buildAdvancesWorkbook(receipts: AdvanceReceipt[], from: string, to: string): WorkbookSheet[] {
  const totals = advanceTotals(receipts);
  return [
    {
      name: "Anticipos",
      rows: [
        ["Quarvel POS"],
        ["Historial de anticipos"],
        [`Periodo ${from} a ${to}`],
        ["Uso y saldo", "Utilizado y devuelto cuentan lo aplicado a cada comprobante hasta hoy; disponible es lo que queda."],
        ["Distribución", "Cada uso o devolución se toma de los comprobantes del mismo cliente, del más antiguo al más reciente."],
        ["Recibido", totals.receivedCop, "Utilizado", totals.usedCop, "Devuelto", totals.refundedCop, "Disponible", totals.availableCop],
        [],
        ["Comprobante", "Fecha recibida", "Cliente", "Identificación", "Medio recibido", "Recibido COP", "Utilizado COP",
          "Devuelto COP", "Disponible COP", "Referencia"],
        ...receipts.map((r) => [
          r.movement.number,
          r.movement.effectiveOn,
          r.movement.customerName,
          r.movement.customerDocument,
          r.movement.paymentMethodName,
          r.movement.amountCop,
          r.usedCop,
          r.refundedCop,
          r.availableCop,
          r.movement.reference,
        ]),
      ],
    },
    {
      name: "Utilizaciones y devoluciones",
      rows: [
        ["Comprobante de origen", "Cliente", "Fecha del movimiento", "Movimiento", "Factura / medio", "Valor COP"],
        ...receipts.flatMap((r) =>
          r.applications.map((a) => [
            r.movement.number,
            r.movement.customerName,
            a.movement.effectiveOn || a.movement.createdAt.slice(0, 10),
            applicationLabel(a),
            a.movement.kind === "applied" ? (a.movement.saleNumber ?? "") : a.movement.paymentMethodName,
            a.amountCop,
          ]),
        ),
      ],
    },
  ];
}
