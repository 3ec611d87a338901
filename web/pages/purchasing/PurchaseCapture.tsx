import { useEffect, useReducer, useRef, useState } from "react";
import { createPurchase, errorMessage, type Purchase, type PurchasingBootstrap, type PurchasingSupplier } from "../../core/api";
import { bogotaBusinessDate, plural } from "../../core/format";
import { newUuid } from "../../core/ids";
import type { ShellPageProps } from "../../core/shell";
import { LinesTable } from "./LinesTable";
import { ProductAdder, type ProductToAdd } from "./ProductAdder";
import { PurchaseConfirmDialog } from "./PurchaseConfirmDialog";
import { PurchaseReceipt } from "./PurchaseReceipt";
import { buildPurchaseRequest, purchaseFailureText, purchaseSuccessText } from "./purchaseRequest";
import { captureReducer, initialDraft } from "./captureDraft";
import { paymentsValid, purchaseTotals } from "./purchaseMath";
import { SupplierDialog } from "./SupplierDialog";
import { SupplierPicker } from "./SupplierPicker";
import { TotalsList } from "./TotalsList";
import { NamedOptions } from "../../core/inputs";

export const INCOMPLETE_MESSAGE = "Completa proveedor, factura, bodega y al menos un producto.";
export const UNBALANCED_MESSAGE = "Distribuye el valor hasta completar exactamente la compra.";

interface PurchaseCaptureProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
  onReload(): void;
}

type Message = { tone: "ok" | "error"; text: string } | null;

export function PurchaseCapture({ tenantId, tenantName, branding, isActive, bootstrap, onReload }: PurchaseCaptureProps) {
  const today = bogotaBusinessDate();
  const [draft, dispatch] = useReducer(captureReducer, undefined, () => initialDraft(today, bootstrap.locations[0]?.id ?? "", newUuid()));
  const { supplierId, creditDays, invoiceNumber, invoiceDate, locationId, lines, deliveredAt, notes, paymentDate, payments, withholdings, idempotencyKey } = draft;
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [confirmError, setConfirmError] = useState<string | null>(null);
  const [supplierDialogOpen, setSupplierDialogOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [message, setMessage] = useState<Message>(null);
  const [receipt, setReceipt] = useState<Purchase | null>(null);
  const [receiptOpen, setReceiptOpen] = useState(false);

  const supplier = bootstrap.suppliers.find((s) => s.id === supplierId);
  const location = bootstrap.locations.find((l) => l.id === locationId);
  const totals = purchaseTotals(lines, withholdings);
  const valid = paymentsValid(payments, totals.netCop, paymentDate, today);

  // A warehouse that disappeared from the bootstrap gives way to the first one.
  useEffect(() => {
    if (!bootstrap.locations.some((l) => l.id === locationId)) dispatch({ type: "set", patch: { locationId: bootstrap.locations[0]?.id ?? "" } });
  }, [bootstrap.locations, locationId]);

  // While the confirmation is open, a change of the net moves the last payment.
  const netSeen = useRef(totals.netCop);
  useEffect(() => {
    const delta = totals.netCop - netSeen.current;
    netSeen.current = totals.netCop;
    if (confirmOpen) dispatch({ type: "netChanged", delta, netCop: totals.netCop });
  }, [confirmOpen, totals.netCop]);

  function chooseSupplier(chosen: PurchasingSupplier) {
    dispatch({ type: "supplierChosen", supplier: chosen });
  }

  // The "complete the purchase" banner goes as soon as what it asked for is there.
  const incomplete = !supplier || !location || invoiceNumber.trim() === "" || lines.length === 0;
  useEffect(() => {
    if (!incomplete) setMessage((current) => (current?.text === INCOMPLETE_MESSAGE ? null : current));
  }, [incomplete]);

  function validate() {
    if (incomplete) {
      setMessage({ tone: "error", text: INCOMPLETE_MESSAGE });
      return;
    }
    setMessage(null);
    setConfirmError(null);
    dispatch({ type: "paymentsOpened", netCop: totals.netCop, methods: bootstrap.paymentMethods });
    netSeen.current = totals.netCop;
    setConfirmOpen(true);
  }

  async function save() {
    if (savingRef.current) return;
    if (!valid) {
      setMessage({ tone: "error", text: UNBALANCED_MESSAGE });
      setConfirmError(UNBALANCED_MESSAGE);
      return;
    }
    savingRef.current = true;
    setSaving(true);
    const request = buildPurchaseRequest(
      { supplierId, invoiceNumber, invoiceDate, deliveredAt, paymentDate, locationId, lines, payments, withholdings, notes, idempotencyKey },
      totals,
      today,
    );
    try {
      const { purchase } = await createPurchase(tenantId, request);
      setMessage({ tone: "ok", text: purchaseSuccessText(purchase) });
      setReceipt(purchase);
      setReceiptOpen(true);
      setConfirmOpen(false);
      setConfirmError(null);
      dispatch({ type: "saved", today: bogotaBusinessDate(), idempotencyKey: newUuid() });
      onReload();
    } catch (failure) {
      const text = purchaseFailureText(errorMessage(failure, "No pudimos validar la compra."));
      setMessage({ tone: "error", text });
      setConfirmError(text);
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  const saveRef = useRef(save);
  const validateRef = useRef(validate);
  saveRef.current = save;
  validateRef.current = validate;
  useEffect(() => {
    if (!isActive) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F2") return;
      event.preventDefault();
      if (confirmOpen) void saveRef.current();
      else if (!supplierDialogOpen) validateRef.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isActive, confirmOpen, supplierDialogOpen]);

  return (
    <div className="purchasing-capture">
      <div className="purchasing-capture__main">
        <section className="purchasing-card purchasing-capture__header" aria-label="Factura del proveedor">
          <SupplierPicker suppliers={bootstrap.suppliers} chosen={supplier} onChoose={chooseSupplier} onCreate={() => setSupplierDialogOpen(true)} />
          <label className="purchasing-field">
            <span className="purchasing-label">Factura del proveedor</span>
            <input className="purchasing-input" value={invoiceNumber} onChange={(event) => dispatch({ type: "set", patch: { invoiceNumber: event.target.value } })} />
          </label>
          <label className="purchasing-field">
            <span className="purchasing-label">Fecha factura</span>
            <input className="purchasing-input" type="date" value={invoiceDate} onChange={(event) => dispatch({ type: "set", patch: { invoiceDate: event.target.value } })} />
          </label>
          <label className="purchasing-field">
            <span className="purchasing-label">Bodega</span>
            <select className="purchasing-input" value={locationId} onChange={(event) => dispatch({ type: "set", patch: { locationId: event.target.value } })}>
              <NamedOptions options={bootstrap.locations} />
            </select>
          </label>
        </section>
        <section className="purchasing-card">
          <ProductAdder products={bootstrap.products} onAdd={(item) => dispatch({ type: "productAdded", item })} />
          <LinesTable lines={lines} onChange={(next) => dispatch({ type: "set", patch: { lines: next } })} />
        </section>
      </div>
      <aside className="purchasing-card purchasing-capture__summary" aria-label="Resumen">
        <h3>{plural(lines.length, "producto", "productos")}</h3>
        <TotalsList totals={totals} />
        <button type="button" className="purchasing-button purchasing-button--primary purchasing-button--wide" onClick={validate}>
          Validar compra · F2
        </button>
        {message ? (
          <p className={message.tone === "ok" ? "purchasing-success" : "purchasing-alert"} role={message.tone === "ok" ? "status" : "alert"}>
            {message.text}
          </p>
        ) : null}
        {receipt && !receiptOpen ? (
          <button type="button" className="purchasing-button" onClick={() => setReceiptOpen(true)}>
            Ver comprobante
          </button>
        ) : null}
      </aside>

      {confirmOpen && supplier && location ? (
        <PurchaseConfirmDialog
          supplierName={supplier.name}
          invoiceNumber={invoiceNumber.trim()}
          locationName={location.name}
          lines={lines}
          totals={totals}
          deliveredAt={deliveredAt}
          notes={notes}
          paymentDate={paymentDate}
          today={today}
          payments={payments}
          methods={bootstrap.paymentMethods}
          defaultCreditDays={creditDays}
          withholdings={withholdings}
          paymentsAreValid={valid}
          saving={saving}
          error={confirmError}
          onDeliveredAt={(value) => dispatch({ type: "set", patch: { deliveredAt: value } })}
          onNotes={(value) => dispatch({ type: "set", patch: { notes: value } })}
          onPaymentDate={(value) => dispatch({ type: "set", patch: { paymentDate: value } })}
          onPayments={(next) => dispatch({ type: "set", patch: { payments: next } })}
          onDefaultCreditDays={(days) => dispatch({ type: "set", patch: { creditDays: days } })}
          onWithholdings={(next) => dispatch({ type: "set", patch: { withholdings: next } })}
          onSave={() => void save()}
          onClose={() => setConfirmOpen(false)}
        />
      ) : null}
      {supplierDialogOpen ? (
        <SupplierDialog
          tenantId={tenantId}
          onClose={() => setSupplierDialogOpen(false)}
          onCreated={(created) => {
            chooseSupplier(created);
            setSupplierDialogOpen(false);
            onReload();
          }}
        />
      ) : null}
      {receipt && receiptOpen ? <PurchaseReceipt purchase={receipt} tenantName={tenantName} branding={branding} onClose={() => setReceiptOpen(false)} /> : null}
    </div>
  );
}
