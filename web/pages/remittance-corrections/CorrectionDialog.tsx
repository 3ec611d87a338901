// The last review of a correction: how the remittance ends up paid, the
// internal note and, for a replacement, the refund of what the original took.
import { useEffect, useRef, useState, type KeyboardEvent, type MutableRefObject } from "react";
import { ApiResponseError, errorMessage, listSalesCreditNotes } from "../../core/api";
import { formatCop } from "../../core/format";
import { MoneyAmountField, NamedOptions } from "../../core/inputs";
import { newUuid } from "../../core/ids";
import {
  methodRoles,
  type PaymentMode,
  creditNotesFrom,
  type CommercialData,
  type CreditNote,
  type SalePayment,
  SplitPaymentEditor,
} from "../../core/sale";
import {
  cashMethodOf,
  correctionRequest,
  offeredMethods,
  paymentModeOf,
  paymentsForMode,
  paymentsValid,
  NOTE_TOO_SHORT,
  PAYMENTS_INVALID,
  REPLACEMENT_UNCONFIRMED,
  type CorrectionContext,
  type CorrectionTotals,
  type EditorLine,
} from "./correctionModel";
import { RefundEditor } from "./RefundEditor";
import { postCorrection } from "./remittanceRequests";
import { refundRowsValid, type RefundRow, type SaleRecord } from "./remittanceModel";

export interface CorrectionDraft {
  payments: SalePayment[];
  note: string;
  refundRows: RefundRow[];
  confirmed: boolean;
}

interface Props {
  tenantId: string;
  sale: SaleRecord;
  context: CorrectionContext;
  revision: number;
  lines: EditorLine[];
  totals: CorrectionTotals;
  requestId: MutableRefObject<string | null>;
  draft: CorrectionDraft;
  onDraft(patch: Partial<CorrectionDraft>): void;
  commercial: CommercialData;
  onClose(): void;
  onSaved(answer: unknown): void;
  onStale(): void;
}

const MODES: { mode: PaymentMode; label: string }[] = [
  { mode: "cash", label: "Efectivo" },
  { mode: "other", label: "Otro medio" },
  { mode: "split", label: "Combinar pagos" },
];

const STALE_MARK = "cambió mientras la corregías";

export function CorrectionDialog(props: Props) {
  const { tenantId, sale, context, revision, lines, totals, requestId, draft, onDraft, commercial, onClose, onSaved, onStale } = props;
  const replacement = context.mode === "replacement";
  const total = totals.totalCop;
  const offered = offeredMethods(commercial.paymentMethods, replacement);
  const cash = cashMethodOf(offered);
  const others = offered.filter((m) => m.id !== cash?.id);
  const roles = methodRoles(offered, commercial.creditSettings.paymentMethodId);
  const payments = total === 0 ? [] : draft.payments;
  const mode = paymentModeOf(payments, cash?.id);
  const paymentSum = payments.reduce((s, p) => s + p.amountCop, 0);
  const rowsValid = refundRowsValid(draft.refundRows, context.refundableCop, commercial.paymentMethods, context.creditNoteAllowed);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const [cashReceived, setCashReceived] = useState("");
  const [creditNotes, setCreditNotes] = useState<CreditNote[]>([]);
  const savingRef = useRef(false);
  const dialogRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    dialogRef.current?.querySelector<HTMLElement>("input:not([disabled]), select:not([disabled]), textarea:not([disabled])")?.focus();
  }, []);

  // A replacement may spend the customer's credit notes.
  useEffect(() => {
    if (!replacement || !sale.customerId) return undefined;
    let live = true;
    listSalesCreditNotes(tenantId, sale.customerId).then(
      (answer) => live && setCreditNotes(creditNotesFrom(answer)),
      () => live && setCreditNotes([]),
    );
    return () => {
      live = false;
    };
  }, [replacement, tenantId, sale.customerId]);

  const canSave = !saving && paymentsValid(payments, total, offered) && (!replacement || (draft.confirmed && rowsValid));

  async function save() {
    if (savingRef.current) return;
    if (replacement && !(draft.confirmed && rowsValid)) {
      setError(REPLACEMENT_UNCONFIRMED);
      return;
    }
    if (!paymentsValid(payments, total, offered)) {
      setError(PAYMENTS_INVALID);
      return;
    }
    if (draft.note.trim().length < 8) {
      setError(NOTE_TOO_SHORT);
      return;
    }
    savingRef.current = true;
    setSaving(true);
    setError("");
    if (!requestId.current) requestId.current = newUuid();
    try {
      const answer = await postCorrection(
        tenantId,
        sale.id,
        correctionRequest({
          expectedRevision: revision,
          requestId: requestId.current,
          internalNote: draft.note,
          lines,
          payments,
          replacement,
          refundRows: draft.refundRows,
          refundableCop: context.refundableCop,
        }),
      );
      requestId.current = null;
      onSaved(answer);
    } catch (e) {
      const message = errorMessage(e, "No pudimos guardar la corrección.");
      setError(message);
      // Someone else corrected it meanwhile: the page reads its current version.
      if (e instanceof ApiResponseError && e.status === 409 && message.includes(STALE_MARK)) onStale();
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  const saveLatest = useRef(save);
  saveLatest.current = save;
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.repeat) return;
    if (event.key === "F2") {
      event.preventDefault();
      event.stopPropagation();
      if (!saving) void saveLatest.current();
      return;
    }
    if (event.key === "Escape") {
      event.preventDefault();
      if (!saving) onClose();
      return;
    }
    const controls = Array.from(
      dialogRef.current?.querySelectorAll<HTMLElement>("button, input, select, textarea") ?? [],
    ).filter((c) => !(c as HTMLInputElement).disabled);
    const index = controls.indexOf(event.target as HTMLElement);
    if (event.key === "Tab" && controls.length > 0) {
      event.preventDefault();
      const step = event.shiftKey ? -1 : 1;
      controls[(index + step + controls.length) % controls.length]?.focus();
      return;
    }
    const target = event.target as HTMLElement;
    if (
      event.key === "Enter" &&
      (target instanceof HTMLSelectElement || (target instanceof HTMLInputElement && target.type !== "radio" && target.type !== "checkbox"))
    ) {
      event.preventDefault();
      controls[index + 1]?.focus();
    }
  };

  const setPayments = (next: SalePayment[]) => onDraft({ payments: next });
  const single = payments[0];

  return (
    <div className="shell-dialog-backdrop">
      <div ref={dialogRef} className="shell-dialog remittance-dialog" role="dialog" aria-modal="true" aria-labelledby="correction-dialog-title" onKeyDown={onKeyDown}>
        <header className="remittance-dialog__header">
          <div>
            <p className="shell-dialog__kicker">Última revisión · {sale.number}</p>
            <h2 id="correction-dialog-title" className="shell-dialog__title">Valida la corrección y sus pagos</h2>
          </div>
          <button type="button" className="shell-button shell-button--ghost" aria-label="Cerrar validación" disabled={saving} onClick={onClose}>
            ×
          </button>
        </header>
        <p>
          {sale.customerName} · Confirma cómo queda pagada la remisión. Guardar{" "}
          {replacement ? "conserva el original anulado y guarda su reemplazo, sin reescribir cierres anteriores." : "actualiza el documento existente; no crea otra venta."}
        </p>
        <dl className="remittance-facts">
          <div><dt>Documento</dt><dd>Remisión · {sale.number}</dd></div>
          <div><dt>Sucursal</dt><dd>{sale.branchName || "—"}</dd></div>
          <div><dt>Bodega</dt><dd>{sale.locationName || "—"}</dd></div>
          <div><dt>Cliente</dt><dd>{sale.customerName || "—"}</dd></div>
          <div><dt>Vendedor</dt><dd>{sale.sellerName || "—"}</dd></div>
          <div><dt>Productos</dt><dd>{lines.length} líneas</dd></div>
          <div><dt>Venta antes de descuentos</dt><dd>{formatCop(totals.grossCop)}</dd></div>
          <div><dt>Descuentos conservados</dt><dd>{formatCop(totals.discountsCop)}</dd></div>
        </dl>
        <dl className="remittance-facts" aria-label="Totales">
          <div><dt>Subtotal</dt><dd>{formatCop(total)}</dd></div>
          <div><dt>IVA</dt><dd>{formatCop(0)}</dd></div>
          <div><dt>Total</dt><dd>{formatCop(total)}</dd></div>
        </dl>

        {total === 0 ? (
          <p>El nuevo total es {formatCop(0)}: la remisión queda sin pagos y no se espera dinero por ella.</p>
        ) : (
          <>
            <fieldset className="sale-modes">
              <legend>Medio de pago</legend>
              {MODES.map((m) => {
                const unavailable = (m.mode === "cash" && !cash) || (m.mode === "other" && others.length === 0);
                return (
                  <label key={m.mode} className={m.mode === mode ? "sale-modes__option is-active" : "sale-modes__option"}>
                    <input
                      type="radio"
                      name="correction-payment-mode"
                      value={m.mode}
                      checked={m.mode === mode}
                      disabled={saving || unavailable}
                      onChange={() => setPayments(paymentsForMode(m.mode, total, payments, offered))}
                    />
                    {m.label}
                  </label>
                );
              })}
            </fieldset>
            {mode === "split" ? (
              <SplitPaymentEditor
                payments={payments}
                onChange={setPayments}
                methods={offered}
                roles={roles}
                total={total}
                creditNotes={creditNotes}
                advanceBalance={replacement ? context.advanceRestoredCop : 0}
                creditBlocked={false}
                creditTermDays={commercial.creditSettings.termDays}
                cashReceivedText={cashReceived}
                onCashReceived={setCashReceived}
                disabled={saving}
              />
            ) : (
              <div className="correction-single">
                {mode === "other" ? (
                  <label>
                    <span>Selecciona el medio</span>
                    <select
                      value={single?.paymentMethodId ?? ""}
                      disabled={saving}
                      onChange={(e) => setPayments([{ ...(single ?? { amountCop: total }), paymentMethodId: e.target.value, amountCop: total }])}
                    >
                      <NamedOptions options={others} />
                    </select>
                  </label>
                ) : null}
                <label>
                  <span>Valor a aplicar</span>
                  <MoneyAmountField amountCop={single?.amountCop ?? 0} disabled={saving} onAmount={(v) => single && setPayments([{ ...single, amountCop: v }])} />
                </label>
                <label>
                  <span>Referencia (opcional)</span>
                  <input maxLength={120} value={single?.reference ?? ""} disabled={saving} onChange={(e) => single && setPayments([{ ...single, reference: e.target.value }])} />
                </label>
              </div>
            )}
          </>
        )}
        <dl className="remittance-facts">
          <div><dt>Nuevo total</dt><dd>{formatCop(total)}</dd></div>
          <div><dt>Pagos</dt><dd>{formatCop(paymentSum)}</dd></div>
        </dl>
        <label className="remittance-field">
          <span>Nota interna obligatoria</span>
          <textarea maxLength={500} rows={3} placeholder="Explica por qué corriges esta remisión." value={draft.note} disabled={saving} onChange={(e) => onDraft({ note: e.target.value })} />
        </label>

        {replacement ? (
          <section className="remittance-card" aria-label="Reemplazo autorizado">
            <h3>Reemplazo autorizado</h3>
            <p><strong>Conserva el cierre y confirma los movimientos actuales</strong></p>
            <p>
              La deuda pendiente actual es {formatCop(context.remainingCop)}. El original se anula y el reemplazo crea su propio saldo según los pagos elegidos arriba. Los abonos anteriores no se borran ni se trasladan silenciosamente.
            </p>
            <p>
              Si eliges devolver dinero, confirma la devolución y el cobro del reemplazo: ambos se registran ahora. Si eliges saldo a favor, selecciona Nota crédito arriba para utilizarlo sin cobrar otra vez; cualquier sobrante queda disponible.
            </p>
            {context.advanceRestoredCop > 0 ? <p>Se recuperan {formatCop(context.advanceRestoredCop)} de anticipos; usa Anticipo arriba si deben aplicarse al reemplazo.</p> : null}
            <RefundEditor
              refundableCop={context.refundableCop}
              methods={commercial.paymentMethods}
              creditNoteAllowed={context.creditNoteAllowed}
              rows={draft.refundRows}
              disabled={saving}
              onRows={(rows) => onDraft({ refundRows: rows })}
            />
            <label className="remittance-check">
              <input type="checkbox" checked={draft.confirmed} disabled={saving} onChange={(e) => onDraft({ confirmed: e.target.checked })} />
              Confirmo el reemplazo y los pagos/devoluciones seleccionados; el cierre anterior se conserva.
            </label>
          </section>
        ) : null}

        {error ? (
          <p className="remittance-alert" role="alert">
            {error}
          </p>
        ) : null}
        <footer className="remittance-dialog__footer">
          <button type="button" className="shell-button shell-button--secondary" disabled={saving} onClick={onClose}>
            Volver a productos
          </button>
          <button type="button" className="shell-button shell-button--primary" disabled={!canSave} onClick={() => void save()}>
            {saving ? "Guardando…" : "Guardar corrección · F2"}
          </button>
        </footer>
      </div>
    </div>
  );
}
