import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  portfolioPaymentVoidContext,
  voidPortfolioPayment,
  type PaymentVoidAnswer,
} from "../api/endpoints/portfolio";
import { formatCop } from "../format/money";
import type { PortfolioPayment } from "./portfolioModel";
import { VOID_ERRORS, VOID_FALLBACK, procedureText } from "./procedureErrors";
import { CustomersDialog, DialogActions } from "./CustomersDialog";
import { NamedOptions } from "../inputs";

interface VoidContext {
  alreadyVoided: boolean;
  shifts: { id: string; label: string }[];
  refundMethods: { id: string; name: string }[];
}

function contextFrom(value: unknown): VoidContext {
  const v = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  const rows = (x: unknown) => (Array.isArray(x) ? (x as Record<string, unknown>[]) : []);
  return {
    alreadyVoided: v.alreadyVoided === true,
    shifts: rows(v.shifts).map((s) => ({ id: String(s.id ?? ""), label: String(s.label ?? s.id ?? "") })),
    refundMethods: rows(v.refundMethods).map((m) => ({ id: String(m.id ?? ""), name: String(m.name ?? "") })),
  };
}

export function canSubmitVoid(state: {
  context: VoidContext | null;
  shiftId: string;
  reason: string;
  confirmed: boolean;
  mode: "recording_error" | "refund";
  refundMethodId: string;
}): boolean {
  if (!state.context || state.context.alreadyVoided) return false;
  if (!state.shiftId || state.reason.trim().length < 8 || !state.confirmed) return false;
  return state.mode !== "refund" || Boolean(state.refundMethodId);
}

export interface VoidPaymentDialogProps {
  tenantId: string;
  payment: PortfolioPayment;
  onVoided(answer: PaymentVoidAnswer): void;
  onClose(): void;
}

export function VoidPaymentDialog({ tenantId, payment, onVoided, onClose }: VoidPaymentDialogProps) {
  const [context, setContext] = useState<VoidContext | null>(null);
  const [loadProblem, setLoadProblem] = useState("");
  const [mode, setMode] = useState<"recording_error" | "refund">("recording_error");
  const [shiftId, setShiftId] = useState("");
  const [refundMethodId, setRefundMethodId] = useState("");
  const [reason, setReason] = useState("");
  const [confirmed, setConfirmed] = useState(false);
  const [saving, setSaving] = useState(false);
  const inFlight = useRef(false);
  const [problem, setProblem] = useState("");

  useEffect(() => {
    let active = true;
    portfolioPaymentVoidContext<unknown>(tenantId, payment.id).then(
      (value) => {
        if (!active) return;
        const c = contextFrom(value);
        setContext(c);
        if (c.shifts.length === 1) setShiftId(c.shifts[0]?.id ?? "");
        if (c.refundMethods.some((m) => m.id === payment.paymentMethodId)) setRefundMethodId(payment.paymentMethodId);
      },
      (failure: unknown) => active && setLoadProblem(procedureText(failure, VOID_ERRORS, VOID_FALLBACK)),
    );
    return () => {
      active = false;
    };
  }, [tenantId, payment.id, payment.paymentMethodId]);

  const enabled = canSubmitVoid({ context, shiftId, reason, confirmed, mode, refundMethodId }) && !saving;

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (inFlight.current || !enabled) return;
    inFlight.current = true;
    setSaving(true);
    setProblem("");
    try {
      const answer = await voidPortfolioPayment(tenantId, {
        paymentId: payment.id,
        expectedAmountCop: payment.amountCop,
        reason: reason.trim(),
        mode,
        cashSessionId: shiftId,
        refundPaymentMethodId: mode === "refund" ? refundMethodId : null,
        reference: null,
      });
      onVoided(answer);
    } catch (failure) {
      // Only known code words have their own text; anything else may have
      // gone through, so the user is told to retry with the same data.
      setProblem(procedureText(failure, VOID_ERRORS, VOID_FALLBACK, false));
    } finally {
      inFlight.current = false;
      setSaving(false);
    }
  }

  return (
    <CustomersDialog titleId="void-title" title={<>Anular abono {payment.receiptNumber} · {formatCop(payment.amountCop)}</>} eyebrow="Cartera · corrección autorizada" onClose={() => !inFlight.current && onClose()}>
      <form className="customers-dialog__body" onSubmit={submit}>
        {loadProblem && <p className="customers-note customers-note--error" role="alert">{loadProblem}</p>}
        {context?.alreadyVoided && (
          <p className="customers-note customers-note--error" role="alert">
            Este abono ya fue anulado. Cierra y actualiza el historial.
          </p>
        )}
        <fieldset className="customers-section">
          <label>
            <input type="radio" name="void-mode" checked={mode === "recording_error"} onChange={() => setMode("recording_error")} />{" "}
            Registro equivocado: no recibimos ese dinero
          </label>
          <label>
            <input type="radio" name="void-mode" checked={mode === "refund"} onChange={() => setMode("refund")} /> Recibimos el
            dinero y lo devolvemos
          </label>
        </fieldset>
        <label className="customers-field">
          <span>Turno</span>
          <select value={shiftId} onChange={(e) => setShiftId(e.target.value)}>
            <option value="">Selecciona el turno</option>
            {context?.shifts.map((s) => (
              <option key={s.id} value={s.id}>
                {s.label}
              </option>
            ))}
          </select>
        </label>
        {mode === "refund" && (
          <label className="customers-field">
            <span>Medio de devolución</span>
            <select value={refundMethodId} onChange={(e) => setRefundMethodId(e.target.value)}>
              <option value="">Selecciona el medio</option>
              <NamedOptions options={context?.refundMethods ?? []} />
            </select>
          </label>
        )}
        <label className="customers-field">
          <span>Motivo</span>
          <textarea rows={2} value={reason} onChange={(e) => setReason(e.target.value)} />
        </label>
        <label>
          <input type="checkbox" checked={confirmed} onChange={(e) => setConfirmed(e.target.checked)} /> Confirmo que este
          abono debe anularse
        </label>
        {problem && <p className="customers-note customers-note--error" role="alert">{problem}</p>}
        <DialogActions backLabel="Cancelar" onBack={onClose} submitLabel="Anular abono" savingLabel="Anulando…" saving={saving} submitDisabled={!enabled} />
      </form>
    </CustomersDialog>
  );
}
