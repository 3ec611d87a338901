import { plural } from "../format/plural";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { getCommercialBootstrap } from "../api/bootstrap";
import type { CashCloseInput, CashOpenInput, CashStatus } from "../api/cashStatus";
import { closeCashRegister, getCashStatus, openCashRegister, setCashInitialBalance } from "../api/endpoints/cash";
import { subscribeTenantDataChange } from "../api/tenantDataChange";
import { bogotaBusinessDate } from "../format/dates";
import type { ShellPageProps } from "../shell/pageProps";
import { publishAssistantContext } from "./assistantContext";
import { AdvancesCard } from "./AdvancesCard";
import { CashHistory } from "./CashHistory";
import { shiftFigures, type JournalEntry } from "./cashFigures";
import { freshForm, type CashForm } from "./cashForm";
import { HostedUnavailableError, listTurnJournal, type AdvanceScope } from "./cashHosted";
import { ClosedView } from "./ClosedView";
import { ClosingFlow } from "./ClosingFlow";
import { countedCash } from "./denominations";
import { OpeningPanel } from "./OpeningPanel";
import { TurnJournal } from "./TurnJournal";
import "./cash.css";
import { NamedOptions } from "../inputs";

interface Branch {
  id: string;
  name: string;
  isDefault?: boolean;
}

export interface CashClosePageProps {
  tenantId: string;
  isActive: boolean;
  onOpenInvoice(): void;
}

type View = "today" | "daily" | "month";
const JOURNAL_REFRESH_MS = 30_000;

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

const mediumDate = (date: string) =>
  new Intl.DateTimeFormat("es-CO", { dateStyle: "medium", timeZone: "UTC" }).format(new Date(`${date}T12:00:00Z`));

export function CashClosePage({ tenantId, isActive, onOpenInvoice }: CashClosePageProps) {
  const [started, setStarted] = useState(false);
  const [branches, setBranches] = useState<Branch[]>([]);
  const [branchId, setBranchId] = useState("");
  const [status, setStatus] = useState<CashStatus | null>(null);
  const [form, setFormState] = useState<CashForm>(() => freshForm(null));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  // The register's state a notice speaks of: a later read that finds it
  // otherwise (an offline close the service refused) hides the notice.
  const [noticeState, setNoticeState] = useState<string | undefined>(undefined);
  const [view, setView] = useState<View>("today");
  const [day, setDay] = useState(bogotaBusinessDate());
  const [period, setPeriod] = useState<{ from: string; to: string } | null>(null);
  const [historyReload, setHistoryReload] = useState(0);
  const [journal, setJournal] = useState<JournalEntry[]>([]);
  const [journalError, setJournalError] = useState("");
  const statusRequest = useRef(0);

  const setForm = useCallback((patch: Partial<CashForm>) => setFormState((f) => ({ ...f, ...patch })), []);

  useEffect(() => {
    if (isActive) setStarted(true);
  }, [isActive]);

  useEffect(() => {
    if (!started) return;
    let cancelled = false;
    getCommercialBootstrap(tenantId)
      .then((doc) => {
        if (cancelled) return;
        const list = (Array.isArray(doc.branches) ? doc.branches : []) as Branch[];
        setBranches(list);
        const chosen = list.find((b) => b.isDefault) ?? list[0];
        if (chosen) setBranchId(chosen.id);
      })
      .catch(() => !cancelled && setError("No pudimos cargar las sucursales."));
    return () => {
      cancelled = true;
    };
  }, [started, tenantId]);

  const readStatus = useCallback(
    async (resetForm: boolean) => {
      if (!branchId) return;
      const request = ++statusRequest.current;
      try {
        const next = await getCashStatus(branchId, tenantId);
        if (request !== statusRequest.current) return;
        setStatus(next);
        if (resetForm) setFormState(freshForm(next));
      } catch (e) {
        if (request === statusRequest.current) setError(messageOf(e, "No pudimos consultar la caja."));
      }
    },
    [branchId, tenantId],
  );

  useEffect(() => {
    setStatus(null);
    setError("");
    setNotice("");
    void readStatus(true);
  }, [readStatus]);

  useEffect(() => {
    if (!started) return;
    return subscribeTenantDataChange(tenantId, ["cash", "sales"], () => {
      void readStatus(false);
      setHistoryReload((n) => n + 1);
    });
  }, [started, tenantId, readStatus]);

  const sessionId = status?.session?.id ?? "";
  const loadJournal = useCallback(async () => {
    if (!sessionId) return;
    try {
      setJournal(await listTurnJournal(tenantId, sessionId));
      setJournalError("");
    } catch (e) {
      setJournalError(
        e instanceof HostedUnavailableError
          ? "Conéctate para consultar las anotaciones guardadas."
          : "No pudimos cargar las anotaciones. Puedes seguir facturando; reintenta antes de revisar el cierre.",
      );
    }
  }, [tenantId, sessionId]);

  useEffect(() => {
    setJournal([]);
    setJournalError("");
    if (!sessionId) return;
    void loadJournal();
    const unsubscribe = subscribeTenantDataChange(tenantId, ["cash"], () => void loadJournal());
    return unsubscribe;
  }, [sessionId, tenantId, loadJournal]);

  useEffect(() => {
    if (!isActive || !sessionId) return;
    const timer = window.setInterval(() => void loadJournal(), JOURNAL_REFRESH_MS);
    const onFocus = () => void loadJournal();
    window.addEventListener("focus", onFocus);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [isActive, sessionId, loadJournal]);

  const counted = countedCash(form.counts);
  const figures = useMemo(
    () => shiftFigures(status, { otherIncome: form.otherIncome, cashExpenses: form.cashExpenses, safeguardedCashCop: form.safeguardedCashCop, countedCop: counted }, journal),
    [status, form.otherIncome, form.cashExpenses, form.safeguardedCashCop, counted, journal],
  );

  useEffect(() => {
    if (!isActive || !branchId) {
      publishAssistantContext(null);
      return;
    }
    publishAssistantContext({
      page_id: "cuadre-caja",
      page_label: "Cuadre de caja",
      cash_draft: {
        branch_id: branchId,
        cash_expenses_cop: figures.cashExpensesCop,
        counted_cop: counted,
        expected_cop: figures.expectedCop,
        other_income_cop: figures.otherIncomeCop,
        safeguarded_cash_cop: form.safeguardedCashCop,
      },
    });
  }, [isActive, branchId, figures, counted, form.safeguardedCashCop]);
  useEffect(() => () => publishAssistantContext(null), []);

  const branch = branches.find((b) => b.id === branchId);
  const branchName = (status?.dailySummary?.branchName as string | undefined) || branch?.name || "";

  const authorise = async (amountCop: number) => {
    setBusy(true);
    setError("");
    setNotice("");
    try {
      const next = await setCashInitialBalance(tenantId, { amountCop, branchId });
      setStatus(next);
      setForm({ initialBalanceText: String(typeof next.initialBalanceCop === "number" ? next.initialBalanceCop : 0) });
      setNotice("Saldo inicial autorizado. La caja ya está lista para su primera apertura.");
      setNoticeState(next.state);
    } catch (e) {
      setError(messageOf(e, "No pudimos autorizar el saldo inicial."));
    } finally {
      setBusy(false);
    }
  };

  const open = async () => {
    const input: CashOpenInput = {
      branchId,
      counts: form.counts,
      registerName: branch?.name || "Caja 1",
      responsibleName: form.responsibleName.trim(),
      requestId: form.requestId,
    };
    const note = form.differenceNote.trim();
    if (note && countedCash(form.counts) !== (Number(status?.expectedOpeningCop) || 0)) input.differenceNote = note;
    setBusy(true);
    setError("");
    setNotice("");
    try {
      const next = await openCashRegister(tenantId, input);
      setStatus(next);
      setFormState(freshForm(next));
      onOpenInvoice();
    } catch (e) {
      setError(messageOf(e, "No pudimos abrir la caja."));
    } finally {
      setBusy(false);
    }
  };

  const close = async (): Promise<boolean> => {
    const base = form.baseForNextDayCop ?? counted;
    const input: CashCloseInput = {
      bankDepositEnabled: form.destination === "deposit" && base < counted,
      baseForNextDayCop: base,
      cashExpenses: form.cashExpenses,
      otherIncome: form.otherIncome,
      counts: form.counts,
      justification: form.justification.trim(),
      safeguardedCashCop: form.safeguardedCashCop,
      sessionId,
      requestId: form.requestId,
    };
    setBusy(true);
    setError("");
    setNotice("");
    try {
      const next = await closeCashRegister(tenantId, input);
      setStatus(next);
      setFormState(freshForm(next));
      setNotice("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.");
      setNoticeState(next.state);
      return true;
    } catch (e) {
      setError(messageOf(e, "No pudimos cerrar la caja."));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const state = status?.state;
  const session = status?.session;
  const today = bogotaBusinessDate();
  const documentCount = Number((status?.sales as Record<string, unknown> | undefined)?.documentCount) || 0;
  const heading = state === "open" ? "Caja abierta" : state === "closed" ? "Caja cerrada" : "Caja sin abrir";
  const subtitle =
    state === "open"
      ? `${session?.responsibleName || "Responsable no registrado"} · ${session?.registerName ?? ""} · Turno ${session?.shiftNumber ?? ""} · ${plural(documentCount, "venta", "ventas")}`
      : state === "closed"
        ? "Turno cerrado y respaldado. Misión cumplida por hoy."
        : "Abre tu caja, vende con confianza y cierra sin sorpresas.";
  const pending = state === "open" && session && session.businessDate < today;
  // The service decides whether this user must hand the open shift over
  // ("Cerrar al cambiar de cajero") and refuses their notes until then.
  const handoff = state === "open" && session && status?.handoffRequired === true;
  const showOpening = state === "unopened" || (state === "closed" && form.showOpening);
  const advanceScope: AdvanceScope | null =
    view === "today"
      ? session
        ? { kind: "shift", sessionId: session.id, open: state === "open" }
        : null
      : period
        ? { kind: "period", from: period.from, to: period.to }
        : null;

  return (
    <div className="cash-page">
      <header className="cash-page__header">
        <div>
          <p className="cash-kicker">Cuadre de caja</p>
          <h2>{status ? heading : "Cuadre de caja"}</h2>
          {status && <p className="cash-hint">{subtitle}</p>}
        </div>
        <div className="cash-toolbar">
          <label className="cash-field">
            <span>Sucursal</span>
            <select value={branchId} disabled={busy || branches.length === 0} onChange={(e) => setBranchId(e.target.value)}>
              <NamedOptions options={branches} />
            </select>
          </label>
          <label className="cash-field">
            <span>Ver</span>
            <select value={view} onChange={(e) => setView(e.target.value as View)}>
              <option value="today">Caja actual</option>
              <option value="daily">Resumen del día</option>
              <option value="month">Resumen del mes</option>
            </select>
          </label>
          <div className="cash-toolbar__who">
            <span>Responsable de turno</span>
            <strong>{session?.responsibleName || "Por asignar"}</strong>
            <small>{mediumDate(session?.businessDate || today)}</small>
          </div>
        </div>
      </header>

      {error && (
        <p role="alert" className="cash-error">
          {error}
        </p>
      )}
      {notice && (noticeState === undefined || noticeState === status?.state) && (
        <p role="status" className="cash-ok">
          {notice}
        </p>
      )}

      {view === "today" && status && (
        <div className={session ? "cash-page__body" : "cash-page__body cash-page__body--single"}>
          {pending && session && (
            <section className="cash-banner" role="note">
              <h3>Encontramos un turno anterior pendiente de cierre</h3>
              <p>{`Nada se perdió: la ${session.registerName} del ${mediumDate(session.businessDate)} sigue protegida con ${documentCount} ${documentCount === 1 ? "venta" : "ventas"}. Quedó a cargo de ${session.responsibleName}.`}</p>
              <p>Cuéntala y ciérrala para abrir el turno de hoy.</p>
            </section>
          )}
          {handoff && session && (
            <section className="cash-banner" role="note" aria-labelledby="cash-handoff-title">
              <h3 id="cash-handoff-title">Cerrar al cambiar de cajero</h3>
              <p>Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia evidencia.</p>
              <p>{`Este turno está a cargo de ${session.responsibleName || "otro cajero"}. Cuenta el efectivo y ciérralo para abrir el tuyo; mientras tanto puedes seguir vendiendo.`}</p>
            </section>
          )}
          {showOpening && <OpeningPanel status={status} form={form} busy={busy} onForm={setForm} onAuthorise={authorise} onOpen={open} />}
          {state === "open" && (
            <ClosingFlow status={status} branchName={branchName} form={form} figures={figures} busy={busy} isActive={isActive} onForm={setForm} onClose={close} journal={journal} />
          )}
          {state === "closed" && !form.showOpening && <ClosedView status={status} onNewShift={() => setFormState({ ...freshForm(status), showOpening: true })} />}
          {session && (
            <TurnJournal
              tenantId={tenantId}
              sessionId={session.id}
              open={state === "open"}
              handoffFrom={handoff ? session.responsibleName : undefined}
              entries={journal} loadError={journalError} onReload={() => void loadJournal()} />
          )}
        </div>
      )}

      {view !== "today" && branchId && (
        <CashHistory
          tenantId={tenantId}
          branchId={branchId}
          branchName={branchName}
          mode={view === "daily" ? "daily" : "month"}
          reloadKey={historyReload}
          day={day}
          onDay={(d) => {
            setDay(d);
            setView("daily");
          }}
          onPeriod={setPeriod}
        />
      )}

      {branchId && <AdvancesCard tenantId={tenantId} branchId={branchId} scope={advanceScope} />}
    </div>
  );
}

export default function CashClosePageRoute(props: ShellPageProps) {
  const { onActivateTask } = props;
  const onOpenInvoice = useCallback(() => onActivateTask("facturacion"), [onActivateTask]);
  return <CashClosePage tenantId={props.tenantId} isActive={props.isActive} onOpenInvoice={onOpenInvoice} />;
}
