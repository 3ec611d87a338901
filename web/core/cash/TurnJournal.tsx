import { useEffect, useRef, useState } from "react";
import { readMoneyText } from "../format/moneyText";
import { plural } from "../format/plural";
import { MoneyInput } from "../inputs/MoneyInput";
import { broadcastTenantDataChange } from "../api/tenantDataChange";
import { formatBogotaDateTime } from "../format/dates";
import { formatCop } from "../format/money";
import { newUuid } from "../ids";
import type { JournalEntry } from "./cashFigures";
import { HostedUnavailableError, saveTurnNote, voidTurnNote, type NoteDraft } from "./cashHosted";

interface Props {
  tenantId: string;
  sessionId: string;
  open: boolean;
  // Set when this cashier must hand the open shift over first: the shift's
  // responsible, whose evidence the journal is.
  handoffFrom?: string | undefined;
  entries: JournalEntry[];
  loadError: string;
  onReload(): void;
}

const KIND_LABEL: Record<JournalEntry["kind"], string> = { note: "Nota", cash_expense: "Salida", other_income: "Entrada" };
const MAX_AMOUNT = 999_999_999_999;

// The service refuses another cashier's notes in an open shift while the
// branch separates shifts by cashier; the page may have read the rule before.
const HANDOFF_REFUSED =
  "Este turno es de otro cajero. Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia evidencia: ciérralo y abre el tuyo.";

function refusedForHandoff(error: unknown): boolean {
  return (error instanceof Error ? error.message : String(error)).includes("CASH_HANDOFF_REQUIRED");
}

function voidMessage(error: unknown): string {
  if (error instanceof HostedUnavailableError) return "Conéctate para anular esta anotación.";
  if (refusedForHandoff(error)) return HANDOFF_REFUSED;
  const text = error instanceof Error ? error.message : String(error);
  if (text.includes("PORTFOLIO_VOID_JOURNAL_PROTECTED"))
    return "Este ajuste pertenece a la anulación de un abono y conserva su trazabilidad. No se puede anular solo el movimiento de caja.";
  if (text.includes("ADVANCE_JOURNAL_PROTECTED"))
    return "Este movimiento pertenece a un anticipo. Dirección debe devolver su saldo desde Anticipos; no se puede anular solo la entrada o salida de caja.";
  return "No pudimos anularla. Comprueba que el turno siga abierto.";
}

export function TurnJournal({ tenantId, sessionId, open, handoffFrom, entries, loadError, onReload }: Props) {
  const writable = open && handoffFrom === undefined;
  const [kind, setKind] = useState<JournalEntry["kind"]>("cash_expense");
  const [concept, setConcept] = useState("");
  const [amount, setAmount] = useState("");
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState("");
  const [error, setError] = useState("");
  const [voiding, setVoiding] = useState<string | null>(null);
  // The id survives a failed save while the content stays the same.
  const pending = useRef<NoteDraft | null>(null);

  useEffect(() => {
    pending.current = null;
  }, [sessionId]);

  // What the panel says follows the register: once the shift closes, a
  // "your register is still open" line from an earlier save goes away.
  useEffect(() => {
    if (!open) setMessage("");
  }, [open]);
  const shownMessage = open ? message : "";

  const live = entries.filter((e) => !e.voided_at);
  const income = live.filter((e) => e.kind === "other_income").reduce((s, e) => s + e.amount_cop, 0);
  const expenses = live.filter((e) => e.kind === "cash_expense").reduce((s, e) => s + e.amount_cop, 0);
  const trimmed = concept.trim();
  const value = readMoneyText(amount) ?? 0;
  const amountOk = kind === "note" || (value >= 1 && value <= MAX_AMOUNT);
  const valid = trimmed.length >= 2 && trimmed.length <= 120 && amountOk;

  const save = async () => {
    const amountCop = kind === "note" ? 0 : value;
    const previous = pending.current;
    const draft: NoteDraft =
      previous && previous.kind === kind && previous.concept === trimmed && previous.amountCop === amountCop
        ? previous
        : { id: newUuid(), kind, concept: trimmed, amountCop };
    pending.current = draft;
    setSaving(true);
    setError("");
    setMessage("");
    try {
      await saveTurnNote(tenantId, sessionId, draft);
      pending.current = null;
      setConcept("");
      setAmount("");
      setMessage("Guardado. Tu caja sigue abierta: sigue vendiendo con tranquilidad.");
      broadcastTenantDataChange(tenantId, ["cash"]);
    } catch (failure) {
      setError(
        failure instanceof HostedUnavailableError
          ? "Conéctate para guardar. Tu anotación aún no se ha enviado."
          : refusedForHandoff(failure)
            ? HANDOFF_REFUSED
            : "No se confirmó el guardado. Conservamos el texto: revisa tu conexión y reintenta. Si el turno ya cerró, consulta Dirección.",
      );
    } finally {
      setSaving(false);
    }
  };

  const confirmVoid = async (id: string) => {
    setError("");
    setMessage("");
    try {
      await voidTurnNote(tenantId, sessionId, id);
      setMessage("Anotación anulada. El registro se conserva para revisión.");
      broadcastTenantDataChange(tenantId, ["cash"]);
    } catch (failure) {
      setError(voidMessage(failure));
    } finally {
      setVoiding(null);
    }
  };

  return (
    <section className="cash-card" aria-labelledby="cash-journal-title">
      <h3 id="cash-journal-title">Anotaciones del turno</h3>
      <p className="cash-kicker">{`${plural(live.length, "guardada", "guardadas")} · ${open ? "Sin cerrar caja" : "Turno cerrado"}`}</p>
      <p className="cash-hint">
        Registra pagos, ingresos extra o recordatorios al momento. Las ventas y los cobros de cartera ya se registran solos: no los repitas aquí.
      </p>
      <p>{`Entradas: ${formatCop(income)} · Salidas: ${formatCop(expenses)}. ${open ? "Se incluyen una sola vez en el cierre." : "Quedaron incluidas en el cierre."}`}</p>
      {loadError && (
        <p role="alert" className="cash-error">
          {loadError}{" "}
          {loadError.startsWith("No pudimos") && (
            <button type="button" className="cash-link" onClick={onReload}>
              Reintentar
            </button>
          )}
        </p>
      )}
      {writable ? (
        <div className="cash-journal__form">
          <label className="cash-field">
            <span>Qué ocurrió</span>
            <select value={kind} onChange={(e) => setKind(e.target.value as JournalEntry["kind"])}>
              <option value="cash_expense">Salida de efectivo</option>
              <option value="other_income">Entrada de efectivo</option>
              <option value="note">Solo una nota</option>
            </select>
          </label>
          <label className="cash-field">
            <span>Concepto</span>
            <input maxLength={120} placeholder="Ej. Pago de transporte" value={concept} onChange={(e) => setConcept(e.target.value)} />
          </label>
          {kind !== "note" && (
            <label className="cash-field">
              <span>Valor en efectivo</span>
              <MoneyInput value={amount} onChange={setAmount} />
            </label>
          )}
          <button type="button" className="cash-button" disabled={saving || !valid} onClick={save}>
            {saving ? "Guardando…" : "Guardar anotación"}
          </button>
        </div>
      ) : open ? (
        <p className="cash-hint">{`Estas anotaciones son de ${handoffFrom || "otro cajero"}. Registra las tuyas en tu propio turno.`}</p>
      ) : (
        <p className="cash-hint">Turno cerrado: estas anotaciones se conservan como soporte.</p>
      )}
      {shownMessage && <p role="status">{shownMessage}</p>}
      {error && (
        <p role="alert" className="cash-error">
          {error}
        </p>
      )}
      <ul className="cash-journal__list">
        {[...entries].reverse().map((e) => (
          <li key={e.id} className={e.voided_at ? "cash-journal__entry cash-journal__entry--void" : "cash-journal__entry"}>
            <span>{e.concept}</span>
            <small>{`${formatBogotaDateTime(e.created_at)} · ${KIND_LABEL[e.kind]}${e.voided_at ? " · Anulada" : ""}`}</small>
            {e.kind !== "note" && <strong>{formatCop(e.amount_cop)}</strong>}
            {writable && !e.voided_at && !e.is_portfolio_void && (
              <button type="button" className="cash-link" onClick={() => setVoiding(e.id)}>
                Anular
              </button>
            )}
          </li>
        ))}
      </ul>
      {voiding && (
        <div className="cash-dialog-backdrop">
          <div role="dialog" aria-modal="true" aria-label="Anular anotación" className="cash-dialog">
            <p>¿Anular esta anotación? Se conservará el historial.</p>
            <div className="cash-actions">
              <button type="button" className="cash-button" onClick={() => setVoiding(null)}>
                Volver
              </button>
              <button type="button" className="cash-button cash-button--primary" onClick={() => confirmVoid(voiding)}>
                Sí, anular
              </button>
            </div>
          </div>
        </div>
      )}
    </section>
  );
}
