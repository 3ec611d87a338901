import { useState } from "react";
import type { PurchasingPaymentMethod } from "../../core/api";
import { formatCop, readMoneyText, showMoneyText } from "../../core/format";
import { MoneyInput } from "../../core/inputs";
import { dueLabel } from "./payablesMath";
import { PurchasingDialog } from "./PurchasingDialog";
import { Alert } from "./PurchasingParts";
import type { SupplierPayable } from "./supplierAccountsApi";

export interface PaymentForm {
  amountCop: number;
  paymentMethodId: string;
  paidAt: string;
  reference: string;
  notes: string;
}

interface PaymentDialogProps {
  payable: SupplierPayable;
  paymentMethods: readonly PurchasingPaymentMethod[];
  today: string;
  saving: boolean;
  error: string | null;
  onPay(form: PaymentForm): void;
  onClose(): void;
}

/** The amount typed, when it is whole pesos above 0; null otherwise. */
function wholeAmount(text: string): number | null {
  const amount = readMoneyText(text);
  return amount !== null && Number.isSafeInteger(amount) && amount > 0 ? amount : null;
}

// Mounted afresh for each payable opened, so it starts on the whole balance,
// the first method and today.
export function PaymentDialog({ payable, paymentMethods, today, saving, error, onPay, onClose }: PaymentDialogProps) {
  const balance = payable.balanceCop;
  const [amountText, setAmountText] = useState(showMoneyText(String(balance)));
  const [methodId, setMethodId] = useState(paymentMethods[0]?.id ?? "");
  const [paidAt, setPaidAt] = useState(today);
  const [reference, setReference] = useState("");
  const [notes, setNotes] = useState("");
  const [detailsOpen, setDetailsOpen] = useState(false);

  const amount = wholeAmount(amountText);
  const typed = amountText.trim() !== "";
  const problem = !typed ? null : amount === null ? "Ingresa pesos completos, sin decimales." : amount > balance ? `Puedes pagar máximo ${formatCop(balance)}.` : null;
  const valid = amount !== null && amount <= balance && methodId !== "" && paidAt !== "" && paidAt <= today;
  const half = Math.max(1, Math.round(balance / 2));
  const close = () => {
    if (!saving) onClose();
  };

  function submit() {
    if (saving || !valid || amount === null) return;
    onPay({ amountCop: amount, paymentMethodId: methodId, paidAt, reference: reference.trim(), notes: notes.trim() });
  }

  const preset = (label: string, value: number | null) => (
    <button
      type="button"
      className="purchasing-preset"
      aria-pressed={value === null ? amountText === "" : amount === value}
      disabled={saving}
      onClick={() => setAmountText(value === null ? "" : showMoneyText(String(value)))}
    >
      <strong>{label}</strong>
      {value === null ? null : <span>{formatCop(value)}</span>}
    </button>
  );

  return (
    <PurchasingDialog kicker="PAGO A PROVEEDOR" title="Paga fácil, sigue avanzando" subtitle={`${payable.supplierName} · Factura ${payable.supplierInvoiceNumber}`} closeLabel="Cerrar pago" onClose={close}>
      <form
        className="purchasing-payment-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <div className="purchasing-payment-balance">
          <span className="purchasing-label">Saldo pendiente</span>
          <strong>{formatCop(balance)}</strong>
          <span className="purchasing-muted">{dueLabel(payable.dueAt, today)}</span>
        </div>
        <fieldset className="purchasing-fieldset" disabled={saving}>
          <legend>¿Cuánto vas a pagar?</legend>
          <div className="purchasing-presets">
            {preset("Todo el saldo", balance)}
            {preset("La mitad", half)}
            {preset("Otro valor", null)}
          </div>
          <label className="purchasing-field">
            <span className="purchasing-label">Valor del pago</span>
            <MoneyInput className="purchasing-input" value={amountText} onChange={setAmountText} problem={problem} ownMessage={false} withSign autoFocus aria-label="Valor del pago" />
          </label>
        </fieldset>
        <fieldset className="purchasing-fieldset" disabled={saving}>
          <legend>¿Con qué le pagas?</legend>
          <div className="purchasing-presets">
            {paymentMethods.map((m) => (
              <button key={m.id} type="button" className="purchasing-preset" aria-pressed={m.id === methodId} onClick={() => setMethodId(m.id)}>
                <strong>{m.name}</strong>
              </button>
            ))}
          </div>
        </fieldset>
        {amount !== null && amount <= balance ? (
          <p className={amount === balance ? "purchasing-ok" : "purchasing-muted"}>
            {amount === balance ? "Con este pago la factura queda al día · Pagada ✓" : `Después de este pago quedas debiendo ${formatCop(balance - amount)}`}
          </p>
        ) : null}
        <button type="button" className="purchasing-collapsible" aria-expanded={detailsOpen} onClick={() => setDetailsOpen((open) => !open)}>
          <span>Agregar referencia o nota</span>
          <span className="purchasing-muted">Opcional</span>
        </button>
        {detailsOpen ? (
          <fieldset className="purchasing-fieldset purchasing-grid" disabled={saving}>
            <label className="purchasing-field">
              <span className="purchasing-label">Fecha de pago</span>
              <input className="purchasing-input" type="date" value={paidAt} max={today} onChange={(event) => setPaidAt(event.target.value)} />
            </label>
            <label className="purchasing-field">
              <span className="purchasing-label">Referencia</span>
              <input className="purchasing-input" value={reference} maxLength={120} onChange={(event) => setReference(event.target.value)} />
            </label>
            <label className="purchasing-field purchasing-field--grow">
              <span className="purchasing-label">Observaciones</span>
              <textarea className="purchasing-input" value={notes} maxLength={500} onChange={(event) => setNotes(event.target.value)} />
            </label>
          </fieldset>
        ) : null}
        <Alert message={error} />
        <div className="purchasing-inline purchasing-dialog__actions">
          <button type="button" className="purchasing-button" disabled={saving} onClick={close}>
            Cancelar
          </button>
          <button type="submit" className="purchasing-button purchasing-button--primary" disabled={saving || !valid}>
            {saving ? "Guardando pago…" : amount === null ? "Revisa el valor del pago" : `Confirmar pago de ${formatCop(amount)}`}
          </button>
        </div>
      </form>
    </PurchasingDialog>
  );
}
