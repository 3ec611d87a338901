import { formatCop } from "../../core/format";
import type { PaymentMethodOption } from "../../core/sale";
import { CREDIT_NOTE, MAX_REFUND_ROWS, refundableMethods, type RefundRow } from "./remittanceModel";
import { NamedOptions } from "../../core/inputs";

interface Props {
  refundableCop: number;
  methods: PaymentMethodOption[];
  creditNoteAllowed: boolean;
  rows: RefundRow[];
  disabled: boolean;
  onRows(rows: RefundRow[]): void;
}

export function RefundEditor({ refundableCop, methods, creditNoteAllowed, rows, disabled, onRows }: Props) {
  const offered = refundableMethods(methods);
  const change = (index: number, patch: Partial<RefundRow>) => onRows(rows.map((r, i) => (i === index ? { ...r, ...patch } : r)));
  return (
    <fieldset className="remittance-refunds" disabled={disabled}>
      <legend>¿Cómo se devuelve el dinero recibido?</legend>
      {refundableCop === 0 ? (
        <p>No hay dinero recibido por devolver. Se anula la deuda y se recuperan los saldos utilizados.</p>
      ) : (
        <>
          <p>Dinero a devolver: {formatCop(refundableCop)}. La deuda pendiente no se devuelve como dinero.</p>
          {rows.map((row, index) => {
            const n = index + 1;
            return (
              <div key={index} className="remittance-refunds__row">
                <label>
                  <span>Medio de devolución {n}</span>
                  <select value={row.method} onChange={(e) => change(index, { method: e.target.value })}>
                    <option value="">Seleccionar</option>
                    <NamedOptions options={offered} />
                    {creditNoteAllowed ? <option value={CREDIT_NOTE}>Nota crédito interna · saldo a favor</option> : null}
                  </select>
                </label>
                <label>
                  <span>Valor a devolver {n}</span>
                  <input type="number" min={1} max={999_999_999_999} step={1} value={row.amount} onChange={(e) => change(index, { amount: e.target.value })} />
                </label>
                <label>
                  <span>Referencia {n} (opcional)</span>
                  <input maxLength={120} value={row.reference} onChange={(e) => change(index, { reference: e.target.value })} />
                </label>
                {rows.length >= 2 ? (
                  <button type="button" className="shell-button shell-button--ghost" aria-label={`Quitar devolución ${n}`} onClick={() => onRows(rows.filter((_, i) => i !== index))}>
                    Quitar
                  </button>
                ) : null}
              </div>
            );
          })}
          {rows.length < MAX_REFUND_ROWS ? (
            <button type="button" className="shell-button shell-button--secondary" onClick={() => onRows([...rows, { method: "", amount: "", reference: "" }])}>
              Agregar otro medio
            </button>
          ) : null}
        </>
      )}
    </fieldset>
  );
}
