import { useMemo, useRef, useState, type FormEvent } from "react";
import { readMoneyText, showMoneyText } from "../format/moneyText";
import { MoneyInput } from "../inputs/MoneyInput";
import { recordPortfolioInvoicePayment, recordPortfolioPayment } from "../api/endpoints/portfolio";
import { formatCop } from "../format/money";
import { newUuid } from "../ids";
import { isOfflineQueued } from "../sync/syncTypes";
import { defaultOption, type NamedOption } from "./commercialData";
import { isImportedReceivable, recordLegacyPayment } from "./legacyPortfolio";
import { allocateOldestFirst, paymentFrom, sortOldestFirst, type PortfolioPayment, type Receivable } from "./portfolioModel";
import { PAYMENT_ERRORS, PAYMENT_FALLBACK, procedureText } from "./procedureErrors";
import { CustomersDialog, DialogActions } from "./CustomersDialog";
import { NamedOptions } from "../inputs";
import { useEscape } from "../shell/useEscape";

export const QUEUED_PAYMENT_TEXT =
  "Abono guardado en este equipo. El recibo se habilitará al sincronizar y asignar su consecutivo.";

export interface PaymentDialogProps {
  tenantId: string;
  customerName: string;
  customerId: string;
  receivables: Receivable[];
  chosenId: string | null;
  branches: NamedOption[];
  methods: NamedOption[];
  onRecorded(payment: PortfolioPayment | null, queued: boolean): void;
  onClose(): void;
}

export function PaymentDialog(props: PaymentDialogProps) {
  const { tenantId, customerId, customerName, branches, methods, onRecorded, onClose } = props;
  // System invoices and imported balances are collected apart: the chosen
  // invoice decides which kind the dialog works on.
  const open = useMemo(() => {
    const unpaid = props.receivables.filter((r) => r.balanceCop > 0);
    const chosen = unpaid.find((r) => r.id === props.chosenId);
    const imported = chosen ? isImportedReceivable(chosen) : unpaid.every(isImportedReceivable);
    return sortOldestFirst(unpaid.filter((r) => isImportedReceivable(r) === imported));
  }, [props.receivables, props.chosenId]);
  const importedKind = open.length > 0 && isImportedReceivable(open[0]!);
  const [target, setTarget] = useState<string>(props.chosenId ?? "all");
  const targets = target === "all" ? open : open.filter((r) => r.id === target);
  const targetTotal = targets.reduce((sum, r) => sum + r.balanceCop, 0);
  const first = targets[0];
  const [amountText, setAmountText] = useState(showMoneyText(String((open.find((r) => r.id === props.chosenId) ?? open[0])?.balanceCop ?? "")));
  const [methodId, setMethodId] = useState(defaultOption(methods)?.id ?? "");
  const [branchId, setBranchId] = useState(defaultOption(branches)?.id ?? "");
  const [note, setNote] = useState("");
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [problem, setProblem] = useState("");
  // One request id for the whole life of the dialog, so a retry is recognised.
  const requestId = useRef(newUuid()).current;

  useEscape(() => !savingRef.current && onClose(), true);

  const amount = amountText.trim() === "" ? NaN : (readMoneyText(amountText) ?? NaN);
  const amountValid = Number.isInteger(amount) && amount > 0 && amount <= targetTotal;
  const tooMuch = Number.isInteger(amount) && amount > targetTotal;
  const preview = amountValid ? allocateOldestFirst(amount, targets) : [];

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (savingRef.current || !amountValid || !methodId || !branchId) return;
    savingRef.current = true;
    setSaving(true);
    setProblem("");
    const input = { requestId, amountCop: amount, branchId, customerId, paymentMethodId: methodId, ...(note.trim() ? { note: note.trim() } : {}) };
    try {
      if (importedKind) {
        const answer = await recordLegacyPayment<unknown>(tenantId, input, target === "all" ? null : target);
        onRecorded(paymentFrom((answer as { payment?: unknown })?.payment), false);
      } else if (target !== "all") {
        const answer = await recordPortfolioInvoicePayment<unknown>(tenantId, { ...input, receivableId: target });
        onRecorded(paymentFrom((answer as { payment?: unknown })?.payment), false);
      } else {
        const answer = await recordPortfolioPayment<unknown>(tenantId, input);
        if (isOfflineQueued(answer)) onRecorded(null, true);
        else onRecorded(paymentFrom((answer as { payment?: unknown })?.payment), false);
      }
    } catch (failure) {
      setProblem(procedureText(failure, PAYMENT_ERRORS, PAYMENT_FALLBACK));
      savingRef.current = false;
      setSaving(false);
    }
  }

  return (
    <CustomersDialog titleId="payment-dialog-title" title="Cobro de cartera" eyebrow={customerName} onClose={() => !savingRef.current && onClose()}>
      <form className="customers-dialog__body" onSubmit={submit}>
        <label className="customers-field">
          <span>Factura</span>
          <select value={target} onChange={(e) => setTarget(e.target.value)}>
            {open.map((r) => (
              <option key={r.id} value={r.id}>
                {r.saleNumber} · {formatCop(r.balanceCop)}
              </option>
            ))}
            <option value="all">
              {importedKind ? "Todas las facturas heredadas" : "Todas las facturas de Quarvel"} · Más antiguas primero
            </option>
          </select>
        </label>
        <label className="customers-field">
          <span>¿Cuánto recibiste?</span>
          <MoneyInput value={amountText} onChange={setAmountText} />
        </label>
        <div className="customers-toolbar">
          {first && (
            <button type="button" className="customers-filter" onClick={() => setAmountText(showMoneyText(String(first.balanceCop)))}>
              {first.saleNumber} · {formatCop(first.balanceCop)}
            </button>
          )}
          {targets.length > 1 && (
            <button type="button" className="customers-filter" onClick={() => setAmountText(showMoneyText(String(targetTotal)))}>
              Todo · {formatCop(targetTotal)}
            </button>
          )}
        </div>
        {tooMuch && (
          <p className="customers-note customers-note--error" role="alert">
            El abono supera el saldo de {target === "all" ? "las facturas elegidas" : "la factura seleccionada"}.
          </p>
        )}
        {methods.length === 0 ? (
          <p className="customers-note customers-note--error" role="alert">
            Activa un medio de pago distinto de Crédito propio para registrar el cobro.
          </p>
        ) : (
          <label className="customers-field">
            <span>Medio de pago</span>
            <select value={methodId} onChange={(e) => setMethodId(e.target.value)}>
              <NamedOptions options={methods} />
            </select>
          </label>
        )}
        <label className="customers-field">
          <span>Sucursal y caja</span>
          <select value={branchId} onChange={(e) => setBranchId(e.target.value)}>
            <NamedOptions options={branches} />
          </select>
        </label>
        <label className="customers-field">
          <span>Nota opcional</span>
          <textarea maxLength={300} rows={2} value={note} onChange={(e) => setNote(e.target.value)} />
        </label>
        {preview.length > 0 && (
          <section className="customers-section" aria-label="Así se aplicará el pago">
            <h3>Así se aplicará el pago</h3>
            <ul className="customers-preview">
              {preview.map((p) => (
                <li key={p.receivable.id}>
                  {p.receivable.saleNumber}: {formatCop(p.amountCop)}
                </li>
              ))}
            </ul>
          </section>
        )}
        {problem && <p className="customers-note customers-note--error" role="alert">{problem}</p>}
        <DialogActions
          backLabel="Cancelar"
          onBack={onClose}
          submitLabel={`Registrar ${amountValid ? formatCop(amount) : ""}`.trim()}
          savingLabel="Registrando…"
          saving={saving}
          submitDisabled={!amountValid || !methodId || !branchId}
        />
      </form>
    </CustomersDialog>
  );
}
