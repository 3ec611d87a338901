import { useRef, useState } from "react";
import { errorMessage, recordWithholdingRemittance, type Purchase, type PurchaseWithholding, type RemittanceStatus } from "../../core/api";
import { formatBogotaDateTime, formatCop } from "../../core/format";
import { withholdingName } from "./purchaseMath";
import { OutcomeLine, type Outcome } from "./PurchasingParts";

const REMITTANCE_LABELS: Record<RemittanceStatus, string> = { unknown: "Sin confirmar", unremitted: "No remitida", remitted: "Remitida" };

interface DeclarationBlockProps {
  tenantId: string;
  purchase: Purchase;
  isDirection: boolean;
}

export function WithholdingDeclarationBlock({ tenantId, purchase, isDirection }: DeclarationBlockProps) {
  return (
    <details className="purchasing-details purchasing-declaration">
      <summary>Revisar retenciones · {purchase.number}</summary>
      <p className="purchasing-muted">
        Declara el estado únicamente con soporte verificable. Esto no registra un pago ni modifica importes, cierres o devoluciones anteriores. Lo ya remitido o pendiente de conciliación requiere revisión contable autorizada; no se revierte automáticamente.
      </p>
      {purchase.withholdings.map((w) => (
        <DeclarationForm key={w.id} tenantId={tenantId} initial={w} isDirection={isDirection} />
      ))}
    </details>
  );
}

function DeclarationForm({ tenantId, initial, isDirection }: { tenantId: string; initial: PurchaseWithholding; isDirection: boolean }) {
  const [withholding, setWithholding] = useState(initial);
  const recorded = withholding.remittanceStatus ?? "unknown";
  const [status, setStatus] = useState<"" | "unremitted" | "remitted">(recorded === "unknown" ? "" : recorded);
  const [reference, setReference] = useState("");
  const [confirmed, setConfirmed] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [feedback, setFeedback] = useState<Outcome | null>(null);
  const name = withholdingName(withholding);
  const trimmed = reference.trim();
  const ready = status !== "" && trimmed.length >= 8 && trimmed.length <= 200 && confirmed && !saving;

  async function save() {
    if (savingRef.current || !ready) return;
    const declared = status as Exclude<typeof status, "">;
    savingRef.current = true;
    setSaving(true);
    setFeedback(null);
    try {
      const answer = await recordWithholdingRemittance(tenantId, withholding.id, { status: declared, reference: trimmed });
      setWithholding(answer.withholding);
      setConfirmed(false);
      setFeedback({ ok: true, text: "Declaración guardada con trazabilidad. Los importes no cambiaron." });
    } catch (failure) {
      setFeedback({ ok: false, text: errorMessage(failure, "No pudimos confirmar la declaración. Puedes reintentar con los mismos datos.") });
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  return (
    <form
      className="purchasing-declaration__form"
      aria-label={`Declaración de ${name}`}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <p>
        <strong>
          {name} · {formatCop(withholding.valueCop)}
        </strong>
      </p>
      <p>Estado registrado: {REMITTANCE_LABELS[recorded]}</p>
      {withholding.remittanceReference ? <p>Soporte: {withholding.remittanceReference}</p> : null}
      {withholding.remittanceRecordedAt ? <p>Declaración registrada: {formatBogotaDateTime(withholding.remittanceRecordedAt)}</p> : null}
      {isDirection ? (
        <>
          <label className="purchasing-field">
            <span className="purchasing-label">Estado según el soporte</span>
            <select
              className="purchasing-input"
              value={status}
              onChange={(event) => {
                setStatus(event.target.value as typeof status);
                setConfirmed(false);
              }}
            >
              <option value="">Selecciona un estado confirmado</option>
              {recorded !== "remitted" ? <option value="unremitted">No remitida</option> : null}
              <option value="remitted">Remitida</option>
            </select>
          </label>
          <label className="purchasing-field">
            <span className="purchasing-label">Referencia o soporte de la declaración</span>
            <input
              className="purchasing-input"
              required
              minLength={8}
              maxLength={200}
              value={reference}
              onChange={(event) => {
                setReference(event.target.value);
                setConfirmed(false);
              }}
            />
          </label>
          <label className="purchasing-check">
            <input type="checkbox" checked={confirmed} onChange={(event) => setConfirmed(event.target.checked)} />
            <span>Confirmo que el soporte respalda este estado. Una retención remitida no se puede marcar como no remitida.</span>
          </label>
          {saving ? <p className="purchasing-muted">Guardando el soporte; no cierres esta vista.</p> : null}
          <button type="submit" className="purchasing-button purchasing-button--primary" disabled={!ready}>
            {saving ? "Guardando declaración…" : "Guardar declaración"}
          </button>
        </>
      ) : (
        <p className="purchasing-muted">Solo Dirección puede registrar esta declaración.</p>
      )}
      <OutcomeLine outcome={feedback} />
    </form>
  );
}
