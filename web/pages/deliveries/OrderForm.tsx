// Step 1: the order form. Nothing is sold or reserved: the lines only record
// what the customer asked for, at the prices the counter would use today.
import { forwardRef, useEffect, useImperativeHandle, useMemo, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { CustomerDialog } from "../../core/customers";
import type { OrderRequest } from "../../core/api";
import { bogotaBusinessDate, formatCop } from "../../core/format";
import { newUuid } from "../../core/ids";
import {
  effectivePrice,
  lineAmount,
  priceOn,
  type CommercialData,
  type Customer,
  type InventoryData,
  type Product,
  defaultOption,
} from "../../core/sale";
import { formatQuantity, type DeliveryOrder, type DeliveryOrderLine } from "./deliveryModel";
import { NamedOptions } from "../../core/inputs";

export interface OrderFormHandle {
  edit(order: DeliveryOrder): void;
  isEditing(orderId: string): boolean;
  reset(): void;
}

interface Props {
  tenantId: string;
  commercial: CommercialData;
  inventory: InventoryData;
  customers: Customer[];
  onCustomerCreated(customer: Customer): void;
  busy: boolean;
  // Sends the order; answers whether it was saved.
  onSave(request: OrderRequest): Promise<boolean>;
  onMessage(text: string): void;
}

interface Form {
  orderId: string;
  editingNumber: string;
  customer: Customer | null;
  address: string;
  city: string;
  deliveryDate: string;
  notes: string;
  lines: DeliveryOrderLine[];
}

function emptyForm(): Form {
  return { orderId: newUuid(), editingNumber: "", customer: null, address: "", city: "", deliveryDate: bogotaBusinessDate(), notes: "", lines: [] };
}

export const OrderForm = forwardRef<OrderFormHandle, Props>(function OrderForm(props, ref) {
  const { commercial, inventory } = props;
  const [form, setForm] = useState<Form>(emptyForm);
  const [branchId, setBranchId] = useState(() => defaultOption(commercial.branches)?.id ?? "");
  const [locationId, setLocationId] = useState(() => defaultOption(inventory.locations)?.id ?? "");
  const [priceListId, setPriceListId] = useState(() => defaultOption(inventory.priceLists)?.id ?? "");
  const [choosing, setChoosing] = useState(false);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [product, setProduct] = useState<Product | null>(null);
  const [quantity, setQuantity] = useState("1");
  const [price, setPrice] = useState("0");
  const [discount, setDiscount] = useState("0");
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const headingRef = useRef<HTMLHeadingElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);

  useImperativeHandle(ref, () => ({
    edit(order) {
      setForm({
        orderId: order.id,
        editingNumber: order.number,
        customer: props.customers.find((c) => c.id === order.customerId) ?? null,
        address: order.address,
        city: order.city ?? "",
        deliveryDate: order.deliveryDate,
        notes: order.notes,
        lines: order.lines,
      });
      if (order.branchId) setBranchId(order.branchId);
      if (order.locationId) setLocationId(order.locationId);
      requestAnimationFrame(() => {
        headingRef.current?.scrollIntoView?.({ behavior: "smooth" });
        headingRef.current?.focus();
      });
    },
    isEditing: (orderId) => form.editingNumber !== "" && form.orderId === orderId,
    reset: () => setForm(emptyForm()),
  }));

  const listName = (id: string) => inventory.priceLists.find((l) => l.id === id)?.name || "Lista";
  const inOrder = (productId: string) => form.lines.filter((l) => l.productId === productId).reduce((s, l) => s + l.quantity, 0);
  const available = (p: Product) => Math.max(0, (p.locationStock[locationId] ?? 0) - inOrder(p.id));
  const stockHere = (p: Product) => Math.max(0, p.locationStock[locationId] ?? 0);

  const options = useMemo(() => {
    const q = search.trim().toLocaleLowerCase("es");
    if (product || q.length < 2) return [];
    return inventory.products.filter((p) => `${p.name} ${p.barcode} ${p.reference}`.toLocaleLowerCase("es").includes(q)).slice(0, 8);
  }, [search, product, inventory.products]);

  const ctx = { rules: commercial.invoicePriceRules, priceLists: inventory.priceLists };
  const resolvedPrice = (p: Product, listId: string, qty: number) => {
    const { priceListId: effective } = effectivePrice(p, listId, qty, ctx);
    return { effective, priceCop: priceOn(p, effective) };
  };

  const pick = (p: Product) => {
    setProduct(p);
    setSearch(p.name);
    setQuantity("1");
    setDiscount("0");
    setPrice(String(resolvedPrice(p, priceListId, 1).priceCop ?? 0));
  };
  const refill = (listId: string, qtyText: string) => {
    if (!product) return;
    setPrice(String(resolvedPrice(product, listId, Number(qtyText) || 1).priceCop ?? 0));
  };

  const qty = Number(quantity);
  const priceValue = Number(price);
  const availableNow = product ? available(product) : 0;
  const canAdd = !!product && Number.isInteger(qty) && qty >= 1 && qty <= availableNow && price.trim() !== "" && Number.isInteger(priceValue) && priceValue >= 0;

  const add = () => {
    if (!product) return;
    const { effective, priceCop } = resolvedPrice(product, priceListId, qty);
    if (!Number.isInteger(qty) || qty > availableNow) {
      props.onMessage(`Solo hay ${formatQuantity(availableNow)} unidades disponibles de ${product.name} en esta bodega.`);
      return;
    }
    if (priceCop === undefined) {
      props.onMessage("Este producto no tiene precio en la lista elegida.");
      return;
    }
    const disc = Math.min(100, Math.max(0, Math.round((Number(discount) || 0) * 100) / 100));
    let lines = form.lines;
    if (commercial.repeatedProductLineBehavior !== "separate") {
      if (lines.some((l) => l.productId === product.id && l.priceListId !== effective)) {
        props.onMessage("Este producto ya está con otra lista. Quita esa línea o activa líneas separadas en Facturación.");
        return;
      }
      const same = lines.find((l) => l.productId === product.id);
      if (same) lines = lines.map((l) => (l === same ? { ...l, quantity: l.quantity + qty, unitPriceCop: priceValue, discountPercent: disc } : l));
    }
    if (lines === form.lines) {
      lines = [...lines, { lineId: newUuid(), productId: product.id, productName: product.name, quantity: qty, priceListId: effective, unitPriceCop: priceValue, discountPercent: disc }];
    }
    setForm({ ...form, lines });
    setProduct(null);
    setSearch("");
    setQuantity("1");
    setPrice("0");
    setDiscount("0");
    searchRef.current?.focus();
  };

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setHighlight((h) => Math.min(options.length - 1, h + 1));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setHighlight((h) => Math.max(0, h - 1));
    } else if (e.key === "Enter" && options.length > 0) {
      e.preventDefault();
      pick(options[highlight] ?? (options[0] as Product));
    }
  };

  const total = form.lines.reduce((s, l) => s + lineAmount(l.unitPriceCop, l.quantity, l.discountPercent), 0);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (savingRef.current || props.busy || !form.customer) return;
    if (form.lines.length === 0) {
      props.onMessage("Agrega al menos un producto.");
      return;
    }
    savingRef.current = true;
    setSaving(true);
    try {
      const saved = await props.onSave({
        orderId: form.orderId,
        customerId: form.customer.id,
        branchId,
        locationId,
        address: form.address.trim(),
        city: form.city.trim() || null,
        deliveryDate: form.deliveryDate,
        notes: form.notes.trim(),
        lines: form.lines,
      });
      if (saved) setForm(emptyForm());
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const editing = form.editingNumber !== "";
  return (
    <>
      <form className="deliveries-card deliveries-form" onSubmit={submit} aria-labelledby="order-form-title">
        <p className="deliveries-step">Paso 1 de 3 · Crea el pedido</p>
        <h3 id="order-form-title" ref={headingRef} tabIndex={-1}>
          {editing ? "Editar pedido" : "¿Qué necesita tu cliente?"}
        </h3>
        <div className="deliveries-grid">
          <div className="deliveries-field deliveries-field--wide">
            <span id="order-customer-label">Cliente</span>
            <button type="button" className="sale-button deliveries-picker" aria-labelledby="order-customer-label order-customer-value" onClick={() => setChoosing(true)}>
              <span id="order-customer-value">{form.customer ? `${form.customer.name} · ${form.customer.documentNumber}` : "Buscar o crear cliente"}</span>
            </button>
          </div>
          <label className="deliveries-field">
            Teléfono del cliente
            <input readOnly value={form.customer?.phone ?? ""} placeholder="Se completa al elegir el cliente" />
          </label>
          <label className="deliveries-field deliveries-field--wide">
            Dirección de entrega
            <input required minLength={3} maxLength={180} value={form.address} onChange={(e) => setForm({ ...form, address: e.target.value })} />
          </label>
          <label className="deliveries-field">
            Ciudad
            <input maxLength={120} placeholder="Ciudad de entrega" value={form.city} onChange={(e) => setForm({ ...form, city: e.target.value })} />
          </label>
          <label className="deliveries-field">
            Fecha de entrega
            <input type="date" required value={form.deliveryDate} onChange={(e) => setForm({ ...form, deliveryDate: e.target.value })} />
          </label>
          <label className="deliveries-field">
            Sucursal
            <select value={branchId} onChange={(e) => setBranchId(e.target.value)}>
              <NamedOptions options={commercial.branches} />
            </select>
          </label>
          <label className="deliveries-field">
            Bodega
            <select value={locationId} onChange={(e) => setLocationId(e.target.value)}>
              <NamedOptions options={inventory.locations} />
            </select>
          </label>
          <label className="deliveries-field deliveries-field--full">
            Observaciones
            <textarea maxLength={500} rows={2} placeholder="Indicaciones para preparar o entregar" value={form.notes} onChange={(e) => setForm({ ...form, notes: e.target.value })} />
          </label>
        </div>

        <h4>Agrega los productos</h4>
        <p className="deliveries-hint">Busca o escanea como en Nueva venta. Las listas y reglas de precio se aplicarán al facturar.</p>
        <div className="deliveries-product-row">
          <div className="deliveries-field deliveries-combo">
            <label htmlFor="order-product">Producto</label>
            <input
              id="order-product"
              ref={searchRef}
              role="combobox"
              aria-expanded={options.length > 0}
              aria-controls="order-product-options"
              aria-autocomplete="list"
              placeholder="Nombre, código o referencia"
              value={search}
              onChange={(e) => {
                setSearch(e.target.value);
                setProduct(null);
                setHighlight(0);
              }}
              onKeyDown={onSearchKey}
            />
            {options.length > 0 ? (
              <ul id="order-product-options" role="listbox" aria-label="Productos" className="deliveries-options">
                {options.map((p, i) => (
                  <li key={p.id} role="option" aria-selected={i === highlight} onMouseDown={(e) => e.preventDefault()} onClick={() => pick(p)}>
                    <strong>{p.name}</strong>
                    <small>{`${p.reference || p.barcode} · ${formatQuantity(stockHere(p))} disponibles`}</small>
                  </li>
                ))}
              </ul>
            ) : null}
          </div>
          <label className="deliveries-field">
            Lista de precios
            <select
              value={priceListId}
              onChange={(e) => {
                setPriceListId(e.target.value);
                refill(e.target.value, quantity);
              }}
            >
              <NamedOptions options={inventory.priceLists} />
            </select>
          </label>
          <label className="deliveries-field deliveries-field--narrow">
            Cantidad
            <input
              type="number"
              min={1}
              max={product ? availableNow : undefined}
              step={1}
              value={quantity}
              onChange={(e) => {
                setQuantity(e.target.value);
                refill(priceListId, e.target.value);
              }}
            />
          </label>
          <label className="deliveries-field deliveries-field--narrow">
            Valor unitario
            <input type="number" min={0} step={1} value={price} onChange={(e) => setPrice(e.target.value)} />
          </label>
          <label className="deliveries-field deliveries-field--narrow">
            Descuento %
            <input
              type="number"
              min={0}
              max={100}
              step={0.01}
              value={discount}
              onChange={(e) => setDiscount(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") {
                  e.preventDefault();
                  if (canAdd) add();
                }
              }}
            />
          </label>
          <button type="button" className="sale-button" disabled={!canAdd} onClick={add}>
            + Agregar
          </button>
        </div>

        {form.lines.length === 0 ? (
          <p className="deliveries-empty">Agrega productos con sus cantidades. No se reservará inventario todavía.</p>
        ) : (
          <ul className="deliveries-lines" aria-label="Productos del pedido">
            {form.lines.map((l) => (
              <li key={l.lineId}>
                <span>{`${l.productName} · ${formatQuantity(l.quantity)} × ${formatCop(l.unitPriceCop)} · ${listName(l.priceListId)}`}</span>
                <label className="deliveries-inline">
                  Descuento %
                  <input
                    type="number"
                    min={0}
                    max={100}
                    step={0.01}
                    aria-label={`Descuento de ${l.productName}`}
                    value={l.discountPercent}
                    onChange={(e) => {
                      const d = Math.min(100, Math.max(0, Number(e.target.value) || 0));
                      setForm({ ...form, lines: form.lines.map((x) => (x.lineId === l.lineId ? { ...x, discountPercent: d } : x)) });
                    }}
                  />
                </label>
                <strong>{formatCop(lineAmount(l.unitPriceCop, l.quantity, l.discountPercent))}</strong>
                <button type="button" className="deliveries-icon" aria-label={`Quitar ${l.productName}`} onClick={() => setForm({ ...form, lines: form.lines.filter((x) => x.lineId !== l.lineId) })}>
                  ×
                </button>
              </li>
            ))}
          </ul>
        )}
        <footer className="deliveries-form__footer">
          <span className="deliveries-total">Total estimado {formatCop(total)}</span>
          {editing ? (
            <button type="button" className="sale-button" onClick={() => setForm(emptyForm())}>
              Cancelar edición
            </button>
          ) : null}
          <button type="submit" className="sale-button sale-button--primary" disabled={!form.customer || form.lines.length === 0 || props.busy || saving}>
            {saving ? "Guardando pedido…" : editing ? "Guardar cambios" : "Guardar pedido"}
          </button>
        </footer>
      </form>
      {choosing ? (
        <CustomerDialog
          customers={props.customers}
          tenantId={props.tenantId}
          onSelect={(c) => {
            setForm((f) => ({ ...f, customer: c, address: c.address ?? "" }));
            setChoosing(false);
          }}
          onCreated={(c) => {
            props.onCustomerCreated(c);
            setForm((f) => ({ ...f, customer: c, address: c.address ?? "" }));
            setChoosing(false);
          }}
          onClose={() => setChoosing(false)}
        />
      ) : null}
    </>
  );
});
