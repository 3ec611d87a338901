// The returns page: goods a customer brings back go into a warehouse and the
// customer gets a credit note, tied to the original sale or recorded manually.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import {
  getCommercialBootstrap,
  getInventoryBootstrap,
  createSalesReturn,
  listSales,
  errorMessage,
  subscribeTenantDataChange,
} from "../../core/api";
import { CustomerDialog } from "../../core/customers";
import { formatCop, plural, readMoneyText, showMoneyText } from "../../core/format";
import { MoneyInput, NamedOptions } from "../../core/inputs";
import { type TenantBranding, TaskLoadingCard } from "../../core/shell";
import {
  commercialFrom,
  defaultOption,
  inventoryFrom,
  type CommercialData,
  type Customer,
  type InventoryData,
  type Product,
} from "../../core/sale";
import { ReturnDocumentDialog } from "./ReturnDocumentDialog";
import { ReturnValidationDialog } from "./ReturnValidationDialog";
import {
  activeLines,
  canValidate,
  defaultCustomer,
  foundSaleFrom,
  formatQuantity,
  lineTotalCop,
  linesFromSale,
  returnRequest,
  returnTotalCop,
  savedReturnFrom,
  searchCatalogue,
  type FoundSale,
  type ReturnLine,
  type SavedReturn,
} from "./returnModel";
import "../inventory/movementDocument.css";
import "./returns.css";

export const LOAD_FAILED = "No pudimos preparar las devoluciones.";
export const PENDING_VALUE = "El valor no se cambió: escribe pesos enteros, sin decimales ni comas.";
const SEARCH_FAILED = "No pudimos buscar la factura.";
const SAVE_FAILED = "No pudimos registrar la devolución.";

export interface ReturnsPageProps {
  tenantId: string;
  branding: TenantBranding;
  isActive: boolean;
}

type Path = "known" | "manual" | null;

// A pending value text is kept by product id; "new" is the manual entry's.
const NEW_VALUE = "__new__";

function wholePesos(text: string): number | null {
  const amount = readMoneyText(text);
  return amount !== null && Number.isSafeInteger(amount) ? amount : null;
}

export function ReturnsPage({ tenantId, branding, isActive }: ReturnsPageProps) {
  const [commercial, setCommercial] = useState<CommercialData | null>(null);
  const [inventory, setInventory] = useState<InventoryData | null>(null);
  const [loadError, setLoadError] = useState("");
  const [round, setRound] = useState(0);
  const [path, setPath] = useState<Path>(null);
  const [branchId, setBranchId] = useState("");
  const [locationId, setLocationId] = useState("");
  const [customer, setCustomer] = useState<Customer | null>(null);
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [customerDialog, setCustomerDialog] = useState(false);
  const [lines, setLines] = useState<ReturnLine[]>([]);
  const [pending, setPending] = useState<Record<string, string>>({});
  const [sale, setSale] = useState<FoundSale | null>(null);
  const [saleNumber, setSaleNumber] = useState("");
  const [searching, setSearching] = useState(false);
  const [message, setMessage] = useState("");
  const [validating, setValidating] = useState(false);
  const [reason, setReason] = useState("changed_mind");
  const [notes, setNotes] = useState("");
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState("");
  const [saved, setSaved] = useState<SavedReturn | null>(null);
  // Manual entry.
  const [query, setQuery] = useState("");
  const [chosen, setChosen] = useState<Product | null>(null);
  const [quantity, setQuantity] = useState("");
  const [value, setValue] = useState(0);

  // One key per draft: reopening the dialog after a failed save sends the same
  // key, so the service answers the first return instead of recording two.
  const draftKey = useRef<string | null>(null);
  const savingRef = useRef(false);
  const numberRef = useRef<HTMLInputElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const quantityRef = useRef<HTMLInputElement>(null);
  const valueRef = useRef<HTMLInputElement>(null);
  const addRef = useRef<HTMLButtonElement>(null);
  // The field to focus once the next render has shown it.
  const [focusNext, setFocusNext] = useState<{ target: "number" | "search" | "quantity" } | null>(null);

  useEffect(() => {
    if (!focusNext) return;
    if (focusNext.target === "quantity") {
      quantityRef.current?.focus();
      quantityRef.current?.select();
    }
    else (focusNext.target === "search" ? searchRef : numberRef).current?.focus();
  }, [focusNext]);

  useEffect(() => {
    draftKey.current = null;
  }, [lines, customer?.id, branchId, locationId, sale?.id]);

  useEffect(() => {
    if (!isActive) return undefined;
    let live = true;
    Promise.all([getCommercialBootstrap(tenantId), getInventoryBootstrap(tenantId)]).then(
      ([c, i]) => {
        if (!live) return;
        const nextCommercial = commercialFrom(c);
        const nextInventory = inventoryFrom(i);
        setCommercial(nextCommercial);
        setInventory(nextInventory);
        setCustomers(nextCommercial.customers);
        setBranchId((id) => id || defaultOption(nextCommercial.branches)?.id || "");
        setLocationId((id) => id || defaultOption(nextInventory.locations)?.id || "");
        setCustomer((current) =>
          current
            ? (nextCommercial.customers.find((c) => c.id === current.id) ?? current)
            : defaultCustomer(nextCommercial.customers),
        );
        setLoadError("");
      },
      (error: unknown) => live && setLoadError(errorMessage(error, LOAD_FAILED)),
    );
    return () => {
      live = false;
    };
  }, [isActive, tenantId, round]);

  useEffect(
    () => subscribeTenantDataChange(tenantId, ["commercial", "products", "inventory", "sales"], () => setRound((n) => n + 1)),
    [tenantId],
  );

  const clearDraft = useCallback(() => {
    setLines([]);
    setPending({});
    setSale(null);
    setSaved(null);
    setMessage("");
    setSaleNumber("");
    setQuery("");
    setChosen(null);
    setQuantity("");
    setValue(0);
    setReason("changed_mind");
    setNotes("");
    setSaveError("");
  }, []);

  const ready = canValidate({ lines, pendingValues: pending, customer });
  const openValidation = useCallback(() => {
    if (!canValidate({ lines, pendingValues: pending, customer })) return;
    setSaveError("");
    setValidating(true);
  }, [lines, pending, customer]);

  useEffect(() => {
    if (!isActive || saved || validating || customerDialog || !path) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "F2" || event.repeat) return;
      event.preventDefault();
      openValidation();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isActive, saved, validating, customerDialog, path, openValidation]);

  if (!commercial || !inventory) {
    if (loadError) {
      return (
        <section className="returns-page">
          <p className="returns-alert" role="alert">
            {loadError}
          </p>
        </section>
      );
    }
    return <TaskLoadingCard task="devoluciones-venta" />;
  }

  function choosePath(next: Path) {
    clearDraft();
    setPath(next);
    if (next) setFocusNext({ target: next === "manual" ? "search" : "number" });
  }

  async function findSale(event: FormEvent) {
    event.preventDefault();
    const number = saleNumber.trim().toUpperCase();
    if (!number) {
      setMessage("Escribe el número de la factura o remisión.");
      return;
    }
    setSearching(true);
    setMessage("");
    try {
      const answer = await listSales<{ sales?: unknown[] }>(tenantId, { limit: 1, number });
      const found = foundSaleFrom(answer.sales?.[0]);
      if (!found) {
        setMessage("No encontramos esa factura. Revisa el número o continúa sin factura.");
        return;
      }
      setBranchId(found.branchId);
      setLocationId(found.locationId);
      const latest = commercialFrom(await getCommercialBootstrap(tenantId));
      setCustomers(latest.customers);
      setCustomer(latest.customers.find((c) => c.id === found.customerId) ?? null);
      setLines(linesFromSale(found, inventory?.products ?? []));
      setPending({});
      setSale(found);
    } catch (error) {
      setMessage(errorMessage(error, SEARCH_FAILED));
    } finally {
      setSearching(false);
    }
  }

  function pickProduct(product: Product) {
    setChosen(product);
    setQuery(product.name);
    setQuantity("1");
    setValue(product.salePriceCop);
    setPending(({ [NEW_VALUE]: _dropped, ...rest }) => rest);
    setFocusNext({ target: "quantity" });
  }

  function typeValue(key: string, text: string, apply: (amount: number) => void) {
    const amount = wholePesos(text);
    if (amount === null) {
      setPending((p) => ({ ...p, [key]: text }));
      return;
    }
    apply(amount);
    setPending(({ [key]: _dropped, ...rest }) => rest);
  }

  function addLine() {
    const amount = Number(quantity);
    if (Object.keys(pending).length > 0 || !chosen || !(amount > 0) || !Number.isInteger(value) || value <= 0) {
      setMessage("Selecciona un producto y revisa cantidad y valor.");
      return;
    }
    const product = chosen;
    setLines((current) => {
      const existing = current.find((l) => l.product.id === product.id);
      if (existing) {
        return current.map((l) =>
          l === existing ? { ...l, quantity: Math.round((l.quantity + amount) * 1000) / 1000, unitValueCop: value } : l,
        );
      }
      return [...current, { product, quantity: amount, unitValueCop: value }];
    });
    setMessage("");
    setChosen(null);
    setQuery("");
    setQuantity("");
    setValue(0);
    setFocusNext({ target: "search" });
  }

  function updateLine(productId: string, change: Partial<ReturnLine>) {
    setLines((current) => current.map((l) => (l.product.id === productId ? { ...l, ...change } : l)));
  }

  function removeLine(productId: string) {
    setLines((current) => current.filter((l) => l.product.id !== productId));
    setPending(({ [productId]: _dropped, ...rest }) => rest);
  }

  async function save() {
    if (savingRef.current || !customer) return;
    savingRef.current = true;
    setSaving(true);
    setSaveError("");
    draftKey.current ??= crypto.randomUUID();
    try {
      const body = returnRequest({
        branchId,
        customerId: customer.id,
        locationId,
        idempotencyKey: draftKey.current,
        lines,
        notes,
        reason,
        ...(sale ? { saleId: sale.id } : {}),
      });
      const answer = await createSalesReturn<{ salesReturn: unknown }>(tenantId, body);
      draftKey.current = null;
      setValidating(false);
      setSaved(savedReturnFrom(answer.salesReturn));
    } catch (error) {
      setSaveError(errorMessage(error, SAVE_FAILED));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  function closeDocument() {
    clearDraft();
    setPath(null);
  }

  const results = chosen ? [] : searchCatalogue(inventory.products, query);
  const returning = activeLines(lines);
  const locked = sale !== null;

  return (
    <section className="returns-page" aria-labelledby="returns-title">
      <header className="returns-page__header">
        <p className="returns-page__kicker">Facturación · Devoluciones</p>
        <h1 id="returns-title">Devuelve sin perder el control</h1>
        <p>El producto vuelve al inventario y la cuenta queda clara.</p>
      </header>

      {path === null ? (
        <div className="returns-card returns-question">
          <h2>¿Conoces el número de la factura?</h2>
          <p>Elige el camino más rápido. En ambos casos podrás imprimir el comprobante.</p>
          <div className="returns-question__actions">
            <button type="button" className="shell-button shell-button--primary" onClick={() => choosePath("known")}>
              Sí, tengo la factura
            </button>
            <button type="button" className="shell-button shell-button--secondary" onClick={() => choosePath("manual")}>
              No, devolver manualmente
            </button>
          </div>
        </div>
      ) : (
        <>
          <div className="returns-toolbar">
            <button type="button" className="shell-button shell-button--ghost" onClick={() => choosePath(null)}>
              ← Cambiar camino
            </button>
            <label className="returns-field">
              <span>Sucursal</span>
              <select value={branchId} disabled={locked} onChange={(e) => setBranchId(e.target.value)}>
                <NamedOptions options={commercial.branches} />
              </select>
            </label>
            <label className="returns-field">
              <span>Bodega</span>
              <select value={locationId} disabled={locked} onChange={(e) => setLocationId(e.target.value)}>
                <NamedOptions options={inventory.locations} />
              </select>
            </label>
            <button
              type="button"
              className="returns-customer"
              aria-label={customer ? `Cliente ${customer.name} ${customer.documentNumber}` : "Seleccionar cliente"}
              disabled={locked}
              onClick={() => setCustomerDialog(true)}
            >
              <span className="returns-customer__label">Cliente</span>
              <strong>{customer ? customer.name : "Seleccionar cliente"}</strong>
              {customer ? <span>{customer.documentNumber}</span> : null}
            </button>
          </div>

          {path === "known" && !sale ? (
            <form className="returns-card returns-find" onSubmit={findSale}>
              <label className="returns-field">
                <span>Número de factura o remisión</span>
                <input
                  ref={numberRef}
                  value={saleNumber}
                  placeholder="Ej. FE-000123 o REM-000123"
                  onChange={(e) => setSaleNumber(e.target.value)}
                />
              </label>
              <button type="submit" className="shell-button shell-button--primary" disabled={searching}>
                {searching ? "Buscando…" : "Buscar factura"}
              </button>
            </form>
          ) : null}

          {sale ? (
            <div className="returns-banner" role="status">
              <strong>{sale.number} encontrada</strong>
              <span>
                {sale.customerName} · {sale.documentType === "electronic" ? "Factura electrónica" : "Remisión"} ·{" "}
                {formatCop(sale.totalCop)}
              </span>
            </div>
          ) : null}

          {path === "manual" ? (
            <div className="returns-card returns-entry">
              <label className="returns-field returns-entry__search">
                <span>Producto</span>
                <input
                  ref={searchRef}
                  value={query}
                  placeholder="Nombre, código o referencia"
                  onChange={(e) => {
                    setQuery(e.target.value);
                    setChosen(null);
                  }}
                  onKeyDown={(e) => {
                    if (e.key !== "Enter") return;
                    e.preventDefault();
                    if (!chosen && results[0]) pickProduct(results[0]);
                    else if (chosen) quantityRef.current?.focus();
                  }}
                />
              </label>
              {results.length > 0 ? (
                <ul className="returns-results" aria-label="Productos encontrados">
                  {results.map((p) => (
                    <li key={p.id}>
                      <button type="button" onClick={() => pickProduct(p)}>
                        <strong>{p.name}</strong>
                        <span>{p.reference}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              ) : null}
              <label className="returns-field">
                <span>Cantidad</span>
                <input
                  ref={quantityRef}
                  type="number"
                  min={0.001}
                  step={0.001}
                  value={quantity}
                  onChange={(e) => setQuantity(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key !== "Enter") return;
                    e.preventDefault();
                    valueRef.current?.focus();
                  }}
                />
              </label>
              <label className="returns-field">
                <span>Valor unitario</span>
                <MoneyInput
                  inputRef={valueRef}
                  ownMessage={false}
                  value={pending[NEW_VALUE] ?? showMoneyText(String(value || ""))}
                  onChange={(text) => typeValue(NEW_VALUE, text, setValue)}
                  onKeyDown={(e) => {
                    if (e.key !== "Enter") return;
                    e.preventDefault();
                    addRef.current?.focus();
                  }}
                />
              </label>
              <button ref={addRef} type="button" className="shell-button shell-button--primary" onClick={addLine}>
                + Agregar
              </button>
            </div>
          ) : null}

          {message ? (
            <p className="returns-alert" role="alert">
              {message}
            </p>
          ) : null}
          {Object.keys(pending).length > 0 ? (
            <p className="returns-alert" role="alert">
              {PENDING_VALUE}
            </p>
          ) : null}

          {path === "manual" || sale ? (
            <div className="returns-card returns-lines">
              {lines.length === 0 ? (
                <p className="returns-empty">Busca el primer producto. Cada Enter te lleva al siguiente paso.</p>
              ) : (
                <table>
                  <thead>
                    <tr>
                      <th scope="col">Producto</th>
                      <th scope="col">Cantidad</th>
                      <th scope="col">Valor</th>
                      <th scope="col">Total</th>
                      <th scope="col">
                        <span className="returns-sr">Quitar</span>
                      </th>
                    </tr>
                  </thead>
                  <tbody>
                    {lines.map((line) => (
                      <tr key={line.product.id}>
                        <td>
                          <strong>{line.product.name}</strong>
                          <span className="returns-lines__reference">{line.product.reference}</span>
                        </td>
                        <td>
                          <input
                            type="number"
                            aria-label={`Cantidad de ${line.product.name}`}
                            min={0}
                            step={0.001}
                            {...(line.soldQuantity !== undefined ? { max: line.soldQuantity } : {})}
                            value={line.quantity}
                            onChange={(e) => {
                              const typed = Number(e.target.value);
                              const capped = line.soldQuantity !== undefined ? Math.min(typed, line.soldQuantity) : typed;
                              updateLine(line.product.id, { quantity: Number.isFinite(capped) && capped > 0 ? capped : 0 });
                            }}
                          />
                        </td>
                        <td>
                          <MoneyInput
                            aria-label={`Valor de ${line.product.name}`}
                            ownMessage={false}
                            value={pending[line.product.id] ?? showMoneyText(String(line.unitValueCop))}
                            onChange={(text) =>
                              typeValue(line.product.id, text, (amount) =>
                                updateLine(line.product.id, { unitValueCop: amount }),
                              )
                            }
                          />
                        </td>
                        <td>{formatCop(lineTotalCop(line))}</td>
                        <td>
                          <button
                            type="button"
                            className="returns-remove"
                            aria-label={`Quitar ${line.product.name}`}
                            onClick={() => removeLine(line.product.id)}
                          >
                            ×
                          </button>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
              <footer className="returns-lines__footer">
                <span>{plural(returning.length, "producto", "productos")}</span>
                <strong>{formatCop(returnTotalCop(lines))}</strong>
                <button type="button" className="shell-button shell-button--primary" disabled={!ready} onClick={openValidation}>
                  Validar devolución · F2
                </button>
              </footer>
            </div>
          ) : null}
        </>
      )}

      {customerDialog ? (
        <CustomerDialog
          customers={customers}
          tenantId={tenantId}
          onSelect={(c) => {
            setCustomer(c);
            setCustomerDialog(false);
          }}
          onCreated={(c) => {
            setCustomers((list) => [...list, c]);
            setCustomer(c);
            setCustomerDialog(false);
          }}
          onClose={() => setCustomerDialog(false)}
        />
      ) : null}

      {validating && customer ? (
        <ReturnValidationDialog
          customerName={customer.name}
          lines={lines}
          tiedToSale={sale !== null}
          reason={reason}
          notes={notes}
          saving={saving}
          error={saveError}
          onReason={setReason}
          onNotes={setNotes}
          onSave={save}
          onClose={() => setValidating(false)}
        />
      ) : null}

      {saved ? (
        <ReturnDocumentDialog
          saved={saved}
          billingProfile={commercial.billingProfile}
          branding={branding}
          onClose={closeDocument}
        />
      ) : null}
    </section>
  );
}

export default ReturnsPage;
