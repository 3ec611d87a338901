import { useEffect, useState } from "react";
import { type CashStatus, errorMessage, getCashStatus, setCashInitialBalance, updateCashRegisterSettings } from "../../core/api";
import { readMoneyText, showMoneyText } from "../../core/format";
import { MoneyInput, NamedOptions } from "../../core/inputs";
import { NoteLine, type Note } from "./Note";

export interface CashBranch {
  id: string;
  name: string;
  isDefault: boolean;
}

interface CashRules {
  requireCashierHandoff: boolean;
  allowCashierOpenClose: boolean;
  allowCashDifference: boolean;
}

const RULES: ReadonlyArray<[keyof CashRules, string, string]> = [
  ["requireCashierHandoff", "Cerrar al cambiar de cajero", "Separa la evidencia por responsable sin detener una venta."],
  ["allowCashierOpenClose", "El cajero puede abrir y cerrar", "Si lo desactivas, solo responsables con mayor permiso podrán hacerlo."],
  [
    "allowCashDifference",
    "Registrar diferencias y continuar",
    "Si el conteo no coincide, guarda la novedad para Dirección sin detener la apertura o el cierre.",
  ],
];

function rulesOf(status: CashStatus): CashRules {
  const s = (typeof status.settings === "object" && status.settings !== null ? status.settings : {}) as Record<string, unknown>;
  return {
    requireCashierHandoff: s.requireCashierHandoff !== false,
    allowCashierOpenClose: s.allowCashierOpenClose !== false,
    allowCashDifference: s.allowCashDifference !== false,
  };
}

type Load = { state: "loading" } | { state: "failed"; message: string } | { state: "ready"; status: CashStatus };

export interface CashRulesSectionProps {
  tenantId: string;
  canManage: boolean;
  role: string;
  branches: CashBranch[];
}

export function CashRulesSection({ tenantId, canManage, role, branches }: CashRulesSectionProps) {
  const isOwner = role === "owner";
  const [branchId, setBranchId] = useState(() => (branches.find((b) => b.isDefault) ?? branches[0])?.id ?? "");
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [rules, setRules] = useState<CashRules | null>(null);
  const [balance, setBalance] = useState("");
  const [saving, setSaving] = useState<"rules" | "balance" | null>(null);
  const [note, setNote] = useState<Note>(null);
  const [balanceNote, setBalanceNote] = useState<Note>(null);

  const loaded = (status: CashStatus) => {
    setLoad({ state: "ready", status });
    setRules(rulesOf(status));
    setBalance(showMoneyText(String(Number(status.initialBalanceCop ?? 0))));
  };

  useEffect(() => {
    if (!branchId) return undefined;
    let current = true;
    setLoad({ state: "loading" });
    getCashStatus(branchId, tenantId).then(
      (status) => current && loaded(status),
      (failure) => current && setLoad({ state: "failed", message: errorMessage(failure, "No pudimos cargar las reglas de caja.") }),
    );
    return () => {
      current = false;
    };
  }, [branchId, tenantId]);

  const editable = canManage && isOwner && load.state === "ready" && saving === null;
  const configured = load.state === "ready" && load.status.initialBalanceConfigured === true;
  const amount = readMoneyText(balance);

  const saveRules = async () => {
    if (!rules || saving) return;
    setSaving("rules");
    setNote(null);
    try {
      // The rules are the branch's: the branch shown travels with them.
      await updateCashRegisterSettings(tenantId, { branchId, ...rules, allowSalesWithoutOpenCash: true });
      setNote({ tone: "success", text: "Reglas de caja guardadas. Cada turno quedará bien separado." });
    } catch (failure) {
      setNote({ tone: "error", text: errorMessage(failure, "No pudimos guardar las reglas de caja.") });
    } finally {
      setSaving(null);
    }
  };

  const saveBalance = async () => {
    if (amount === null || amount < 0 || saving) return;
    setSaving("balance");
    setBalanceNote(null);
    try {
      loaded(await setCashInitialBalance(tenantId, { amountCop: amount, branchId }));
      setBalanceNote({ tone: "success", text: "Saldo inicial guardado por Dirección. El cambio quedó auditado." });
    } catch (failure) {
      setBalanceNote({ tone: "error", text: errorMessage(failure, "No pudimos autorizar el saldo inicial.") });
    } finally {
      setSaving(null);
    }
  };

  return (
    <div className="settings-block">
      <p className="settings-block__eyebrow">Control diario</p>
      <h3 className="settings-block__title">Apertura y entrega de caja</h3>
      <p className="settings-block__text">
        Define quién abre y cierra. Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia evidencia.
      </p>
      <label className="settings-field">
        <span>Sucursal</span>
        <select value={branchId} onChange={(e) => setBranchId(e.target.value)}>
          <NamedOptions options={branches} />
        </select>
      </label>
      {load.state === "loading" ? <p role="status">Cargando reglas de caja…</p> : null}
      {load.state === "failed" ? <p role="alert">{load.message}</p> : null}
      {rules ? (
        <>
          {RULES.map(([key, label, detail]) => (
            <label key={key} className="settings-checkbox">
              <input type="checkbox" checked={rules[key]} disabled={!editable} onChange={(e) => setRules({ ...rules, [key]: e.target.checked })} />
              <span>{label}</span>
              <small>{detail}</small>
            </label>
          ))}
          <label className="settings-checkbox">
            <input type="checkbox" checked disabled readOnly />
            <span>Facturación siempre disponible</span>
            <small>Cuadre de caja registra y avisa cualquier pendiente, pero nunca detiene una venta.</small>
          </label>
          <NoteLine note={note} />
          <button type="button" className="shell-button shell-button--primary" disabled={!editable} onClick={() => void saveRules()}>
            {saving === "rules" ? "Guardando…" : "Guardar reglas de caja"}
          </button>
        </>
      ) : null}
      <div className="settings-block__inner">
        <p className="settings-block__eyebrow">Primera configuración</p>
        <h4 className="settings-block__title">{configured ? "Saldo inicial protegido" : "Define el saldo inicial"}</h4>
        <p className="settings-block__text">
          Dirección puede corregirlo cuando sea necesario. Cada cambio queda en el historial de auditoría y no modifica cierres anteriores.
        </p>
        <label className="settings-field">
          <span>Saldo inicial configurado</span>
          <MoneyInput value={balance} onChange={setBalance} disabled={!isOwner || load.state !== "ready" || saving !== null} withSign />
        </label>
        {!isOwner ? <p className="settings-block__text">Solo Dirección puede cambiar el saldo inicial protegido.</p> : null}
        <NoteLine note={balanceNote} />
        <button
          type="button"
          className="shell-button shell-button--secondary"
          disabled={!isOwner || load.state !== "ready" || saving !== null || amount === null || amount < 0}
          onClick={() => void saveBalance()}
        >
          {saving === "balance" ? "Guardando…" : configured ? "Guardar nuevo saldo" : "Autorizar saldo inicial"}
        </button>
      </div>
    </div>
  );
}
