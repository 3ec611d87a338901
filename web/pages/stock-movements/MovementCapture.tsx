import { useEffect, useMemo, useRef, useState } from "react";
import { createInventoryMovement } from "../../core/api";
import { formatCop } from "../../core/format";
import { newUuid } from "../../core/ids";
import { isOfflineQueued } from "../../core/sync";
import { formatQuantity } from "../inventory/inventoryModel";
import { readMovement, type InventoryData, type InventoryMovement, type InventoryProduct, type MovementKind } from "../inventory/inventoryTypes";
import { MoneyInput, QuantityInput } from "../../core/inputs";
import { DEFAULT_EXIT_REASON, EXIT_REASONS } from "../inventory/movementText";
import {
  FIRST_DATE,
  MAX_INVOICE_CHARS,
  MAX_LOT_CHARS,
  NO_MATCH_TEXT,
  NUMBER_ON_SAVE_TEXT,
  canAdd,
  canConfirm,
  captureTotals,
  enterOutcome,
  findProducts,
  lineCost,
  lineTotal,
  businessDate,
  businessTomorrow,
  movementRequest,
  newLine,
  pickLocation,
  remainingStock,
  stockIn,
  confirmBlocker,
  type CaptureLine,
} from "./movementCapture";
import { MovementConfirmDialog } from "./MovementConfirmDialog";
import { MovementHistory } from "./MovementHistory";
import { StockHeader } from "./StockHeader";

export const OFFLINE_SAVED_TEXT = "Movimiento guardado en este equipo. Se aplicará al inventario central al recuperar conexión.";
export const SAVE_FAILED_TEXT = "No pudimos guardar el movimiento.";

type Notice = { tone: "success" | "error"; text: string } | null;

export interface MovementCaptureProps {
  tenantId: string;
  kind: MovementKind;
  isActive: boolean;
  data: InventoryData;
  movements: InventoryMovement[];
  onSaved(movement: InventoryMovement): void;
  onOpen(movement: InventoryMovement): void;
  // Remote changes reload the page only while nothing would be lost.
  onIdleChange(idle: boolean): void;
}

export function MovementCapture({ tenantId, kind, isActive, data, movements, onSaved, onOpen, onIdleChange }: MovementCaptureProps) {
  const entry = kind === "entry";
  const [locationId, setLocationId] = useState("");
  const [invoice, setInvoice] = useState("");
  const [reason, setReason] = useState<string>(DEFAULT_EXIT_REASON);
  const [effectiveDate, setEffectiveDate] = useState(() => businessDate());
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<InventoryProduct | null>(null);
  const [lines, setLines] = useState<CaptureLine[]>([]);
  const [note, setNote] = useState("");
  const [notice, setNotice] = useState<Notice>(null);
  const [confirming, setConfirming] = useState(false);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const requestId = useRef<string | null>(null);
  const searchBox = useRef<HTMLInputElement>(null);
  const showCosts = data.costsVisible;

  useEffect(() => {
    setLocationId((current) => pickLocation(data.locations, current));
  }, [data.locations]);

  // Another kind starts a fresh capture.
  const firstKind = useRef(kind);
  useEffect(() => {
    if (firstKind.current === kind) return;
    firstKind.current = kind;
    setSearch("");
    setSelected(null);
    setLines([]);
    setNote("");
    setNotice(null);
    setConfirming(false);
  }, [kind]);

  // A retry of the same capture keeps its request id; any change makes a new one.
  useEffect(() => {
    requestId.current = null;
  }, [kind, locationId, effectiveDate, invoice, reason, note, lines]);

  useEffect(() => onIdleChange(lines.length === 0 && !saving), [lines.length, saving, onIdleChange]);

  const totals = captureTotals(lines, kind);
  const ready = canConfirm({ kind, locationId, effectiveDate, lines, saving });
  const blocker = confirmBlocker({ kind, locationId, effectiveDate, lines, saving });
  const options = useMemo(
    () => (selected ? [] : findProducts(data.products, search, kind, locationId)),
    [data.products, search, kind, locationId, selected],
  );
  const locationName = data.locations.find((l) => l.id === locationId)?.name ?? "";

  useEffect(() => {
    if (!isActive) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F2" || confirming) return;
      event.preventDefault();
      if (ready) setConfirming(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isActive, ready, confirming]);

  function add(product: InventoryProduct) {
    if (lines.some((l) => l.product.id === product.id)) {
      setNotice({ tone: "error", text: `${product.name} ya está en este movimiento.` });
      return;
    }
    setLines([...lines, newLine(product)]);
    setSearch("");
    setSelected(null);
    setNotice(null);
    searchBox.current?.focus();
  }

  function onSearchKey(event: React.KeyboardEvent<HTMLInputElement>) {
    if (event.key !== "Enter") return;
    event.preventDefault();
    const outcome = enterOutcome(data.products, search, selected, kind, locationId);
    if ("add" in outcome) add(outcome.add);
    else setNotice({ tone: "error", text: outcome.error });
  }

  function choose(product: InventoryProduct) {
    setSelected(product);
    setSearch(product.name);
  }

  function updateLine(index: number, change: Partial<CaptureLine>) {
    setLines(lines.map((line, i) => (i === index ? { ...line, ...change } : line)));
  }

  async function save() {
    if (savingRef.current || !ready) return;
    savingRef.current = true;
    setSaving(true);
    requestId.current ??= newUuid();
    const request = movementRequest({ kind, locationId, effectiveDate, invoiceNumber: invoice, reason, note, lines, requestId: requestId.current });
    try {
      const result = await createInventoryMovement(tenantId, request);
      setConfirming(false);
      setLines([]);
      setNote("");
      setInvoice("");
      if (isOfflineQueued(result)) {
        setNotice({ tone: "success", text: OFFLINE_SAVED_TEXT });
        return;
      }
      const movement = readMovement((result as { movement?: unknown }).movement);
      setNotice({ tone: "success", text: `${movement.number} listo. Inventario actualizado y trazabilidad al día.` });
      onSaved(movement);
    } catch (failure) {
      setConfirming(false);
      setNotice({ tone: "error", text: failure instanceof Error && failure.message ? failure.message : SAVE_FAILED_TEXT });
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  const selectedAddable = selected !== null && canAdd(kind, selected, locationId);
  const newest = movements[0];
  return (
    <div className="stock-page">
      <StockHeader kicker="Entrada y salida de productos" title={entry ? "Entrada de productos" : "Salida de productos"} />

      <section className="stock-context" aria-label="Datos del movimiento">
        <fieldset className="stock-locations">
          <legend>{entry ? "¿A dónde entra?" : "¿De dónde sale?"}</legend>
          {data.locations.map((l) => (
            <label key={l.id} className="stock-radio">
              <input type="radio" name={`location-${kind}`} checked={l.id === locationId} onChange={() => setLocationId(l.id)} />
              {l.name}
            </label>
          ))}
        </fieldset>
        {entry ? (
          <label className="stock-field">
            <span>Factura</span>
            <input value={invoice} maxLength={MAX_INVOICE_CHARS} placeholder="FV-8841" onChange={(e) => setInvoice(e.target.value)} />
          </label>
        ) : (
          <label className="stock-field">
            <span>Motivo</span>
            <select value={reason} onChange={(e) => setReason(e.target.value)}>
              {EXIT_REASONS.map((r) => (
                <option key={r.key} value={r.key}>
                  {r.label}
                </option>
              ))}
            </select>
          </label>
        )}
        <label className="stock-field">
          <span>{entry ? "Recibido el" : "Salida del"}</span>
          <input type="date" value={effectiveDate} min={FIRST_DATE} max={businessTomorrow()} onChange={(e) => setEffectiveDate(e.target.value)} />
        </label>
      </section>

      <section className="stock-search" aria-label="Agregar productos">
        <div className="stock-search__row">
          <label className="stock-field stock-field--wide">
            <span>Buscar producto</span>
            <input
              ref={searchBox}
              value={search}
              placeholder="Nombre, referencia o código de barras"
              onChange={(e) => {
                setSearch(e.target.value);
                setSelected(null);
              }}
              onKeyDown={onSearchKey}
            />
          </label>
          {selected ? <span className="stock-selected">✓ Seleccionado</span> : null}
          <button type="button" className="shell-button shell-button--secondary" disabled={!selectedAddable} onClick={() => selected && add(selected)}>
            + Agregar
          </button>
        </div>
        <p className="stock-help">
          Por nombre, selecciona primero y usa “+ Agregar”. Con código o referencia, presiona Enter. Luego pon la cantidad
          {entry ? " y el costo." : "."}
        </p>
        {!selected && search.trim().length >= 2 ? (
          options.length > 0 ? (
            <ul className="stock-options" role="listbox" aria-label="Productos encontrados">
              {options.map((p) => {
                const addable = canAdd(kind, p, locationId);
                return (
                  <li key={p.id} role="option" aria-selected={false} aria-disabled={!addable}>
                    <button type="button" disabled={!addable} onClick={() => choose(p)}>
                      <strong>{p.name}</strong>
                      <span>{`${p.reference} · ${p.barcode}`}</span>
                      <span>{`${formatQuantity(stockIn(p, locationId))} en bodega`}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          ) : (
            <p className="stock-help">{NO_MATCH_TEXT}</p>
          )
        ) : null}
      </section>

      {notice ? (
        <p className={`stock-notice stock-notice--${notice.tone}`} role={notice.tone === "error" ? "alert" : "status"}>
          {notice.text}
        </p>
      ) : null}

      <section className="stock-lines" aria-label="Productos del movimiento">
        {lines.length === 0 ? (
          <div className="stock-empty">
            <strong>Todavía no has agregado nada</strong>
            <p>Escanea o busca un producto arriba y presiona Enter. Se agrega en un paso.</p>
          </div>
        ) : (
          <div className="stock-table-wrap">
            <table className="stock-table">
              <thead>
                <tr>
                  <th scope="col">Producto</th>
                  <th scope="col" className="stock-table__number">Antes</th>
                  <th scope="col">{entry ? "Entran" : "Salen"}</th>
                  <th scope="col" className="stock-table__number">Queda</th>
                  {showCosts ? <th scope="col">Costo</th> : null}
                  {showCosts ? <th scope="col" className="stock-table__number">Total</th> : null}
                  <th scope="col"><span className="stock-visually-hidden">Quitar</span></th>
                </tr>
              </thead>
              <tbody>
                {lines.map((line, index) => {
                  const left = remainingStock(line, kind, locationId);
                  return (
                    <tr key={line.product.id}>
                      <td>
                        <strong>{line.product.name}</strong>
                        {entry ? (
                          <div className="stock-line-extra">
                            <label>
                              <span>Lote</span>
                              <input value={line.lot} maxLength={MAX_LOT_CHARS} placeholder="Opcional" onChange={(e) => updateLine(index, { lot: e.target.value })} />
                            </label>
                            <label>
                              <span>Vence</span>
                              <input type="date" value={line.expiresOn} min={businessDate()} onChange={(e) => updateLine(index, { expiresOn: e.target.value })} />
                            </label>
                          </div>
                        ) : null}
                      </td>
                      <td className="stock-table__number">{formatQuantity(stockIn(line.product, locationId))}</td>
                      <td>
                        <QuantityInput
                          className="stock-quantity"
                          aria-label={`Cantidad de ${line.product.name}`}
                          value={line.quantity}
                          onChange={(quantity) => updateLine(index, { quantity })}
                        />
                      </td>
                      <td className={`stock-table__number${left < 0 ? " stock-negative" : ""}`} aria-invalid={left < 0 || undefined}>
                        {formatQuantity(left)}
                      </td>
                      {showCosts ? (
                        <td>
                          {entry ? (
                            <span className="stock-money">
                              $
                              <MoneyInput aria-label={`Costo de ${line.product.name}`} value={line.unitCost} onChange={(unitCost) => updateLine(index, { unitCost })} />
                            </span>
                          ) : (
                            formatCop(lineCost(line, kind) ?? 0)
                          )}
                        </td>
                      ) : null}
                      {showCosts ? <td className="stock-table__number">{formatCop(lineTotal(line, kind))}</td> : null}
                      <td>
                        <button type="button" className="stock-remove" aria-label={`Quitar ${line.product.name}`} onClick={() => setLines(lines.filter((_, i) => i !== index))}>
                          ×
                        </button>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>

      <section className="stock-actions" aria-label="Totales del movimiento">
        <dl className="stock-summary">
          <div>
            <dt>Líneas</dt>
            <dd>{totals.lines}</dd>
          </div>
          <div>
            <dt>{entry ? "Unidades que entran" : "Unidades que salen"}</dt>
            <dd>{formatQuantity(totals.units)}</dd>
          </div>
          {showCosts ? (
            <div>
              <dt>{entry ? "Valor de la entrada" : "Valor de la salida"}</dt>
              <dd>{formatCop(totals.value)}</dd>
            </div>
          ) : null}
        </dl>
        <div className="stock-actions__buttons">
          <button type="button" className="shell-button shell-button--ghost" disabled={lines.length === 0 || saving} onClick={() => setLines([])}>
            Quitar todo
          </button>
          <button type="button" className="shell-button shell-button--primary" disabled={!ready} onClick={() => setConfirming(true)}>
            {entry ? "Ingresar al inventario · F2" : "Registrar salida · F2"}
          </button>
          {!ready && blocker ? <p className="stock-actions__why">{blocker}</p> : null}
        </div>
      </section>

      <details className="stock-recent">
        <summary>
          <span>{entry ? "Ver entradas anteriores" : "Ver salidas anteriores"}</span>
          {/* Without loaded movements there is no number to show: the service
              numbers each document when it is saved (offline, when it syncs). */}
          <span className="stock-recent__last">{newest ? `última ${newest.number}` : NUMBER_ON_SAVE_TEXT}</span>
        </summary>
        <MovementHistory kind={kind} movements={movements.slice(0, 8)} onOpen={onOpen} />
      </details>

      {confirming ? (
        <MovementConfirmDialog
          kind={kind}
          locationName={locationName}
          totals={totals}
          showValue={showCosts}
          note={note}
          saving={saving}
          onNoteChange={setNote}
          onCancel={() => setConfirming(false)}
          onConfirm={() => void save()}
        />
      ) : null}
    </div>
  );
}
