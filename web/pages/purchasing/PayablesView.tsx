import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage, subscribeTenantDataChange, type PurchasingBootstrap } from "../../core/api";
import { bogotaBusinessDate, formatCop } from "../../core/format";
import type { ShellPageProps } from "../../core/shell";
import { newUuid } from "../../core/ids";
import { dueLabel, invoiceCount, openPayables, paidPercent, shortDay, shownIn, urgencyOf, type PayablesFilter, type Urgency } from "./payablesMath";
import { PaymentDialog, type PaymentForm } from "./PaymentDialog";
import { PaymentVoucher } from "./PaymentVoucher";
import { Alert, SummaryTiles } from "./PurchasingParts";
import { listSupplierPayables, paySupplier, type PayablesSummary, type SupplierPayable, type SupplierPayment, type SupplierPaymentRequest } from "./supplierAccountsApi";

interface PayablesViewProps extends ShellPageProps {
  bootstrap: PurchasingBootstrap;
}

const GROUPS: { urgency: Urgency; title: string }[] = [
  { urgency: "overdue", title: "Vencidas — págalas primero" },
  { urgency: "soon", title: "Por vencer pronto" },
  { urgency: "later", title: "Más adelante" },
];

const FILTERS: { key: PayablesFilter; label: string }[] = [
  { key: "all", label: "Todas" },
  { key: "overdue", label: "Vencidas" },
  { key: "upcoming", label: "Por vencer" },
];

const EMPTY_SUMMARY: PayablesSummary = { openInvoiceCount: 0, overdueCop: 0, overdueInvoiceCount: 0, supplierCount: 0, totalBalanceCop: 0 };

export function PayablesView({ tenantId, tenantName, branding, isActive, bootstrap }: PayablesViewProps) {
  const today = bogotaBusinessDate();
  const [payables, setPayables] = useState<SupplierPayable[]>([]);
  const [summary, setSummary] = useState<PayablesSummary>(EMPTY_SUMMARY);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [filter, setFilter] = useState<PayablesFilter>("all");
  const [payingId, setPayingId] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [payError, setPayError] = useState<string | null>(null);
  const [done, setDone] = useState<SupplierPayment | null>(null);
  const [voucher, setVoucher] = useState<SupplierPayment | null>(null);
  const latest = useRef(0);
  const savingRef = useRef(false);
  const lastAttempt = useRef<string | null>(null);

  // An open dialog stays only while its payable still owes something.
  const apply = useCallback((answer: { payables: SupplierPayable[]; summary: PayablesSummary }) => {
    setPayables(answer.payables);
    setSummary(answer.summary);
    setPayingId((id) => (id && answer.payables.some((p) => p.id === id && p.balanceCop > 0) ? id : null));
  }, []);

  const load = useCallback(() => {
    const ticket = ++latest.current;
    listSupplierPayables(tenantId).then(
      (answer) => {
        if (ticket !== latest.current) return;
        apply(answer);
        setLoadError(null);
      },
      (failure: unknown) => {
        if (ticket === latest.current) setLoadError(errorMessage(failure, "No pudimos cargar las cuentas."));
      },
    );
  }, [tenantId, apply]);

  useEffect(() => {
    if (!isActive) return undefined;
    load();
    return subscribeTenantDataChange(tenantId, ["purchases"], load);
  }, [isActive, load, tenantId, bootstrap]);

  const open = openPayables(payables, today);
  const withUrgency = open.map((p) => ({ payable: p, urgency: urgencyOf(p, today) }));
  const counts: Record<PayablesFilter, number> = {
    all: open.length,
    overdue: withUrgency.filter((e) => e.urgency === "overdue").length,
    upcoming: withUrgency.filter((e) => e.urgency !== "overdue").length,
  };
  const soonCop = withUrgency.filter((e) => e.urgency === "soon").reduce((sum, e) => sum + e.payable.balanceCop, 0);
  const firstOverdue = withUrgency.find((e) => e.urgency === "overdue")?.payable;
  const paying = payables.find((p) => p.id === payingId) ?? null;

  function openPayment(id: string) {
    setPayError(null);
    lastAttempt.current = null;
    setPayingId(id);
  }

  async function pay(payable: SupplierPayable, form: PaymentForm) {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    setPayError(null);
    const attempt = JSON.stringify([payable.id, form.amountCop, form.paymentMethodId, form.paidAt, form.reference, form.notes]);
    try {
      // A changed attempt first checks that the balance shown is still the one owed.
      if (attempt !== lastAttempt.current) {
        const fresh = await listSupplierPayables(tenantId);
        const now = fresh.payables.find((p) => p.id === payable.id);
        if (!now || now.balanceCop !== payable.balanceCop || form.amountCop > now.balanceCop) {
          ++latest.current;
          apply(fresh);
          setPayError("El saldo cambió. Revisa la cuenta actualizada antes de pagar.");
          return;
        }
      }
      lastAttempt.current = attempt;
      const request: SupplierPaymentRequest = {
        applications: [{ amountCop: form.amountCop, payableId: payable.id }],
        idempotencyKey: newUuid(),
        paidAt: form.paidAt,
        paymentMethodId: form.paymentMethodId,
        supplierId: payable.supplierId,
        valueCop: form.amountCop,
      };
      if (form.notes) request.notes = form.notes;
      if (form.reference) request.reference = form.reference;
      const { payment } = await paySupplier(tenantId, request);
      lastAttempt.current = null;
      setPayingId(null);
      setDone(payment);
      setVoucher(payment);
      load();
    } catch (failure) {
      setPayError(errorMessage(failure, "No pudimos registrar el pago."));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  return (
    <div className="purchasing-summary purchasing-payables">
      {done ? (
        <div className="purchasing-success purchasing-banner" role="status">
          <strong>¡Pago registrado! Una cuenta menos por resolver.</strong>
          <span>
            Egreso {done.number} · {done.supplierName} · {formatCop(done.valueCop)}
          </span>
          <button type="button" className="purchasing-link" onClick={() => setVoucher(done)}>
            Ver comprobante
          </button>
        </div>
      ) : null}
      <Alert message={loadError} />
      <SummaryTiles
        tiles={[
          { label: "Saldo por pagar", value: formatCop(summary.totalBalanceCop) },
          { label: "Vencido", value: formatCop(summary.overdueCop) },
          { label: "Vence esta semana", value: formatCop(soonCop) },
          { label: "Proveedores con saldo", value: String(summary.supplierCount) },
        ]}
      />
      {firstOverdue ? (
        <div className="purchasing-card purchasing-overdue-note">
          <p>
            <strong>
              Tienes {formatCop(summary.overdueCop)} vencidos en {summary.overdueInvoiceCount} {summary.overdueInvoiceCount === 1 ? "factura." : "facturas."}
            </strong>
          </p>
          <p>
            La más atrasada es {firstOverdue.supplierInvoiceNumber} de {firstOverdue.supplierName}: {dueLabel(firstOverdue.dueAt, today)}.
          </p>
          <button type="button" className="purchasing-button" onClick={() => setFilter("overdue")}>
            Ver solo las vencidas
          </button>
        </div>
      ) : null}
      <div className="purchasing-card purchasing-filters">
        <div className="purchasing-inline" role="group" aria-label="Filtros de cuentas por pagar">
          {FILTERS.map((f) => (
            <button key={f.key} type="button" className="purchasing-preset purchasing-filter" aria-pressed={filter === f.key} onClick={() => setFilter(f.key)}>
              {f.label} <span className="purchasing-badge">{counts[f.key]}</span>
            </button>
          ))}
        </div>
        <p className="purchasing-muted">Ordenadas por urgencia y fecha de vencimiento.</p>
      </div>
      {open.length === 0 ? (
        <div className="purchasing-card purchasing-empty">
          <strong>¡Estás al día con tus proveedores!</strong>
          <p className="purchasing-muted">Las próximas compras a crédito aparecerán aquí, ordenadas para que pagues sin enredos.</p>
        </div>
      ) : counts[filter] === 0 ? (
        <div className="purchasing-card purchasing-empty">
          <strong>Nada pendiente en este filtro</strong>
          <p className="purchasing-muted">Elige otro filtro para revisar tus cuentas.</p>
        </div>
      ) : (
        GROUPS.filter((g) => shownIn(filter, g.urgency)).map((group) => {
          const members = withUrgency.filter((e) => e.urgency === group.urgency).map((e) => e.payable);
          if (members.length === 0) return null;
          const total = members.reduce((sum, p) => sum + p.balanceCop, 0);
          return (
            <section key={group.urgency} className={`purchasing-payable-group purchasing-payable-group--${group.urgency}`} aria-label={group.title}>
              <header className="purchasing-section-head">
                <h3>{group.title}</h3>
                <span className="purchasing-muted">
                  {invoiceCount(members.length)} · {formatCop(total)}
                </span>
              </header>
              <ul className="purchasing-payable-list">
                {members.map((p) => (
                  <PayableCard key={p.id} payable={p} today={today} onPay={() => openPayment(p.id)} />
                ))}
              </ul>
            </section>
          );
        })
      )}
      {paying ? (
        <PaymentDialog
          key={paying.id}
          payable={paying}
          paymentMethods={bootstrap.paymentMethods}
          today={today}
          saving={saving}
          error={payError}
          onPay={(form) => void pay(paying, form)}
          onClose={() => setPayingId(null)}
        />
      ) : null}
      {voucher ? <PaymentVoucher payment={voucher} tenantName={tenantName} branding={branding} onClose={() => setVoucher(null)} /> : null}
    </div>
  );
}

function PayableCard({ payable, today, onPay }: { payable: SupplierPayable; today: string; onPay(): void }) {
  const percent = paidPercent(payable);
  return (
    <li className="purchasing-card purchasing-payable" aria-label={`${payable.supplierName} · ${payable.supplierInvoiceNumber}`}>
      <div className="purchasing-payable__main">
        <strong>{payable.supplierName}</strong>
        <span className="purchasing-payable__due">{dueLabel(payable.dueAt, today)}</span>
        <span className="purchasing-muted">
          {payable.supplierInvoiceNumber} · compra {payable.purchaseNumber} · vence {shortDay(payable.dueAt)}
        </span>
        {payable.paidCop > 0 ? (
          <div className="purchasing-progress">
            <div className="purchasing-progress__bar" role="progressbar" aria-label={`Pagado de ${payable.supplierInvoiceNumber}`} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)}>
              <span style={{ width: `${percent}%` }} />
            </div>
            <span className="purchasing-muted">
              Ya abonaste {formatCop(payable.paidCop)} de {formatCop(payable.originalCop)}
            </span>
          </div>
        ) : null}
      </div>
      <div className="purchasing-payable__owed">
        <span className="purchasing-label">DEBES</span>
        <strong>{formatCop(payable.balanceCop)}</strong>
        <button type="button" className="purchasing-button purchasing-button--primary" aria-label={`Pagar ${payable.supplierInvoiceNumber}`} onClick={onPay}>
          $ Pagar
        </button>
      </div>
    </li>
  );
}

