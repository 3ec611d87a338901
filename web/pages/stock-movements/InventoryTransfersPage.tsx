import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import {
  broadcastTenantDataChange,
  createInventoryTransfer,
  getInventoryBootstrap,
  invalidateInventoryBootstrap,
  listInventoryTransfers,
} from "../../core/api";
import { readQuantityText } from "../../core/format";
import { newUuid } from "../../core/ids";
import { NamedOptions, QuantityInput } from "../../core/inputs";
import { LocalViewSwitcher, TaskLoadingCard, type TenantBranding } from "../../core/shell";
import { formatQuantity } from "../inventory/inventoryModel";
import { EMPTY_INVENTORY, readInventoryBootstrap, type InventoryData, type InventoryProduct } from "../inventory/inventoryTypes";
import { stockIn } from "./movementCapture";
import { EMPTY_TRANSFER, transferReducer, type TransferAction } from "./transferDraft";
import { TransferReport } from "./TransferReport";
import {
  INCOMPLETE_TRANSFER_TEXT,
  MAX_TRANSFER_NOTE_CHARS,
  UNKNOWN_TRANSFER_PRODUCT_TEXT,
  addTransferLine,
  editTransferQuantity,
  exactTransferProduct,
  findTransferProducts,
  readTransfer,
  transferIsComplete,
  transferNumber,
  type InventoryTransfer,
} from "./transferRules";
import { TransferVoucher } from "./TransferVoucher";
import { StockHeader } from "./StockHeader";

export const TRANSFERS_LOAD_FAILED_TEXT = "No pudimos cargar los traslados.";
export const TRANSFER_SAVE_FAILED_TEXT = "No se confirmó el traslado. Reintenta sin cambiar los datos.";

type View = "new" | "report";
const VIEWS = [
  { value: "new", label: "Nuevo traslado" },
  { value: "report", label: "Reporte de traslados" },
] as const;

export interface InventoryTransfersPageProps {
  tenantId: string;
  tenantName: string;
  branding: TenantBranding;
  isActive: boolean;
}

function messageOf(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message ? failure.message : fallback;
}

export function InventoryTransfersPage({ tenantId, tenantName, branding, isActive }: InventoryTransfersPageProps) {
  const [data, setData] = useState<InventoryData | null>(null);
  const [transfers, setTransfers] = useState<InventoryTransfer[]>([]);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState("");
  const [view, setView] = useState<View>("new");
  const [draft, dispatch] = useReducer(transferReducer, EMPTY_TRANSFER);
  const { originId, destinationId, search, selected, listOpen, highlight, quantity, lines, note, problem, success } = draft;
  const [reviewing, setReviewing] = useState(false);
  const [saving, setSaving] = useState(false);
  const [voucher, setVoucher] = useState<InventoryTransfer | null>(null);
  const guard = useRef(false);
  const requestId = useRef<string | null>(null);
  const searchBox = useRef<HTMLInputElement>(null);
  const quantityBox = useRef<HTMLInputElement>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);
  const catalogue = data ?? EMPTY_INVENTORY;

  const load = useCallback(async () => {
    setLoading(true);
    setLoadError("");
    try {
      const [bootstrap, answer] = await Promise.all([
        getInventoryBootstrap(tenantId, { force: true }),
        listInventoryTransfers<{ transfers?: unknown[] }>(tenantId),
      ]);
      const read = readInventoryBootstrap(bootstrap);
      setData(read);
      setTransfers((answer.transfers ?? []).map(readTransfer));
      dispatch({ type: "originDefaulted", locations: read.locations });
    } catch (failure) {
      setLoadError(messageOf(failure, TRANSFERS_LOAD_FAILED_TEXT));
    } finally {
      setLoading(false);
    }
  }, [tenantId]);

  useEffect(() => {
    if (isActive && data === null && !loading && !loadError) void load();
  }, [isActive, data, loading, loadError, load]);

  // Any edit makes the next confirmation a new request.
  function edit(action: TransferAction) {
    requestId.current = null;
    dispatch(action);
  }

  const options = findTransferProducts(catalogue.products, search);
  const complete = transferIsComplete(lines, originId, destinationId);
  const stepTwoDisabled = originId === "" || reviewing || saving;

  function pick(product: InventoryProduct) {
    dispatch({ type: "picked", product });
    quantityBox.current?.focus();
  }

  function addLine() {
    const outcome = addTransferLine(lines, selected, readQuantityText(quantity) ?? Number.NaN, originId);
    if ("error" in outcome) {
      dispatch({ type: "problem", text: outcome.error });
      return;
    }
    edit({ type: "lineAdded", lines: outcome.lines });
    searchBox.current?.focus();
  }

  function onSearchKey(event: React.KeyboardEvent<HTMLInputElement>) {
    if (event.key === "Escape") {
      dispatch({ type: "listShown", open: false });
      return;
    }
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      dispatch({ type: "highlightMoved", step: event.key === "ArrowDown" ? 1 : -1, optionCount: options.length });
      return;
    }
    if (event.key !== "Enter") return;
    event.preventDefault();
    if (search.trim() === "") {
      dispatch({ type: "listShown", open: true });
      return;
    }
    const product = selected ?? exactTransferProduct(catalogue.products, search) ?? (listOpen ? options[highlight] : undefined);
    if (product) pick(product);
    else dispatch({ type: "problem", text: UNKNOWN_TRANSFER_PRODUCT_TEXT });
  }

  const confirm = useCallback(async () => {
    if (guard.current) return;
    guard.current = true;
    setSaving(true);
    dispatch({ type: "problem", text: "" });
    requestId.current ??= newUuid();
    try {
      const answer = await createInventoryTransfer<{ transfer?: unknown }>(tenantId, {
        requestId: requestId.current,
        originId,
        destinationId,
        lines: lines.map((l) => ({ productId: l.product.id, quantity: l.quantity })),
        note,
      });
      const transfer = readTransfer(answer.transfer);
      dispatch({ type: "saved", success: `Traslado ${transferNumber(transfer.number)} guardado. El inventario total no cambió.` });
      setVoucher(transfer);
      setReviewing(false);
      requestId.current = null;
      invalidateInventoryBootstrap(tenantId);
      broadcastTenantDataChange(tenantId, ["inventory"]);
      void load();
    } catch (failure) {
      dispatch({ type: "problem", text: messageOf(failure, TRANSFER_SAVE_FAILED_TEXT) });
    } finally {
      guard.current = false;
      setSaving(false);
    }
  }, [tenantId, originId, destinationId, lines, note, load]);

  useEffect(() => {
    if (reviewing) confirmButton.current?.focus();
  }, [reviewing]);

  useEffect(() => {
    if (!isActive) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F2" || event.repeat || view !== "new" || saving || voucher) return;
      event.preventDefault();
      if (!complete) dispatch({ type: "problem", text: INCOMPLETE_TRANSFER_TEXT });
      else if (reviewing) void confirm();
      else setReviewing(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isActive, view, saving, voucher, complete, reviewing, confirm]);

  if (data === null) {
    return (
      <div className="stock-page">
        {loading ? <TaskLoadingCard task="traslados-bodegas" /> : null}
        {loadError ? (
          <p className="stock-notice stock-notice--error" role="alert">
            {loadError}
          </p>
        ) : null}
        {!loading ? (
          <button type="button" className="shell-button shell-button--secondary" onClick={() => void load()}>
            Reintentar
          </button>
        ) : null}
      </div>
    );
  }

  const destinations = catalogue.locations.filter((l) => l.id !== originId);
  const destinationStock = (p: InventoryProduct) => stockIn(p, destinationId);
  return (
    <div className="stock-page">
      <StockHeader kicker="Entrada y salida de productos" title="Traslados entre bodegas" text="Mueve productos entre tus bodegas. Revisa las cantidades antes de confirmar." />
      <LocalViewSwitcher
        label="Vista de traslados"
        options={VIEWS}
        value={view}
        disabled={saving}
        onChange={(next) => {
          setView(next);
          if (next === "report") void load();
        }}
      />
      {loadError ? (
        <div className="stock-alert" role="alert">
          <span>{loadError}</span>
          <button type="button" className="shell-button shell-button--secondary" onClick={() => void load()}>
            Reintentar
          </button>
        </div>
      ) : null}

      {view === "report" ? (
        <TransferReport transfers={transfers} products={catalogue.products} loading={loading} onOpen={setVoucher} />
      ) : (
        <>
          <section className="stock-step" aria-label="1. Elige las bodegas">
            <h2 className="stock-step__title">1. Elige las bodegas</h2>
            <div className="stock-step__row">
              <label className="stock-field">
                <span>Bodega de origen</span>
                <select value={originId} disabled={reviewing || saving} onChange={(e) => edit({ type: "originChosen", id: e.target.value })}>
                  <option value="">Seleccionar</option>
                  <NamedOptions options={catalogue.locations} />
                </select>
              </label>
              <label className="stock-field">
                <span>Bodega de destino</span>
                <select
                  value={destinationId}
                  disabled={reviewing || saving}
                  onChange={(e) => edit({ type: "destinationChosen", id: e.target.value })}
                >
                  <option value="">Seleccionar</option>
                  <NamedOptions options={destinations} />
                </select>
              </label>
            </div>
          </section>

          <fieldset className="stock-step" disabled={stepTwoDisabled}>
            <legend className="stock-step__title">2. Agrega productos y cantidades</legend>
            <div className="stock-step__row">
              <div className="stock-field stock-field--wide stock-combo">
                <label htmlFor="transfer-search">Buscar producto</label>
                <input
                  id="transfer-search"
                  ref={searchBox}
                  role="combobox"
                  aria-expanded={listOpen}
                  aria-controls="transfer-options"
                  aria-autocomplete="list"
                  value={search}
                  placeholder="Nombre, referencia o código"
                  onChange={(e) => dispatch({ type: "searchTyped", text: e.target.value })}
                  onKeyDown={onSearchKey}
                />
                {listOpen && !selected ? (
                  <ul id="transfer-options" className="stock-options" role="listbox" aria-label="Productos">
                    {options.length === 0 ? (
                      <li className="stock-help">No encontramos productos.</li>
                    ) : (
                      options.map((p, i) => (
                        <li key={p.id} role="option" aria-selected={i === highlight} className={i === highlight ? "stock-options__active" : ""} onMouseDown={(e) => { e.preventDefault(); pick(p); }}>
                          <strong>{p.name}</strong>
                          <span>{`${p.reference} · ${p.barcode} · ${formatQuantity(stockIn(p, originId))} disponibles`}</span>
                        </li>
                      ))
                    )}
                  </ul>
                ) : null}
              </div>
              {selected ? <span className="stock-selected">✓ Seleccionado</span> : null}
              <label className="stock-field">
                <span>Cantidad</span>
                <QuantityInput
                  inputRef={quantityBox}
                  value={quantity}
                  onChange={(text) => dispatch({ type: "quantityTyped", text })}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") {
                      e.preventDefault();
                      addLine();
                    }
                  }}
                />
              </label>
              <button type="button" className="shell-button shell-button--secondary" onClick={addLine}>
                Agregar
              </button>
            </div>
          </fieldset>

          {problem ? (
            <p className="stock-notice stock-notice--error" role="alert">
              {problem}
            </p>
          ) : null}
          {success ? (
            <p className="stock-notice stock-notice--success" role="status">
              {success}
            </p>
          ) : null}

          {lines.length > 0 ? (
            <div className="stock-table-wrap">
              <table className="stock-table">
                <thead>
                  <tr>
                    <th scope="col">Producto</th>
                    <th scope="col">Cantidad</th>
                    <th scope="col" className="stock-table__number">Origen después</th>
                    <th scope="col" className="stock-table__number">Destino después</th>
                    <th scope="col"><span className="stock-visually-hidden">Quitar</span></th>
                  </tr>
                </thead>
                <tbody>
                  {lines.map((line) => (
                    <tr key={line.product.id}>
                      <td>{line.product.name}</td>
                      <td>
                        {reviewing ? (
                          formatQuantity(line.quantity)
                        ) : (
                          <input
                            key={line.quantity}
                            type="text"
                            inputMode="decimal"
                            className="stock-quantity"
                            aria-label={`Cantidad de ${line.product.name}`}
                            defaultValue={line.quantity}
                            onBlur={(e) => {
                              const outcome = editTransferQuantity(lines, line.product.id, readQuantityText(e.target.value) ?? Number.NaN, originId);
                              if ("error" in outcome) {
                                dispatch({ type: "problem", text: outcome.error });
                                e.target.value = String(line.quantity);
                                return;
                              }
                              dispatch({ type: "problem", text: "" });
                              if (outcome.lines !== lines) edit({ type: "linesEdited", lines: outcome.lines });
                            }}
                          />
                        )}
                      </td>
                      <td className="stock-table__number">{formatQuantity(Math.round((stockIn(line.product, originId) - line.quantity) * 1000) / 1000)}</td>
                      <td className="stock-table__number">{destinationId ? formatQuantity(Math.round((destinationStock(line.product) + line.quantity) * 1000) / 1000) : "—"}</td>
                      <td>
                        <button
                          type="button"
                          className="stock-remove"
                          aria-label={`Quitar ${line.product.name}`}
                          disabled={reviewing || saving}
                          onClick={() => edit({ type: "linesEdited", lines: lines.filter((l) => l.product.id !== line.product.id) })}
                        >
                          ×
                        </button>
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          ) : null}

          <label className="stock-field stock-field--wide">
            <span>Observación (opcional)</span>
            <textarea
              rows={2}
              maxLength={MAX_TRANSFER_NOTE_CHARS}
              value={note}
              disabled={reviewing || saving}
              onChange={(e) => edit({ type: "noteTyped", text: e.target.value })}
            />
          </label>

          {reviewing ? (
            <div className="stock-review">
              <p>Confirma el traslado completo. No genera ventas, compras ni movimientos de dinero.</p>
              <div className="stock-actions__buttons">
                <button type="button" className="shell-button shell-button--secondary" disabled={saving} onClick={() => setReviewing(false)}>
                  Volver a revisar
                </button>
                <button ref={confirmButton} type="button" className="shell-button shell-button--primary" disabled={saving} onClick={() => void confirm()}>
                  {saving ? "Guardando traslado…" : "Confirmar traslado [F2]"}
                </button>
              </div>
            </div>
          ) : (
            <div className="stock-actions__buttons">
              <button type="button" className="shell-button shell-button--primary" disabled={!complete || saving} onClick={() => setReviewing(true)}>
                Revisar traslado [F2]
              </button>
            </div>
          )}
        </>
      )}
      {voucher ? <TransferVoucher branding={branding} tenantName={tenantName} transfer={voucher} onClose={() => setVoucher(null)} /> : null}
    </div>
  );
}
