import { forwardRef, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { formatCop } from "../format/money";
import { readQuantityText } from "../format/quantityText";
import { QuantityInput } from "../inputs/QuantityInput";
import { readDiscountText } from "./discountText";
import { effectivePrice, type CartContext, type Draft } from "./cartOps";
import { foldName } from "../format/names";
import { availableUnits, lineAmount, parseUnitPrice, priceOrSale, searchProducts } from "./saleMath";
import type { NamedOption, Product, SaleLine } from "./saleModel";

export const PRICE_FIELD_ERROR = "Escribe un importe válido y no negativo.";
export const PRICE_PAGE_ERROR = "El valor unitario no se cambió: revisa el importe ingresado.";
export const SEVERAL_MATCHES = "Hay varios productos con ese nombre: elige uno con las flechas y presiona Enter.";
export const DRAFT_DISCOUNT_REFUSED = "Escribe un descuento entre 0 y 100 %, con hasta 2 decimales.";

interface Props {
  products: Product[];
  lines: SaleLine[];
  cart: CartContext;
  screenPriceListId: string;
  // Answers an error text, or null when the product went into the cart.
  onAdd(draft: Draft): string | null;
  onMessage(message: string): void;
}

export interface ProductPickerHandle {
  reset(): void;
}

interface DraftState {
  product: Product;
  listId: string;
  effectiveListId: string;
  quantityText: string;
  priceText: string;
  unitPriceCop: number;
  priceInvalid: boolean;
  discountText: string;
}

function quantityOf(text: string): number {
  return readQuantityText(text) ?? Number.NaN;
}

export const ProductPicker = forwardRef<ProductPickerHandle, Props>(function ProductPicker(
  { products, lines, cart, screenPriceListId, onAdd, onMessage },
  ref,
) {
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(-1);
  const [draft, setDraft] = useState<DraftState | null>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLSelectElement>(null);
  const quantityRef = useRef<HTMLInputElement>(null);
  const priceRef = useRef<HTMLInputElement>(null);
  const discountRef = useRef<HTMLInputElement>(null);
  const addRef = useRef<HTMLButtonElement>(null);

  const results = useMemo(
    () => (draft ? [] : searchProducts(products, search, cart.locationId, lines)),
    [draft, products, search, cart.locationId, lines],
  );
  const enabled = results.map((p) => availableUnits(p, cart.locationId, lines) > 0);

  const clear = () => {
    setDraft(null);
    setSearch("");
    setHighlight(-1);
    searchRef.current?.focus();
  };
  useImperativeHandle(ref, () => ({ reset: clear }));

  const select = (product: Product) => {
    const { priceListId, priceCop } = effectivePrice(product, screenPriceListId, 1, cart);
    setDraft({
      product,
      listId: screenPriceListId,
      effectiveListId: priceListId,
      quantityText: "1",
      priceText: String(priceCop),
      unitPriceCop: priceCop,
      priceInvalid: false,
      discountText: "0",
    });
    setSearch(product.name);
    setHighlight(-1);
  };

  const changeRule = (current: DraftState, listId: string, quantityText: string): DraftState => {
    const quantity = quantityOf(quantityText);
    const { priceListId } = effectivePrice(current.product, listId, Number.isFinite(quantity) ? quantity : 0, cart);
    if (priceListId === current.effectiveListId) return { ...current, listId, quantityText };
    const price = priceOrSale(current.product, priceListId);
    return { ...current, listId, quantityText, effectiveListId: priceListId, unitPriceCop: price, priceText: String(price), priceInvalid: false };
  };

  const add = (d: DraftState) => {
    const discount = d.discountText.trim() === "" ? null : readDiscountText(d.discountText);
    if (d.discountText.trim() !== "" && discount === null) {
      onMessage(DRAFT_DISCOUNT_REFUSED);
      discountRef.current?.focus();
      return;
    }
    const error = onAdd({
      product: d.product,
      sourcePriceListId: d.listId,
      quantity: quantityOf(d.quantityText),
      unitPriceCop: d.unitPriceCop,
      priceInvalid: d.priceInvalid,
      discountPercent: discount,
    });
    if (error) onMessage(error);
    else clear();
  };

  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    const enabledIndexes = results.map((_, i) => i).filter((i) => enabled[i]);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      if (enabledIndexes.length === 0) return;
      const position = enabledIndexes.indexOf(highlight);
      const next = event.key === "ArrowDown" ? Math.min(enabledIndexes.length - 1, position + 1) : Math.max(0, position - 1);
      setHighlight(enabledIndexes[next] ?? -1);
    } else if (event.key === "Escape") {
      setHighlight(-1);
    } else if (event.key === "Enter") {
      event.preventDefault();
      const query = foldName(search);
      const exact = products.find((p) => query && (foldName(p.barcode) === query || foldName(p.reference) === query));
      // A name typed in full, or a search that leaves one product to sell, is as clear as a code.
      const sellable = results.filter((_, i) => enabled[i]);
      const byName = sellable.find((p) => foldName(p.name) === query);
      const clearMatch = byName ?? (sellable.length === 1 ? sellable[0] : undefined);
      const addAtOnce = (product: Product) => {
        const { priceListId, priceCop } = effectivePrice(product, screenPriceListId, 1, cart);
        add({
          product,
          listId: screenPriceListId,
          effectiveListId: priceListId,
          quantityText: "1",
          priceText: String(priceCop),
          unitPriceCop: priceCop,
          priceInvalid: false,
          discountText: "",
        });
      };
      if (!draft && exact) {
        addAtOnce(exact);
      } else if (draft) {
        listRef.current?.focus();
      } else if (highlight >= 0 && results[highlight] && enabled[highlight]) {
        select(results[highlight]);
      } else if (clearMatch) {
        addAtOnce(clearMatch);
      } else if (sellable.length > 1) {
        onMessage(SEVERAL_MATCHES);
      }
    }
  };

  const enterTo = (next: { current: HTMLElement | null }) => (event: KeyboardEvent) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    next.current?.focus();
  };

  const rule = draft ? effectivePrice(draft.product, draft.listId, quantityOf(draft.quantityText) || 0, cart).rule : null;
  const draftQuantity = draft ? quantityOf(draft.quantityText) : 0;
  const draftDiscount = draft ? (readDiscountText(draft.discountText) ?? 0) : 0;
  const draftDiscountRefused = !!draft && draft.discountText.trim() !== "" && readDiscountText(draft.discountText) === null;
  const listName = (id: string) => cart.priceLists.find((l) => l.id === id)?.name;

  return (
    <section className="sale-picker" aria-label="Agregar productos">
      <label className="sale-field sale-field--search">
        <span>Buscar producto</span>
        <input
          ref={searchRef}
          value={search}
          placeholder="Nombre, código de barras o referencia"
          autoComplete="off"
          onChange={(e) => {
            setSearch(e.target.value);
            setDraft(null);
            setHighlight(-1);
          }}
          onKeyDown={onSearchKey}
        />
        {draft ? <small className="sale-picker__selected">✓ Seleccionado</small> : null}
      </label>
      {!draft && search.trim().length >= 2 ? (
        results.length === 0 ? (
          <p className="sale-picker__empty">No encontramos productos.</p>
        ) : (
          <ul className="sale-results" role="listbox" aria-label="Productos encontrados">
            {results.map((p, i) => {
              const available = availableUnits(p, cart.locationId, lines);
              return (
                <li key={p.id} role="option" aria-selected={i === highlight} aria-disabled={!enabled[i]}>
                  <button type="button" disabled={!enabled[i]} className={i === highlight ? "is-highlighted" : undefined} onClick={() => select(p)}>
                    <strong>{p.name}</strong>
                    <span>
                      {p.reference} · {p.barcode}
                    </span>
                    <span>{formatCop(priceOrSale(p, screenPriceListId))}</span>
                    <span>
                      {available} disponibles en {cart.locationName}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )
      ) : null}
      {draft ? (
        <div className="sale-draft">
          <label className="sale-field">
            <span>Lista de precios</span>
            <select ref={listRef} value={draft.listId} onChange={(e) => setDraft(changeRule(draft, e.target.value, draft.quantityText))} onKeyDown={enterTo(quantityRef)}>
              {cart.priceLists.map((l) => (
                <option key={l.id} value={l.id}>
                  {l.name}
                </option>
              ))}
            </select>
          </label>
          <label className="sale-field sale-field--narrow">
            <span>Cantidad</span>
            <QuantityInput inputRef={quantityRef} value={draft.quantityText} onChange={(text) => setDraft(changeRule(draft, draft.listId, text))} onKeyDown={enterTo(priceRef)} />
          </label>
          <label className="sale-field">
            <span>Valor unitario</span>
            <input
              ref={priceRef}
              inputMode="decimal"
              value={draft.priceText}
              aria-invalid={draft.priceInvalid}
              onChange={(e) => {
                const parsed = parseUnitPrice(e.target.value);
                if (parsed.ok) setDraft({ ...draft, priceText: e.target.value, unitPriceCop: parsed.value, priceInvalid: false });
                else {
                  setDraft({ ...draft, priceText: e.target.value, priceInvalid: true });
                  onMessage(PRICE_PAGE_ERROR);
                }
              }}
              onKeyDown={enterTo(discountRef)}
            />
            {draft.priceInvalid ? <small className="sale-field__error">{PRICE_FIELD_ERROR}</small> : null}
            {!draft.priceInvalid && /[.,]/.test(draft.priceText) ? <small>Valor a aplicar: {formatCop(draft.unitPriceCop)} (pesos).</small> : null}
          </label>
          <label className="sale-field sale-field--narrow">
            <span>Descuento %</span>
            <input ref={discountRef} inputMode="decimal" value={draft.discountText} aria-invalid={draftDiscountRefused || undefined} onChange={(e) => setDraft({ ...draft, discountText: e.target.value })} onKeyDown={enterTo(addRef)} />
            {draftDiscountRefused ? <small className="field-problem">{DRAFT_DISCOUNT_REFUSED}</small> : null}
          </label>
          <div className="sale-draft__total">
            <span>Total</span>
            <strong>{formatCop(Number.isFinite(draftQuantity) ? lineAmount(draft.unitPriceCop, draftQuantity, draftDiscount) : 0)}</strong>
          </div>
          <button ref={addRef} type="button" className="sale-button sale-button--primary" onClick={() => add(draft)}>
            Agregar
          </button>
          {rule ? (
            <p className="sale-draft__rule">
              Regla automática: {rule.minimumQuantity} o más unidades → {listName(rule.targetPriceListId) ?? "lista configurada"}
            </p>
          ) : null}
        </div>
      ) : null}
    </section>
  );
});
