import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { readMoneyText, showMoneyText } from "../format/moneyText";
import { MoneyInput } from "../inputs/MoneyInput";
import { getCommercialBootstrap } from "../api/bootstrap";
import { recordCustomerAdvance } from "../api/endpoints/portfolio";
import { errorMessage } from "../api/errors";
import { bogotaBusinessDate } from "../format/dates";
import { formatCop } from "../format/money";
import { newUuid } from "../ids";
import { downloadWorkbook } from "../spreadsheet";
import { allocateAdvanceLedger, applicationLabel, type AdvanceReceipt } from "./advanceLedger";
import { getCustomerAdvanceBalance, loadAdvanceLedger, type AdvanceBalance } from "./advancesData";
import { advanceTotals, buildAdvancesWorkbook } from "./advancesWorkbook";
import { commercialDataFrom, defaultOption, realMoneyMethods, type CommercialData } from "./commercialData";
import { CustomerDialog } from "./CustomerDialog";
import { documentLabel, isGenericCustomer, type Customer } from "./customerModel";
import { ADVANCE_ERRORS, ADVANCE_FALLBACK, procedureText } from "./procedureErrors";
import { useTenantReload } from "./useTenantReload";
import "./customers.css";
import { PrintableArea } from "../sale/PrintableArea";
import { NamedOptions } from "../inputs";

export interface AdvancesPageProps {
  tenantId: string;
  tenantName: string;
  isDirection: boolean;
}

const MAX_ADVANCE_COP = 999_999_999_999;
const GENERIC_REFUSED = "Elige un cliente identificado; Consumidor final no puede tener anticipos.";

interface Ticket {
  number: number;
  customer: string;
  date: string;
  method: string;
  amountCop: number;
}

export function AdvancesPage({ tenantId, tenantName, isDirection }: AdvancesPageProps) {
  const [tab, setTab] = useState<"register" | "history">("register");
  const loadCommercial = useCallback(async () => commercialDataFrom(await getCommercialBootstrap(tenantId)), [tenantId]);
  const commercial = useTenantReload(tenantId, ["commercial"], loadCommercial);

  return (
    <div className="customers-page">
      <h1>Anticipos de clientes</h1>
      <div className="customers-toolbar" role="tablist">
        <button type="button" role="tab" className="customers-filter" aria-selected={tab === "register"} aria-pressed={tab === "register"} onClick={() => setTab("register")}>
          Registrar anticipo
        </button>
        <button type="button" role="tab" className="customers-filter" aria-selected={tab === "history"} aria-pressed={tab === "history"} onClick={() => setTab("history")}>
          Historial de anticipos
        </button>
      </div>
      {!commercial.data ? (
        commercial.loading ? (
          <p className="customers-note" role="status">Cargando clientes…</p>
        ) : (
          <p className="customers-note customers-note--error" role="alert">
            {errorMessage(commercial.error, "No pudimos cargar los clientes. Intenta nuevamente.")}
          </p>
        )
      ) : tab === "register" ? (
        <RegisterAdvance tenantId={tenantId} tenantName={tenantName} isDirection={isDirection} commercial={commercial.data} />
      ) : (
        <AdvanceHistory tenantId={tenantId} />
      )}
    </div>
  );
}

function RegisterAdvance({ tenantId, tenantName, isDirection, commercial }: { tenantId: string; tenantName: string; isDirection: boolean; commercial: CommercialData }) {
  const today = bogotaBusinessDate();
  const methods = useMemo(() => realMoneyMethods(commercial.paymentMethods), [commercial]);
  const [choosing, setChoosing] = useState(false);
  const [customer, setCustomer] = useState<Customer | null>(null);
  const [customerProblem, setCustomerProblem] = useState("");
  const [balance, setBalance] = useState<AdvanceBalance | null>(null);
  const [refund, setRefund] = useState(false);
  const [amountText, setAmountText] = useState("");
  const [date, setDate] = useState(today);
  const [branchId, setBranchId] = useState(defaultOption(commercial.branches)?.id ?? "");
  const [methodId, setMethodId] = useState(defaultOption(methods)?.id ?? "");
  const [reference, setReference] = useState("");
  const [saving, setSaving] = useState(false);
  const inFlight = useRef(false);
  const [problem, setProblem] = useState("");
  const [notice, setNotice] = useState("");
  const [ticket, setTicket] = useState<Ticket | null>(null);
  const [requestId, setRequestId] = useState(() => newUuid());

  const refreshBalance = useCallback(
    (id: string) => {
      getCustomerAdvanceBalance(tenantId, id).then(setBalance, () => setBalance(null));
    },
    [tenantId],
  );

  useEffect(() => {
    if (customer) refreshBalance(customer.id);
  }, [customer, refreshBalance]);

  function choose(picked: Customer) {
    if (isGenericCustomer(picked)) {
      setCustomer(null);
      setCustomerProblem(GENERIC_REFUSED);
      return;
    }
    setCustomerProblem("");
    setCustomer(picked);
  }

  function switchMode(next: boolean) {
    setRefund(next);
    setRequestId(newUuid());
    setProblem("");
    if (next) setDate(today);
  }

  const amount = amountText.trim() === "" ? NaN : (readMoneyText(amountText) ?? NaN);
  const amountValid =
    Number.isInteger(amount) && amount >= 1 && amount <= MAX_ADVANCE_COP && (!refund || amount <= (balance?.balanceCop ?? 0));
  const dateValid = /^\d{4}-\d{2}-\d{2}$/.test(date) && date <= today;
  const ready = Boolean(customer && branchId && methodId && amountValid && dateValid && reference.length <= 120);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (inFlight.current) return;
    if (!ready || !customer) {
      setProblem("Selecciona cliente, sucursal, medio real y un valor válido.");
      return;
    }
    inFlight.current = true;
    setSaving(true);
    setProblem("");
    setNotice("");
    try {
      const answer = await recordCustomerAdvance<Record<string, unknown>>(
        tenantId,
        { requestId, amountCop: amount, branchId, customerId: customer.id, effectiveOn: date, paymentMethodId: methodId, reference: reference.trim() },
        refund,
      );
      const method = methods.find((m) => m.id === methodId)?.name ?? "";
      if (!refund) {
        setTicket({
          number: typeof answer?.number === "number" ? answer.number : 0,
          customer: `${customer.name} · ${documentLabel(customer.documentNumber)}`,
          date,
          method,
          amountCop: amount,
        });
      }
      setNotice(refund ? "Devolución registrada." : "Anticipo guardado.");
      setAmountText("");
      setReference("");
      setRequestId(newUuid());
      if (refund) setRefund(false);
      refreshBalance(customer.id);
    } catch (failure) {
      setProblem(procedureText(failure, ADVANCE_ERRORS, ADVANCE_FALLBACK, false));
    } finally {
      inFlight.current = false;
      setSaving(false);
    }
  }

  return (
    <>
      <section className="customers-section" aria-labelledby="advance-step-1">
        <h2 id="advance-step-1">1. Elige a quién pertenece el dinero</h2>
        <div className="customers-toolbar">
          <strong>{customer ? `${customer.name} · ${documentLabel(customer.documentNumber)}` : "Sin cliente elegido"}</strong>
          <button type="button" className="shell-button shell-button--secondary" onClick={() => setChoosing(true)}>
            {customer ? "Cambiar cliente" : "Elegir cliente"}
          </button>
        </div>
        {customerProblem && <p className="customers-note customers-note--error" role="alert">{customerProblem}</p>}
        {customer && balance && (
          <div className="customers-kpi" aria-label="Disponible para próximas compras">
            <dt>Disponible para próximas compras</dt>
            <dd>{formatCop(balance.balanceCop)}</dd>
            <small>
              Recibido {formatCop(balance.receivedCop)} · Usado {formatCop(balance.appliedCop)} · Devuelto {formatCop(balance.refundedCop)}
            </small>
          </div>
        )}
      </section>
      <form className="customers-section customers-form" aria-labelledby="advance-step-2" onSubmit={submit}>
        <h2 id="advance-step-2" className="customers-wide">2. Registra el dinero recibido</h2>
        <label className="customers-field">
          <span>Valor recibido o devuelto</span>
          <MoneyInput value={amountText} onChange={setAmountText} />
        </label>
        <label className="customers-field">
          <span>Fecha</span>
          <input type="date" value={date} max={today} disabled={refund} onChange={(e) => setDate(e.target.value)} />
        </label>
        <label className="customers-field">
          <span>Sucursal</span>
          <select value={branchId} onChange={(e) => setBranchId(e.target.value)}>
            <NamedOptions options={commercial.branches} />
          </select>
        </label>
        <label className="customers-field">
          <span>Medio real de {refund ? "devolución" : "pago"}</span>
          <select value={methodId} onChange={(e) => setMethodId(e.target.value)}>
            <NamedOptions options={methods} />
          </select>
        </label>
        <label className="customers-field customers-wide">
          <span>Referencia (si aplica)</span>
          <input maxLength={120} value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
        <p className="customers-muted customers-wide">
          Si fue en efectivo, la caja de esta sucursal debe estar abierta. No se crea una venta.
        </p>
        {problem && <p className="customers-note customers-note--error" role="alert">{problem}</p>}
        {notice && <p className="customers-note customers-note--success" role="status">{notice}</p>}
        <div className="customers-actions">
          {isDirection &&
            (refund ? (
              <>
                <button type="button" className="shell-button shell-button--ghost" disabled={saving} onClick={() => switchMode(false)}>
                  Cancelar devolución
                </button>
                <button type="submit" className="shell-button shell-button--primary" disabled={saving}>
                  {saving ? "Guardando…" : "Confirmar devolución"}
                </button>
              </>
            ) : (
              <button type="button" className="shell-button shell-button--secondary" disabled={saving} onClick={() => switchMode(true)}>
                Devolver saldo disponible
              </button>
            ))}
          {!refund && (
            <button type="submit" className="shell-button shell-button--primary" disabled={saving}>
              {saving ? "Guardando…" : "Guardar anticipo"}
            </button>
          )}
        </div>
      </form>
      {ticket && (
        <PrintableArea label="Comprobante interno de anticipo" ticketOnly>
        <section className="customers-receipt">
          <h3>{tenantName}</h3>
          <p>
            <strong>Comprobante interno de anticipo</strong> N.º {ticket.number}
          </p>
          <p>{ticket.customer}</p>
          <p>
            {ticket.date} · {ticket.method}
          </p>
          <p>
            <strong>{formatCop(ticket.amountCop)}</strong>
          </p>
          <p className="customers-muted">No es factura ni nota crédito.</p>
        </section>
        </PrintableArea>
      )}
      {choosing && (
        <CustomerDialog
          customers={commercial.customers}
          tenantId={tenantId}
          onSelect={choose}
          onCreated={() => undefined}
          onClose={() => setChoosing(false)}
        />
      )}
    </>
  );
}

const VALID_DATE = /^\d{4}-\d{2}-\d{2}$/;

function AdvanceHistory({ tenantId }: { tenantId: string }) {
  const today = bogotaBusinessDate();
  const [from, setFrom] = useState(`${today.slice(0, 8)}01`);
  const [to, setTo] = useState(today);
  const [range, setRange] = useState({ from: `${today.slice(0, 8)}01`, to: today });
  const [problem, setProblem] = useState("");
  const [expanded, setExpanded] = useState<string | null>(null);
  const load = useCallback(async () => allocateAdvanceLedger(await loadAdvanceLedger(tenantId)), [tenantId]);
  const ledger = useTenantReload(tenantId, ["advances"], load);
  const receipts: AdvanceReceipt[] = (ledger.data ?? []).filter(
    (r) => r.movement.effectiveOn >= range.from && r.movement.effectiveOn <= range.to,
  );
  const totals = advanceTotals(receipts);

  function consult(nextFrom = from, nextTo = to) {
    if (!VALID_DATE.test(nextFrom) || !VALID_DATE.test(nextTo) || nextFrom > nextTo) {
      setProblem("Selecciona un rango de fechas válido.");
      return;
    }
    setProblem("");
    setRange({ from: nextFrom, to: nextTo });
    ledger.reload();
  }

  function download() {
    try {
      downloadWorkbook(`anticipos-${range.from}-a-${range.to}`, buildAdvancesWorkbook(receipts, range.from, range.to));
    } catch (failure) {
      setProblem(errorMessage(failure, "No pudimos generar el archivo."));
    }
  }

  return (
    <section className="customers-section" aria-label="Historial de anticipos">
      <div className="customers-toolbar">
        <label className="customers-field">
          <span>Recibidos desde</span>
          <input type="date" value={from} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label className="customers-field">
          <span>Hasta</span>
          <input type="date" value={to} onChange={(e) => setTo(e.target.value)} />
        </label>
        <button type="button" className="shell-button shell-button--secondary" onClick={() => consult()}>
          Consultar
        </button>
        <button
          type="button"
          className="shell-button shell-button--ghost"
          onClick={() => {
            setFrom(today);
            setTo(today);
            consult(today, today);
          }}
        >
          Hoy
        </button>
        <button type="button" className="shell-button shell-button--secondary" onClick={download} disabled={!ledger.data}>
          Descargar Excel
        </button>
      </div>
      {problem && <p className="customers-note customers-note--error" role="alert">{problem}</p>}
      {ledger.error !== undefined && (
        <p className="customers-note customers-note--error" role="alert">
          {errorMessage(ledger.error, "No pudimos cargar el historial de anticipos.")}
        </p>
      )}
      <dl className="customers-kpis">
        <div className="customers-kpi">
          <dt>Recibido</dt>
          <dd>{formatCop(totals.receivedCop)}</dd>
        </div>
        <div className="customers-kpi">
          <dt>Utilizado</dt>
          <dd>{formatCop(totals.usedCop)}</dd>
        </div>
        <div className="customers-kpi">
          <dt>Devuelto</dt>
          <dd>{formatCop(totals.refundedCop)}</dd>
        </div>
        <div className="customers-kpi">
          <dt>Disponible</dt>
          <dd>{formatCop(totals.availableCop)}</dd>
        </div>
      </dl>
      {ledger.data && receipts.length === 0 && <p className="customers-empty">No hay anticipos en este periodo.</p>}
      <table className="customers-table">
        <thead>
          <tr>
            <th>Comprobante</th>
            <th>Cliente</th>
            <th className="customers-num">Recibido</th>
            <th className="customers-num">Usado</th>
            <th className="customers-num">Disponible</th>
          </tr>
        </thead>
        <tbody>
          {receipts.map((r) => (
            <ReceiptRows key={r.movement.id} receipt={r} open={expanded === r.movement.id} onToggle={() => setExpanded(expanded === r.movement.id ? null : r.movement.id)} />
          ))}
        </tbody>
      </table>
    </section>
  );
}

function ReceiptRows({ receipt, open, onToggle }: { receipt: AdvanceReceipt; open: boolean; onToggle(): void }) {
  const m = receipt.movement;
  return (
    <>
      <tr>
        <td>
          <button type="button" className="shell-button shell-button--ghost" aria-expanded={open} onClick={onToggle}>
            N.º {m.number}
          </button>
          <div className="customers-muted">
            {m.effectiveOn} · {m.paymentMethodName}
          </div>
        </td>
        <td>{m.customerName}</td>
        <td className="customers-num">{formatCop(m.amountCop)}</td>
        <td className="customers-num">{formatCop(receipt.usedCop)}</td>
        <td className="customers-num">{formatCop(receipt.availableCop)}</td>
      </tr>
      {open &&
        receipt.applications.map((a, i) => (
          <tr key={`${a.movement.id}-${i}`}>
            <td colSpan={2} className="customers-muted">
              {applicationLabel(a)} · {a.movement.kind === "applied" ? (a.movement.saleNumber ?? "") : a.movement.paymentMethodName}
            </td>
            <td />
            <td className="customers-num">{formatCop(a.amountCop)}</td>
            <td />
          </tr>
        ))}
      {open && receipt.applications.length === 0 && (
        <tr>
          <td colSpan={5} className="customers-muted">
            Sin usos ni devoluciones.
          </td>
        </tr>
      )}
    </>
  );
}
