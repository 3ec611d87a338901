import { useRef, useState } from "react";
import { errorMessage, type Purchase, type PurchasingBootstrap } from "../../core/api";
import { bogotaBusinessDate, formatCop } from "../../core/format";
import { newUuid } from "../../core/ids";
import type { ShellPageProps } from "../../core/shell";
import { formatQuantity } from "./purchaseMath";
import { Alert, FilterSelect, OutcomeLine, useNewestAnswer, type Outcome } from "./PurchasingParts";
import { RETURN_REASONS, ReturnVoucher } from "./ReturnVoucher";
import { listSupplierReturns, returnToSupplier, type ReturnReason, type SupplierReturn, type SupplierReturnRequest } from "./supplierAccountsApi";
import { WithholdingDeclarationBlock } from "./WithholdingDeclaration";

interface ReturnsViewProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
  onReload(): void;
}

/** What can still go back of a purchase line. */
export function returnable(line: Purchase["lines"][number]): number {
  return Math.max(0, line.quantity - line.returnedQuantity);
}

// The typed quantity, kept between 0 and what can still go back.
export function cappedQuantity(text: string, max: number): string {
  if (text.trim() === "") return "";
  const value = Number(text);
  if (!Number.isFinite(value) || value < 0) return "0";
  return value > max ? String(max) : text;
}

export function ReturnsView({ tenantId, tenantName, branding, isActive, isDirection, bootstrap, onReload }: ReturnsViewProps) {
  const [supplierId, setSupplierId] = useState("");
  const [purchaseId, setPurchaseId] = useState("");
  const [reason, setReason] = useState<ReturnReason>("defective");
  const [quantities, setQuantities] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<Outcome | null>(null);
  const [history, setHistory] = useState<SupplierReturn[]>([]);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [voucher, setVoucher] = useState<SupplierReturn | null>(null);
  const savingRef = useRef(false);
  const held = useRef<{ fingerprint: string; key: string } | null>(null);
  const historyError = useNewestAnswer(isActive, () => listSupplierReturns(tenantId), (answer) => setHistory(answer.returns), "No pudimos cargar las devoluciones.", [tenantId, bootstrap]);

  const purchases = bootstrap.recentPurchases.filter((p) => !supplierId || p.supplierId === supplierId);
  const purchase = bootstrap.recentPurchases.find((p) => p.id === purchaseId) ?? null;
  const chosen = purchase ? purchase.lines.map((line) => ({ line, quantity: Number(quantities[line.id] || 0) })).filter((e) => e.quantity > 0) : [];
  const canSave = purchase !== null && chosen.length > 0 && !saving;

  async function save() {
    if (!purchase || chosen.length === 0 || savingRef.current) return;
    const body: Omit<SupplierReturnRequest, "idempotencyKey"> = {
      purchaseId: purchase.id,
      reason,
      returnedAt: bogotaBusinessDate(),
      lines: chosen.map(({ line, quantity }) => ({ productId: line.productId, purchaseLineId: line.id, quantity })),
    };
    // The same return saved again keeps its key, so the service answers the first one.
    const fingerprint = JSON.stringify(body);
    if (held.current?.fingerprint !== fingerprint) held.current = { fingerprint, key: newUuid() };
    savingRef.current = true;
    setSaving(true);
    setMessage(null);
    try {
      const { supplierReturn } = await returnToSupplier(tenantId, { ...body, idempotencyKey: held.current.key });
      held.current = null;
      setVoucher(supplierReturn);
      setHistory((list) => [supplierReturn, ...list.filter((r) => r.id !== supplierReturn.id)]);
      setMessage({ ok: true, text: "Devolución registrada: inventario y cuenta por pagar quedaron ajustados." });
      setPurchaseId("");
      setQuantities({});
      onReload();
    } catch (failure) {
      setMessage({ ok: false, text: errorMessage(failure, "No pudimos registrar la devolución.") });
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  return (
    <div className="purchasing-summary purchasing-returns">
      <section className="purchasing-card purchasing-summary__toolbar" aria-label="Devolución a proveedor">
        <FilterSelect
          label="Proveedor"
          allLabel="Selecciona"
          value={supplierId}
          options={bootstrap.suppliers}
          disabled={saving}
          onChange={(id) => {
            setSupplierId(id);
            setPurchaseId("");
            setQuantities({});
          }}
        />
        <label className="purchasing-field purchasing-field--grow">
          <span className="purchasing-label">Compra original</span>
          <select
            className="purchasing-input"
            value={purchaseId}
            disabled={saving}
            onChange={(event) => {
              setPurchaseId(event.target.value);
              setQuantities({});
            }}
          >
            <option value="">Selecciona</option>
            {purchases.map((p) => (
              <option key={p.id} value={p.id}>
                {p.number} · {p.supplierName} · {p.supplierInvoiceNumber}
              </option>
            ))}
          </select>
        </label>
        <label className="purchasing-field">
          <span className="purchasing-label">Motivo</span>
          <select className="purchasing-input" value={reason} disabled={saving} onChange={(event) => setReason(event.target.value as ReturnReason)}>
            {RETURN_REASONS.map((r) => (
              <option key={r.key} value={r.key}>
                {r.form}
              </option>
            ))}
          </select>
        </label>
      </section>
      <OutcomeLine outcome={message} />
      {purchase ? (
        <>
          <WithholdingDeclarationBlock tenantId={tenantId} purchase={purchase} isDirection={isDirection} />
          <div className="purchasing-card purchasing-table-wrap">
            <table className="purchasing-table" aria-label={`Productos de ${purchase.number}`}>
              <thead>
                <tr>
                  <th>Producto</th>
                  <th>Comprado</th>
                  <th>Ya devuelto</th>
                  <th>A devolver</th>
                </tr>
              </thead>
              <tbody>
                {purchase.lines.map((line) => (
                  <tr key={line.id}>
                    <td>
                      {line.productName}
                      <br />
                      <small className="purchasing-muted">{line.productReference}</small>
                    </td>
                    <td>{formatQuantity(line.quantity)}</td>
                    <td>{formatQuantity(line.returnedQuantity)}</td>
                    <td>
                      <input
                        className="purchasing-input purchasing-input--cell"
                        type="number"
                        min={0}
                        max={returnable(line)}
                        step={0.001}
                        aria-label={`A devolver de ${line.productName}`}
                        disabled={saving}
                        value={quantities[line.id] ?? ""}
                        onChange={(event) => setQuantities((q) => ({ ...q, [line.id]: cappedQuantity(event.target.value, returnable(line)) }))}
                      />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        </>
      ) : (
        <div className="purchasing-card purchasing-empty">
          <strong>Resuelve la devolución en tres pasos.</strong>
          <p className="purchasing-muted">Elige la compra, indica cuántas unidades devuelves y confirma.</p>
        </div>
      )}
      <div className="purchasing-inline purchasing-dialog__actions">
        <button type="button" className="purchasing-button purchasing-button--primary" disabled={!canSave} onClick={() => void save()}>
          {saving ? "Guardando devolución…" : "Registrar devolución y generar comprobante"}
        </button>
      </div>
      <Alert message={historyError} />
      {history.length > 0 ? (
        <section className="purchasing-card">
          <button type="button" className="purchasing-collapsible" aria-expanded={historyOpen} onClick={() => setHistoryOpen((open) => !open)}>
            <span>Ver devoluciones registradas</span>
            <span className="purchasing-muted">{history.length} {history.length === 1 ? "documento" : "documentos"}</span>
          </button>
          {historyOpen ? (
            <div className="purchasing-table-wrap">
              <table className="purchasing-table" aria-label="Devoluciones registradas">
                <thead>
                  <tr>
                    <th>Fecha</th>
                    <th>Comprobante</th>
                    <th>Proveedor</th>
                    <th>Cantidad</th>
                    <th>Total</th>
                  </tr>
                </thead>
                <tbody>
                  {history.map((r) => (
                    <tr key={r.id}>
                      <td className="purchasing-nowrap">{r.returnedAt}</td>
                      <td>
                        <button type="button" className="purchasing-link purchasing-nowrap" onClick={() => setVoucher(r)}>
                          {r.number} · Ver comprobante
                        </button>
                      </td>
                      <td>{r.supplierName}</td>
                      <td>{formatQuantity(r.totalQuantity)}</td>
                      <td className="purchasing-nowrap">{formatCop(r.totalCop)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          ) : null}
        </section>
      ) : null}
      {voucher ? <ReturnVoucher supplierReturn={voucher} tenantName={tenantName} branding={branding} onClose={() => setVoucher(null)} /> : null}
    </div>
  );
}
