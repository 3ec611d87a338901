import { useCallback, useDeferredValue, useMemo, useState } from "react";
import {
  errorMessage,
  deleteProduct,
  renameProduct,
  setProductBarcode,
  setProductGroup,
  setProductListPrice,
  setProductTaxRate,
} from "../../core/api";
import { bogotaBusinessDate, readMoneyText } from "../../core/format";
import { type ShellPageProps, TaskLoadingCard } from "../../core/shell";
import { downloadWorkbook } from "../../core/spreadsheet";
import { InventoryTable, MANAGE_HINT, READ_ONLY_HINT, SCROLL_HINT } from "./InventoryTable";
import { InventoryTiles, StateChips } from "./InventoryOverview";
import { expiringProductIds, filterProducts, indicators, stateCounts, type StateFilter } from "./inventoryModel";
import type { InventoryMovement, InventoryProduct, NamedOption } from "./inventoryTypes";
import { buildInventoryWorkbook, inventoryWorkbookName } from "./inventoryWorkbook";
import { MovementDocumentDialog } from "./MovementDocumentDialog";
import { MovementLedger } from "./MovementLedger";
import { readReportMovements } from "./movementReads";
import { ProductDeleteDialog } from "./ProductDeleteDialog";
import { ProductEditorDialog } from "./ProductEditorDialog";
import { INVALID_TAX_MESSAGE, TAX_RATES, successText, type EditorKind, type EditorTarget } from "./productEditing";
import { useInventoryData } from "./useInventoryData";
import "./inventory.css";
import { NamedOptions } from "../../core/inputs";

export const EXPORT_DONE = "Informe de inventario descargado con existencias actuales y movimientos del periodo.";
export const EXPORT_FAILED = "No pudimos preparar el informe de inventario.";
export const DELETED = "Producto eliminado y registrado en auditoría.";

export interface InventoryPageProps {
  tenantId: string;
  tenantName: string;
  branding: ShellPageProps["branding"];
  isActive: boolean;
  canManageProducts: boolean;
  canViewCosts: boolean;
}

function monthStart(today: string): string {
  return `${today.slice(0, 8)}01`;
}

export function InventoryPage({ tenantId, tenantName, branding, isActive, canManageProducts, canViewCosts }: InventoryPageProps) {
  const [editor, setEditor] = useState<EditorTarget | null>(null);
  const [pendingDelete, setPendingDelete] = useState<InventoryProduct | null>(null);
  const { data, movements, loading, loadError, reload, removeProduct } = useInventoryData(
    tenantId,
    isActive,
    editor !== null || pendingDelete !== null,
  );
  const [search, setSearch] = useState("");
  const deferredSearch = useDeferredValue(search);
  const [stateFilter, setStateFilter] = useState<StateFilter>("all");
  const [groupFilter, setGroupFilter] = useState("all");
  const [success, setSuccess] = useState("");
  const [actionError, setActionError] = useState("");
  const [openMovement, setOpenMovement] = useState<InventoryMovement | null>(null);
  const today = bogotaBusinessDate();
  const [from, setFrom] = useState(() => monthStart(today));
  const [to, setTo] = useState(today);
  const [exporting, setExporting] = useState(false);

  const costsShown = canViewCosts && data.costsVisible;
  const expiring = useMemo(() => expiringProductIds(movements), [movements]);
  const rows = useMemo(
    () => filterProducts(data.products, { search: deferredSearch, groupId: groupFilter, state: stateFilter }, expiring, data.priceLists),
    [data.products, data.priceLists, deferredSearch, groupFilter, stateFilter, expiring],
  );
  const tiles = useMemo(() => indicators(data.products, expiring), [data.products, expiring]);
  const counts = useMemo(() => stateCounts(data.products, expiring, data.priceLists), [data.products, expiring, data.priceLists]);
  const error = actionError || loadError;

  const openEditor = useCallback((kind: EditorKind, product: InventoryProduct, list?: NamedOption) => {
    setSuccess("");
    setActionError("");
    setEditor(list ? { kind, product, list } : { kind, product });
  }, []);

  const startDelete = useCallback((product: InventoryProduct) => {
    setSuccess("");
    setActionError("");
    setPendingDelete(product);
  }, []);

  async function saveEdit(target: EditorTarget, value: string) {
    const id = target.product.id;
    switch (target.kind) {
      case "name":
        await renameProduct(tenantId, id, value.trim());
        break;
      case "barcode":
        await setProductBarcode(tenantId, id, value);
        break;
      case "group":
        await setProductGroup(tenantId, id, value === "" ? null : value);
        break;
      case "tax": {
        const rate = Number(value);
        if (!(TAX_RATES as readonly number[]).includes(rate)) throw new Error(INVALID_TAX_MESSAGE);
        await setProductTaxRate(tenantId, id, rate);
        break;
      }
      case "price":
        await setProductListPrice(tenantId, id, target.list?.id ?? "", readMoneyText(value) ?? 0);
        break;
    }
    setEditor(null);
    setSuccess(successText(target));
    void reload();
  }

  async function confirmDelete(product: InventoryProduct) {
    const answer = await deleteProduct(tenantId, product.id);
    removeProduct(answer.product?.id ?? product.id);
    setPendingDelete(null);
    setSuccess(DELETED);
  }

  async function exportWorkbook() {
    setSuccess("");
    setActionError("");
    setExporting(true);
    try {
      const range = await readReportMovements(tenantId, { from, to });
      const sheets = buildInventoryWorkbook({
        from,
        to,
        products: rows,
        groups: data.groups,
        priceLists: data.priceLists,
        movements: range,
        withCosts: costsShown,
      });
      await downloadWorkbook(inventoryWorkbookName(from, to), sheets);
      setSuccess(EXPORT_DONE);
    } catch (failure) {
      setActionError(errorMessage(failure, EXPORT_FAILED));
    } finally {
      setExporting(false);
    }
  }

  const firstLoad = loading && data.products.length === 0;

  return (
    <div className="inventory-page">
      <header className="inventory-header">
        <div>
          <p className="inventory-kicker">Inventario</p>
          <h2 className="inventory-header__title">Existencias de {tenantName}</h2>
        </div>
        <div className="inventory-export">
          <label className="inventory-field inventory-field--inline">
            <span className="inventory-field__label">Desde</span>
            <input type="date" className="inventory-input" value={from} max={to || today} onChange={(e) => setFrom(e.target.value)} />
          </label>
          <label className="inventory-field inventory-field--inline">
            <span className="inventory-field__label">Hasta</span>
            <input type="date" className="inventory-input" value={to} min={from} max={today} onChange={(e) => setTo(e.target.value)} />
          </label>
          <button
            type="button"
            className="shell-button shell-button--primary"
            aria-label="Exportar a Excel"
            disabled={exporting}
            onClick={exportWorkbook}
          >
            {exporting ? "Preparando…" : "Descargar Excel"}
          </button>
        </div>
      </header>

      {firstLoad ? (
        <div className="inventory-loading">
          <TaskLoadingCard task="inventario" />
        </div>
      ) : null}

      {error ? (
        <div className="inventory-alert" role="alert">
          <span>{error}</span>
          {loadError && !actionError ? (
            <button type="button" className="shell-button shell-button--secondary" onClick={() => void reload()}>
              Reintentar
            </button>
          ) : null}
        </div>
      ) : null}
      {success ? (
        <p className="inventory-success" role="status">
          {success}
        </p>
      ) : null}

      {firstLoad ? null : (
        <>
          <InventoryTiles indicators={tiles} costsShown={costsShown} onFilter={setStateFilter} />
          <div className="inventory-toolbar">
            <label className="inventory-field inventory-field--search">
              <span className="inventory-field__label">Buscar producto</span>
              <input
                type="search"
                className="inventory-input"
                placeholder="Nombre, referencia o código de barras"
                value={search}
                onChange={(e) => setSearch(e.target.value)}
              />
            </label>
            <label className="inventory-field">
              <span className="inventory-field__label">Grupo</span>
              <select className="inventory-input" value={groupFilter} onChange={(e) => setGroupFilter(e.target.value)}>
                <option value="all">Todos los grupos</option>
                <NamedOptions options={data.groups} />
              </select>
            </label>
          </div>
          <StateChips counts={counts} active={stateFilter} costsShown={costsShown} onFilter={setStateFilter} />

          <div className="inventory-body">
            <section className="inventory-catalogue" aria-labelledby="inventory-table-title">
              <div className="inventory-catalogue__head">
                <h3 id="inventory-table-title" className="inventory-catalogue__title">
                  Control de inventario y listas de precios
                </h3>
                <span className="inventory-catalogue__count">{rows.length} referencias</span>
              </div>
              <InventoryTable
                products={rows}
                priceLists={data.priceLists}
                expiring={expiring}
                canManageProducts={canManageProducts}
                costsShown={costsShown}
                onEdit={openEditor}
                onDelete={startDelete}
              />
              <p className="inventory-catalogue__hint">
                {canManageProducts ? MANAGE_HINT : READ_ONLY_HINT} {SCROLL_HINT}
              </p>
            </section>
            <MovementLedger movements={movements} onOpen={setOpenMovement} />
          </div>
        </>
      )}

      {editor ? (
        <ProductEditorDialog target={editor} groups={data.groups} onCancel={() => setEditor(null)} onSave={(value) => saveEdit(editor, value)} />
      ) : null}
      {pendingDelete ? (
        <ProductDeleteDialog product={pendingDelete} onCancel={() => setPendingDelete(null)} onConfirm={() => confirmDelete(pendingDelete)} />
      ) : null}
      {openMovement ? (
        <MovementDocumentDialog branding={branding} tenantName={tenantName} movement={openMovement} onClose={() => setOpenMovement(null)} />
      ) : null}
    </div>
  );
}

// The shell's entry: both capabilities belong to the owner ("Dirección").
export default function InventoryShellPage(props: ShellPageProps) {
  const owner = props.role === "owner";
  return (
    <InventoryPage
      tenantId={props.tenantId}
      tenantName={props.tenantName}
      branding={props.branding}
      isActive={props.isActive}
      canManageProducts={owner}
      canViewCosts={owner}
    />
  );
}
