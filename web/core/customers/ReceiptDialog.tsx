import { useEffect, useState } from "react";
import { canVoidPortfolioPayment } from "../api/endpoints/portfolio";
import { formatBogotaDateTime } from "../format/dates";
import { formatCop } from "../format/money";
import { PrintableArea } from "../sale/PrintableArea";
import { documentLabel } from "./customerModel";
import type { PortfolioPayment } from "./portfolioModel";
import { VoidPaymentDialog } from "./VoidPaymentDialog";
import { CustomersDialog } from "./CustomersDialog";
import { useEscape } from "../shell/useEscape";

export interface ReceiptDialogProps {
  tenantId: string;
  tenantName: string;
  payment: PortfolioPayment;
  onVoided(payment: PortfolioPayment): void;
  onClose(): void;
}

export function ReceiptDialog({ tenantId, tenantName, payment, onVoided, onClose }: ReceiptDialogProps) {
  const [canVoid, setCanVoid] = useState(false);
  const [permissionFailed, setPermissionFailed] = useState(false);
  const [voiding, setVoiding] = useState(false);
  const voided = payment.status === "voided";

  useEffect(() => {
    let active = true;
    canVoidPortfolioPayment(tenantId).then(
      (allowed) => active && setCanVoid(allowed === true),
      () => active && setPermissionFailed(true),
    );
    return () => {
      active = false;
    };
  }, [tenantId]);

  useEscape(onClose, !voiding);

  return (
    <CustomersDialog
      titleId="receipt-title"
      title="RECIBO DE CAJA"
      eyebrow={tenantName}
      onClose={onClose}
      over={
        voiding && (
          <VoidPaymentDialog
            tenantId={tenantId}
            payment={payment}
            onVoided={(answer) => {
              setVoiding(false);
              onVoided({ ...payment, status: "voided", voidedAt: answer.created_at, voidedBy: answer.created_by, voidReason: answer.reason });
            }}
            onClose={() => setVoiding(false)}
          />
        )
      }
    >
      <div className="customers-dialog__body">
        <PrintableArea label="Recibo de caja" initialFormat="ticket">
        <div className="customers-receipt">
          <p className="customers-eyebrow">{tenantName}</p>
          <h3>{payment.receiptNumber || "Recibo de caja"}</h3>
          {voided && <p className="customers-voided">ANULADO</p>}
          <dl>
            <dt>Recibimos de</dt>
            <dd>
              {payment.customerName} · {documentLabel(payment.customerDocumentNumber)}
            </dd>
            <dt>Fecha</dt>
            <dd>{payment.receivedAt ? formatBogotaDateTime(payment.receivedAt) : ""}</dd>
            <dt>Abono</dt>
            <dd>
              {formatCop(payment.amountCop)} · {payment.paymentMethodName}
            </dd>
            <dt>Saldo</dt>
            <dd>{formatCop(payment.remainingBalanceAfterCop)}</dd>
            <dt>Operación</dt>
            <dd>{payment.allocations.map((a) => `${a.saleNumber}: ${formatCop(a.amountCop)}`).join(" · ")}</dd>
          </dl>
          {payment.note && <p>Nota: {payment.note}</p>}
          {voided && (
            <>
              <p className="customers-muted">
                {payment.voidedAt ? formatBogotaDateTime(payment.voidedAt) : ""}
                {payment.voidReason ? ` · ${payment.voidReason}` : ""}
              </p>
              <p className="customers-muted">
                Consulta Cartera para conocer el saldo vigente. Este recibo no acredita un pago vigente.
              </p>
            </>
          )}
        </div>
        </PrintableArea>
        {permissionFailed && (
          <p className="customers-note customers-note--error" role="alert">
            No pudimos comprobar el permiso de anulación. Cierra y vuelve a abrir el recibo para reintentar.
          </p>
        )}
        <div className="customers-actions">
          {canVoid && !voided && (
            <button type="button" className="shell-button shell-button--secondary" onClick={() => setVoiding(true)}>
              Anular abono
            </button>
          )}
        </div>
      </div>
    </CustomersDialog>
  );
}
