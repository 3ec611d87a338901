import { useState } from "react";
import { errorMessage, savePriceRule, type InvoicePriceRule } from "../../core/api";
import { formatCop } from "../../core/format";
import { NoteLine, type Note } from "./Note";
import {
  ALL_PRODUCTS,
  candidateLists,
  defaultSource,
  minimumFrom,
  pricedInBoth,
  rulesForAll,
  withRule,
  type RuleList,
  type RuleProduct,
} from "./priceRulesModel";
import { NamedOptions } from "../../core/inputs";

export interface PriceRulesSectionProps {
  tenantId: string;
  canManage: boolean;
  products: RuleProduct[];
  lists: RuleList[];
  rules: InvoicePriceRule[];
}

interface Form {
  productId: string;
  source: string;
  target: string;
  minimum: string;
  editingId?: string | undefined;
}

const EMPTY: Form = { productId: "", source: "", target: "", minimum: "10" };

export function PriceRulesSection({ tenantId, canManage, products, lists, rules: initial }: PriceRulesSectionProps) {
  const [rules, setRules] = useState(initial);
  const [form, setForm] = useState<Form>(EMPTY);
  const [saving, setSaving] = useState(false);
  const [note, setNote] = useState<Note>(null);

  const all = form.productId === ALL_PRODUCTS;
  const candidates = form.productId ? candidateLists(form.productId, products, lists) : [];
  const targets = candidates.filter((l) => l.id !== form.source);
  const product = products.find((p) => p.id === form.productId);
  const both = all && form.source && form.target ? pricedInBoth(products, form.source, form.target) : [];
  const listName = (id: string) => lists.find((l) => l.id === id)?.name;
  const ready =
    canManage && !saving && form.productId !== "" && form.source !== "" && form.target !== "" && form.source !== form.target && (!all || both.length > 0);

  const chooseProduct = (productId: string) => {
    const next = productId ? candidateLists(productId, products, lists) : [];
    const source = defaultSource(next);
    setForm({ ...form, productId, source, target: next.find((l) => l.id !== source)?.id ?? "" });
  };
  const chooseSource = (source: string) => setForm({ ...form, source, target: candidates.find((l) => l.id !== source)?.id ?? "" });

  const save = async () => {
    if (!ready) return;
    setSaving(true);
    setNote(null);
    const minimumQuantity = minimumFrom(form.minimum);
    if (!all) {
      try {
        const saved = await savePriceRule(tenantId, {
          ...(form.editingId ? { id: form.editingId } : {}),
          productId: form.productId,
          sourcePriceListId: form.source,
          targetPriceListId: form.target,
          minimumQuantity,
          active: true,
        });
        setRules((previous) => withRule(previous, saved));
        setForm(EMPTY);
        setNote({ tone: "success", text: "Regla guardada. Se aplicará a las nuevas líneas de venta." });
      } catch (failure) {
        setNote({ tone: "error", text: errorMessage(failure, "No pudimos guardar la regla. Revisa el producto y sus precios.") });
      } finally {
        setSaving(false);
      }
      return;
    }
    let saved = 0;
    let current = rules;
    try {
      for (const rule of rulesForAll(products, rules, form.source, form.target, minimumQuantity)) {
        current = withRule(current, await savePriceRule(tenantId, rule));
        saved += 1;
      }
      setNote({
        tone: "success",
        text: `Regla guardada para ${saved} producto(s). ${products.length - saved} sin precio en ambas listas no se modificaron.`,
      });
      setForm(EMPTY);
    } catch (failure) {
      const prefix = saved > 0 ? `${saved} regla(s) guardadas. ` : "";
      setNote({ tone: "error", text: prefix + errorMessage(failure, "No pudimos guardar la regla. Revisa el producto y sus precios.") });
    } finally {
      setRules(current);
      setSaving(false);
    }
  };

  const toggle = async (rule: InvoicePriceRule) => {
    try {
      const saved = await savePriceRule(tenantId, { ...rule, active: !rule.active });
      setRules((previous) => withRule(previous, saved));
      setNote({ tone: "success", text: saved.active ? "Regla activada." : "Regla desactivada." });
    } catch (failure) {
      setNote({ tone: "error", text: errorMessage(failure, "No pudimos actualizar la regla.") });
    }
  };

  return (
    <div className="settings-block">
      <p className="settings-block__text">
        Define cuándo cambiar automáticamente la lista de un producto. La regla se aplica a la cantidad de una misma línea; sin reglas, Facturación conserva el precio que selecciones.
      </p>
      <label className="settings-field">
        <span>Producto</span>
        <select value={form.productId} onChange={(e) => chooseProduct(e.target.value)}>
          <option value="">Elige un producto</option>
          <option value={ALL_PRODUCTS}>Todos los productos</option>
          <NamedOptions options={products} />
        </select>
      </label>
      <label className="settings-field">
        <span>Desde esta lista</span>
        <select value={form.source} disabled={candidates.length < 2} onChange={(e) => chooseSource(e.target.value)}>
          {candidates.length === 0 ? <option value="">Sin precios configurados</option> : null}
          {candidates.map((l) => (
            <option key={l.id} value={l.id}>
              {product ? `${l.name} · ${formatCop(product.prices[l.id] ?? 0)}` : l.name}
            </option>
          ))}
        </select>
      </label>
      <label className="settings-field">
        <span>Unidades mínimas</span>
        <input
          type="number"
          min={1}
          max={1000000}
          value={form.minimum}
          onChange={(e) => setForm({ ...form, minimum: e.target.value })}
          onBlur={() => setForm((f) => ({ ...f, minimum: String(minimumFrom(f.minimum)) }))}
        />
        <span>unidades o más</span>
      </label>
      <label className="settings-field">
        <span>Cambiar automáticamente a</span>
        <select value={form.target} disabled={targets.length === 0} onChange={(e) => setForm({ ...form, target: e.target.value })}>
          {targets.length === 0 ? <option value="">El producto necesita precios en 2 listas</option> : null}
          <NamedOptions options={targets} />
        </select>
      </label>
      {products.length === 0 ? <p className="settings-block__text">Primero crea productos en Inventario para poder configurar reglas.</p> : null}
      {all && form.source && form.target ? (
        <p className="settings-block__text">Se configurarán {both.length} producto(s) con precio en ambas listas. Los demás no se modificarán.</p>
      ) : null}
      {product && candidates.length < 2 ? (
        <p className="settings-block__text">Este producto necesita tener precio en al menos dos listas para crear una regla.</p>
      ) : null}
      <NoteLine note={note} />
      <button type="button" className="shell-button shell-button--primary" disabled={!ready} onClick={() => void save()}>
        {saving ? "Guardando…" : form.editingId ? "Guardar cambios" : "Agregar regla"}
      </button>
      {form.editingId ? (
        <button type="button" className="shell-button shell-button--secondary" onClick={() => setForm(EMPTY)}>
          Cancelar
        </button>
      ) : null}
      {rules.length === 0 ? (
        <p className="settings-block__text">Aún no hay reglas. Las ventas seguirán usando la lista elegida para cada producto.</p>
      ) : (
        <ul className="settings-rules">
          {rules.map((rule, index) => (
            <li key={rule.id ?? index}>
              <strong>{products.find((p) => p.id === rule.productId)?.name ?? "Producto no disponible"}</strong>
              <span>
                {rule.minimumQuantity} o más en línea · {listName(rule.sourcePriceListId) ?? "Lista anterior"} →{" "}
                {listName(rule.targetPriceListId) ?? "Lista nueva"}
              </span>
              <span>{rule.active ? "Activa" : "Pausada"}</span>
              <button
                type="button"
                disabled={!canManage}
                onClick={() =>
                  setForm({
                    productId: rule.productId,
                    source: rule.sourcePriceListId,
                    target: rule.targetPriceListId,
                    minimum: String(rule.minimumQuantity),
                    editingId: rule.id,
                  })
                }
              >
                Editar
              </button>
              <button type="button" disabled={!canManage} onClick={() => void toggle(rule)}>
                {rule.active ? "Desactivar" : "Activar"}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
