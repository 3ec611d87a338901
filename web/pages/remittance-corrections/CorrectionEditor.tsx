// The correction editor of a remittance: products with their price lists and
// rules, the corrected totals, and the validation that opens the dialog.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { formatBogotaDateTime, formatCop } from "../../core/format";
import { MoneyAmountField, NamedOptions } from "../../core/inputs";
import { newUuid } from "../../core/ids";
import { clampDiscount, placeProduct, priceOrSale, type CommercialData, type InventoryData, type Product, type SalePayment } from "../../core/sale";
import { CorrectionDialog } from "./CorrectionDialog";
import {
  correctionTotals,
  exactProduct,
  findProducts,
  followTotal,
  linesFromSale,
  linesValid,
  quantityToAddValid,
  resolvePrice,
  withList,
  withQuantity,
  LINES_INVALID,
  type CorrectionContext,
  type CorrectionEntry,
  type EditorLine,
} from "./correctionModel";
import type { RefundRow, SaleRecord } from "./remittanceModel";

interface Props {
  tenantId: string;
  sale: SaleRecord;
  context: CorrectionContext;
  corrections: CorrectionEntry[];
  commercial: CommercialData;
  inventory: InventoryData;
  isActive: boolean;
  onSaved(sale: unknown): void;
  onStale(): void;
}

const ADD_INVALID = "Busca y selecciona un producto, y revisa su cantidad.";
const MERGE_BLOCKED = "Este producto ya está con otra lista o precio histórico. Quita esa línea antes de agregarlo con otra lista.";

function paymentsOf(raw: Record<string, unknown>): SalePayment[] {
  const list = Array.isArray(raw.payments) ? raw.payments : [];
  return list
    .map((p) => (typeof p === "object" && p !== null ? (p as Record<string, unknown>) : {}))
    .map((p) => ({
      paymentMethodId: typeof p.paymentMethodId === "string" ? p.paymentMethodId : "",
      amountCop: typeof p.amountCop === "number" ? p.amountCop : 0,
      destination: typeof p.destination === "string" ? p.destination : "",
      reference: typeof p.reference === "string" ? p.reference : "",
    }))
    .filter((p) => p.paymentMethodId);
}

function movesOn(event: KeyboardEvent<HTMLElement>, root: HTMLElement | null, last: HTMLElement | null) {
  const target = event.target as HTMLElement;
  if (event.key !== "Enter" || !root || !(target instanceof HTMLInputElement || target instanceof HTMLSelectElement)) return;
  event.preventDefault();
  const fields = Array.from(root.querySelectorAll<HTMLElement>("input, select, textarea")).filter((f) => !(f as HTMLInputElement).disabled);
  const next = fields[fields.indexOf(target) + 1];
  (next ?? last)?.focus();
}

export function CorrectionEditor({ tenantId, sale, context, corrections, commercial, inventory, isActive, onSaved, onStale }: Props) {
  const { products, priceLists } = inventory;
  const pricing = useMemo(() => ({ priceLists, rules: commercial.invoicePriceRules }), [priceLists, commercial.invoicePriceRules]);
  const invoiceDiscount = typeof sale.raw.invoiceDiscountPercent === "number" ? sale.raw.invoiceDiscountPercent : 0;
  const startList = (typeof sale.raw.priceListId === "string" && priceLists.some((l) => l.id === sale.raw.priceListId) ? sale.raw.priceListId : "") || (priceLists.find((l) => l.isDefault) ?? priceLists[0])?.id || "";

  const [lines, setLines] = useState<EditorLine[]>(() => linesFromSale(sale.raw, products, priceLists));
  const [payments, setPayments] = useState<SalePayment[]>(() => paymentsOf(sale.raw));
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [chosen, setChosen] = useState<Product | null>(null);
  const [sourceList, setSourceList] = useState(startList);
  const [quantityText, setQuantityText] = useState("1");
  const [priceCop, setPriceCop] = useState(0);
  const [discountText, setDiscountText] = useState("0");
  const [message, setMessage] = useState("");
  const [validating, setValidating] = useState(false);
  const [note, setNote] = useState("");
  const [refundRows, setRefundRows] = useState<RefundRow[]>(() =>
    context.refundableCop > 0 ? [{ method: "", amount: String(context.refundableCop), reference: "" }] : [],
  );
  const [confirmed, setConfirmed] = useState(false);
  // Kept for a retry of a failed save; any change to what would be sent drops it.
  const requestId = useRef<string | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const quantityRef = useRef<HTMLInputElement>(null);
  const validateRef = useRef<HTMLButtonElement>(null);
  const entryRef = useRef<HTMLDivElement>(null);

  const productOf = (id: string) => products.find((p) => p.id === id);
  const totals = correctionTotals(lines, invoiceDiscount);
  const found = chosen ? [] : findProducts(products, search);
  const quantityToAdd = Number(quantityText.replace(",", "."));
  const draftRule = chosen && quantityToAddValid(quantityToAdd) ? resolvePrice(chosen, sourceList, quantityToAdd, pricing) : null;
  const draftDiscount = clampDiscount(Number(discountText.replace(",", ".")));
  const draftTotal = correctionTotals([{ quantity: quantityToAddValid(quantityToAdd) ? quantityToAdd : 0, unitPriceCop: priceCop, discountPercent: draftDiscount }], 0).totalCop;

  const changed = () => {
    requestId.current = null;
    setConfirmed(false);
  };
  const changeLines = (next: EditorLine[]) => {
    setLines(next);
    changed();
  };

  const pick = (product: Product) => {
    const quantity = quantityToAddValid(quantityToAdd) ? quantityToAdd : 1;
    const { priceCop: price } = resolvePrice(product, sourceList, quantity, pricing);
    setChosen(product);
    setSearch(product.name);
    setPriceCop(price);
    setMessage("");
    requestAnimationFrame(() => quantityRef.current?.select());
  };

  const resetEntry = () => {
    setChosen(null);
    setSearch("");
    setHighlight(0);
    setQuantityText("1");
    setPriceCop(0);
    setDiscountText("0");
    setSourceList(startList);
    searchRef.current?.focus();
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" && !chosen) {
      setSearch("");
      return;
    }
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => Math.max(0, Math.min(found.length - 1, h + step)));
      return;
    }
    if (event.key !== "Enter") return;
    event.preventDefault();
    event.stopPropagation();
    if (chosen) {
      quantityRef.current?.select();
      return;
    }
    const product = exactProduct(products, search) ?? found[highlight];
    if (product) pick(product);
    else setMessage("Busca y selecciona un producto.");
  };

  const changeDraftList = (listId: string) => {
    setSourceList(listId);
    if (chosen) setPriceCop(resolvePrice(chosen, listId, quantityToAddValid(quantityToAdd) ? quantityToAdd : 1, pricing).priceCop);
  };

  const changeDraftQuantity = (textValue: string) => {
    setQuantityText(textValue);
    const q = Number(textValue.replace(",", "."));
    if (!chosen || !quantityToAddValid(q) || !draftRule) return;
    const next = resolvePrice(chosen, sourceList, q, pricing);
    if (next.priceListId !== draftRule.priceListId) setPriceCop(next.priceCop);
  };

  const add = () => {
    if (!chosen || !quantityToAddValid(quantityToAdd)) {
      setMessage(ADD_INVALID);
      return;
    }
    // The same placement as the sale screen, a preview of the lists and rules;
    // Dirección may still set any price, and the service records the
    // correction. The typed discount always applies.
    const placed = placeProduct(
      lines,
      { product: chosen, sourcePriceListId: sourceList, quantity: quantityToAdd, unitPriceCop: priceCop, discountPercent: draftDiscount },
      { ...pricing, repeatedProductLineBehavior: commercial.repeatedProductLineBehavior },
    );
    if (placed.kind === "conflict") {
      setMessage(MERGE_BLOCKED);
      return;
    }
    const priced = { quantity: placed.quantity, priceListId: placed.priceListId, unitPriceCop: placed.unitPriceCop, discountPercent: placed.discountPercent };
    const next: EditorLine[] =
      placed.kind === "merge"
        ? lines.map((l, i) => (i === placed.index ? { ...l, ...priced } : l))
        : [
            ...lines,
            { key: newUuid(), productId: chosen.id, productName: chosen.name, productReference: chosen.reference, ...priced, ruleSourcePriceListId: sourceList },
          ];
    setMessage("");
    changeLines(next);
    resetEntry();
  };

  const validate = () => {
    if (validating) return;
    if (!linesValid(lines)) {
      setMessage(LINES_INVALID);
      return;
    }
    setMessage("");
    const followed = followTotal(payments, totals.totalCop);
    if (followed !== payments) {
      setPayments(followed);
      changed();
    }
    setValidating(true);
  };

  const validateLatest = useRef(validate);
  validateLatest.current = validate;
  useEffect(() => {
    if (!isActive || validating) return undefined;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "F2" || event.repeat) return;
      event.preventDefault();
      validateLatest.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isActive, validating]);

  const replacement = context.mode === "replacement";
  const ruleMinimum = draftRule?.rule?.minimumQuantity;

  return (
    <div className="correction-editor" ref={entryRef} onKeyDown={(e) => movesOn(e, entryRef.current, validateRef.current)}>
      {context.originalNumber ? <p className="remittance-message">Este documento reemplaza {context.originalNumber}. El original y su auditoría se conservan.</p> : null}
      {replacement ? (
        <p className="remittance-message">
          Este documento requiere reemplazo, no edición del cierre. Revisa los pagos y la devolución en F2. La remisión original queda ANULADA y vinculada al reemplazo.
        </p>
      ) : null}
      <section className="remittance-card">
        <h2>Documento seleccionado</h2>
        <dl className="remittance-facts">
          <div><dt>Documento</dt><dd>{sale.number}</dd></div>
          <div><dt>Sucursal</dt><dd>{sale.branchName || "—"}</dd></div>
          <div><dt>Bodega</dt><dd>{sale.locationName || "—"}</dd></div>
          <div><dt>Cliente</dt><dd>{sale.customerName || "—"}</dd></div>
          <div><dt>Vendedor</dt><dd>{sale.sellerName || "—"}</dd></div>
        </dl>
        <p>Corrige los productos y pulsa Validar corrección · F2 para revisar los medios de pago. Se conservan las protecciones de caja y documentos relacionados.</p>
      </section>

      <section className="remittance-card correction-entry">
        <h2><span className="correction-step">1</span> Busca o escanea el producto</h2>
        <div className="correction-entry__search">
          <input
            ref={searchRef}
            aria-label="Buscar producto"
            placeholder="Nombre, código de barras o referencia"
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setChosen(null);
              setHighlight(0);
            }}
            onKeyDown={onSearchKey}
          />
          {!chosen && search.trim().length >= 2 ? (
            found.length === 0 ? (
              <p>No encontramos productos.</p>
            ) : (
              <ul className="correction-entry__results" role="listbox" aria-label="Productos encontrados">
                {found.map((p, i) => (
                  <li key={p.id} role="option" aria-selected={i === highlight}>
                    <button type="button" onClick={() => pick(p)}>
                      <strong>{p.name}</strong>
                      <span>{[p.reference, p.barcode].filter(Boolean).join(" · ")}</span>
                      <span>{formatCop(priceOrSale(p, sourceList))}</span>
                    </button>
                  </li>
                ))}
              </ul>
            )
          ) : null}
        </div>
        <div className="correction-entry__fields">
          <label>
            <span>Lista de precios del producto</span>
            <select value={sourceList} onChange={(e) => changeDraftList(e.target.value)}>
              <NamedOptions options={priceLists} />
            </select>
          </label>
          <label>
            <span>Cantidad a agregar</span>
            <input ref={quantityRef} inputMode="decimal" value={quantityText} onChange={(e) => changeDraftQuantity(e.target.value)} />
          </label>
          <label>
            <span>Valor unitario para agregar</span>
            <MoneyAmountField amountCop={priceCop} onAmount={(v) => setPriceCop(Math.max(0, Math.round(v)))} />
          </label>
          <label>
            <span>Descuento para agregar</span>
            <input inputMode="decimal" value={discountText} onChange={(e) => setDiscountText(e.target.value)} />
          </label>
          <p className="correction-entry__total">
            Total <strong>{formatCop(draftTotal)}</strong>
          </p>
          <button type="button" className="shell-button shell-button--primary" onClick={add}>
            + Agregar
          </button>
        </div>
        {ruleMinimum !== undefined ? <p>Regla de facturación aplicada desde {ruleMinimum} unidades.</p> : null}
      </section>

      <section className="remittance-card">
        {lines.length === 0 ? (
          <div>
            <h3>Agrega los productos correctos</h3>
            <p>Busca un producto arriba para continuar con la corrección.</p>
          </div>
        ) : (
          <table className="correction-lines">
            <thead>
              <tr><th>Producto</th><th>Cantidad</th><th>Precio</th><th>Dcto.</th><th>IVA</th><th>Total</th><th /></tr>
            </thead>
            <tbody>
              {lines.map((l, index) => {
                const n = index + 1;
                const product = productOf(l.productId);
                const update = (next: EditorLine) => changeLines(lines.map((x) => (x.key === l.key ? next : x)));
                return (
                  <tr key={l.key}>
                    <td>
                      <strong>{product?.name || l.productName || "Producto"}</strong>
                      <small>{product?.reference ?? l.productReference}</small>
                      <select aria-label={`Lista de precios del producto ${n}`} value={l.ruleSourcePriceListId} onChange={(e) => update(withList(l, e.target.value, product, pricing))}>
                        {!l.ruleSourcePriceListId ? <option value="" disabled>Precio histórico · elegir lista</option> : null}
                        <NamedOptions options={priceLists} />
                      </select>
                    </td>
                    <td>
                      <input
                        aria-label={`Cantidad del producto ${n}`}
                        type="number"
                        min={0.001}
                        step={0.001}
                        value={Number.isFinite(l.quantity) ? l.quantity : ""}
                        onChange={(e) => update(withQuantity(l, e.target.value === "" ? Number.NaN : Number(e.target.value), product, pricing))}
                      />
                    </td>
                    <td>
                      <MoneyAmountField aria-label={`Precio del producto ${n}`} amountCop={l.unitPriceCop} onAmount={(v) => update({ ...l, unitPriceCop: Math.max(0, Math.round(v)) })} />
                    </td>
                    <td>
                      <input
                        aria-label={`Descuento del producto ${n}`}
                        type="number"
                        min={0}
                        max={100}
                        step={0.01}
                        value={l.discountPercent}
                        onChange={(e) => update({ ...l, discountPercent: clampDiscount(Number(e.target.value)) })}
                      />
                    </td>
                    <td>0%</td>
                    <td>{formatCop(totals.lineTotals[index] ?? 0)}</td>
                    <td>
                      <button type="button" className="shell-button shell-button--ghost" aria-label={`Quitar producto ${n}`} onClick={() => changeLines(lines.filter((x) => x.key !== l.key))}>
                        ×
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </section>

      {message ? (
        <p className="remittance-alert" role="alert">
          {message}
        </p>
      ) : null}

      <div className="correction-bar" aria-label="Totales de la corrección" role="group">
        <span>Líneas <strong>{lines.length}</strong></span>
        <span>Subtotal <strong>{formatCop(totals.grossCop)}</strong></span>
        <span>IVA <strong>{formatCop(0)}</strong></span>
        <span>Descuentos <strong>{formatCop(totals.discountsCop)}</strong></span>
        <span>Total <strong>{formatCop(totals.totalCop)}</strong></span>
        <button ref={validateRef} type="button" className="shell-button shell-button--primary" onClick={validate}>
          Validar corrección · F2
        </button>
      </div>

      {corrections.length > 0 ? (
        <section className="remittance-card">
          <h2>Historial de correcciones</h2>
          <ul className="correction-history">
            {corrections.map((c) => (
              <li key={c.id}>
                <strong>#{c.revision} · {c.correctedAt ? formatBogotaDateTime(c.correctedAt) : ""}</strong>
                <span>{c.internalNote}</span>
              </li>
            ))}
          </ul>
        </section>
      ) : null}

      {validating ? (
        <CorrectionDialog
          tenantId={tenantId}
          sale={sale}
          context={context}
          revision={corrections.length}
          lines={lines}
          totals={totals}
          requestId={requestId}
          draft={{ payments, note, refundRows, confirmed }}
          onDraft={(patch) => {
            if (patch.payments) setPayments(patch.payments);
            if (patch.note !== undefined) setNote(patch.note);
            if (patch.refundRows) setRefundRows(patch.refundRows);
            if (patch.confirmed !== undefined) setConfirmed(patch.confirmed);
            else changed();
          }}
          commercial={commercial}
          onClose={() => {
            setValidating(false);
            requestAnimationFrame(() => validateRef.current?.focus());
          }}
          onSaved={(answer) => {
            setValidating(false);
            onSaved(answer);
          }}
          onStale={onStale}
        />
      ) : null}
    </div>
  );
}
