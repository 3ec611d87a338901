import { useId, useState, type FormEvent } from "react";
import { MoneyInput, NamedOptions } from "../../core/inputs";
import { errorMessage } from "../../core/api";
import {
  BARCODE_HINT,
  NAME_MAX,
  PRICE_MAX_CHARS,
  SAVE_FAILED_MESSAGE,
  TAX_RATES,
  canSave,
  editorTitle,
  initialValue,
  typedBarcode,
  type EditorTarget,
} from "./productEditing";
import type { ProductGroup } from "./inventoryTypes";
import { useEscape } from "../../core/shell";

export interface ProductEditorDialogProps {
  target: EditorTarget;
  groups: ProductGroup[];
  onCancel(): void;
  // Resolves once saved; a rejection keeps the dialog open with its message.
  onSave(value: string): Promise<void>;
}

export function ProductEditorDialog({ target, groups, onCancel, onSave }: ProductEditorDialogProps) {
  const [value, setValue] = useState(() => initialValue(target));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const titleId = useId();
  const fieldId = useId();
  useEscape(onCancel, !saving);
  const savable = canSave(target, value);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (!savable || saving) return;
    setSaving(true);
    setError("");
    try {
      await onSave(value);
    } catch (failure) {
      setError(errorMessage(failure, SAVE_FAILED_MESSAGE));
      setSaving(false);
    }
  }

  return (
    <div className="shell-dialog-backdrop">
      <form className="shell-dialog inventory-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} onSubmit={submit}>
        <p className="shell-dialog__kicker">Edición segura</p>
        <h2 id={titleId} className="shell-dialog__title">
          {editorTitle(target)}
        </h2>
        <p className="shell-dialog__text">{target.product.name}</p>
        <label className="inventory-field" htmlFor={fieldId}>
          <span className="inventory-field__label">{fieldLabel(target)}</span>
          {renderInput(target, fieldId, value, setValue, groups, saving)}
        </label>
        {target.kind === "barcode" && value !== "" && !savable ? <p className="inventory-dialog__hint">{BARCODE_HINT}</p> : null}
        {error ? (
          <p className="inventory-dialog__error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="shell-dialog__actions">
          <button type="button" className="shell-button shell-button--ghost" onClick={onCancel} disabled={saving}>
            Cancelar
          </button>
          <button type="submit" className="shell-button shell-button--primary" disabled={!savable || saving}>
            {saving ? "Guardando…" : "Guardar cambio"}
          </button>
        </div>
      </form>
    </div>
  );
}

function fieldLabel(target: EditorTarget): string {
  switch (target.kind) {
    case "name":
      return "Nuevo nombre";
    case "barcode":
      return "Nuevo código de barras";
    case "tax":
      return "Nuevo IVA";
    case "group":
      return "Nuevo grupo";
    case "price":
      return "Precio de venta";
  }
}

function renderInput(
  target: EditorTarget,
  id: string,
  value: string,
  setValue: (value: string) => void,
  groups: ProductGroup[],
  disabled: boolean,
) {
  switch (target.kind) {
    case "name":
      return (
        <input id={id} className="inventory-input" value={value} maxLength={NAME_MAX} autoFocus disabled={disabled} onChange={(e) => setValue(e.target.value)} />
      );
    case "barcode":
      return (
        <input
          id={id}
          className="inventory-input"
          inputMode="numeric"
          value={value}
          autoFocus
          disabled={disabled}
          onChange={(e) => setValue(typedBarcode(e.target.value))}
        />
      );
    case "tax":
      return (
        <select id={id} className="inventory-input" value={value} autoFocus disabled={disabled} onChange={(e) => setValue(e.target.value)}>
          {TAX_RATES.map((rate) => (
            <option key={rate} value={String(rate)}>
              {rate} %
            </option>
          ))}
        </select>
      );
    case "group":
      return (
        <select id={id} className="inventory-input" value={value} autoFocus disabled={disabled} onChange={(e) => setValue(e.target.value)}>
          <option value="">Sin grupo</option>
          <NamedOptions options={groups} />
        </select>
      );
    case "price":
      return (
        <span className="inventory-money">
          <span className="inventory-money__prefix" aria-hidden="true">
            $
          </span>
          <MoneyInput
            id={id}
            className="inventory-input"
            aria-label={`Precio ${target.list?.name ?? ""}`}
            maxLength={PRICE_MAX_CHARS}
            value={value}
            autoFocus
            disabled={disabled}
            onChange={setValue}
          />
        </span>
      );
  }
}
