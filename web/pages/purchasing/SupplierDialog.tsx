import { useState, type FormEvent } from "react";
import { documentNumberProblem, normalizeDocumentNumber } from "../../core/format";
import { errorMessage, createSupplier, type PurchasingSupplier, type SupplierInput } from "../../core/api";
import { PurchasingDialog } from "./PurchasingDialog";
import { Alert } from "./PurchasingParts";

export const EMPTY_SUPPLIER: SupplierInput = {
  personType: "legal",
  identificationType: "nit",
  name: "",
  identificationNumber: "",
  verificationDigit: "",
  address: "",
  city: "",
  department: "",
  country: "Colombia",
  email: "",
  phone: "",
  defaultCreditDays: 0,
  economicActivityCode: "",
  contactName: "",
  vatResponsible: false,
  invoicesRequired: true,
  taxResponsibilities: "",
  notes: "",
};

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function supplierReady(s: SupplierInput): boolean {
  const required = [s.name, s.identificationNumber, s.city, s.department];
  return required.every((value) => value.trim() !== "") && (s.email.trim() === "" || EMAIL.test(s.email.trim())) && identificationProblem(s) === null;
}

// A NIT and a cédula de ciudadanía are digits; the NIT's check digit, when typed, must be DIAN's.
export function identificationProblem(s: SupplierInput): string | null {
  if (s.identificationNumber.trim() === "" || (s.identificationType !== "nit" && s.identificationType !== "cedula_ciudadania")) return null;
  const number = normalizeDocumentNumber(s.identificationNumber);
  return documentNumberProblem(s.identificationType === "nit" && s.verificationDigit ? `${number}-${s.verificationDigit}` : number);
}

interface SupplierDialogProps {
  tenantId: string;
  onCreated(supplier: PurchasingSupplier): void;
  onClose(): void;
}

export function SupplierDialog({ tenantId, onCreated, onClose }: SupplierDialogProps) {
  const [form, setForm] = useState<SupplierInput>(EMPTY_SUPPLIER);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = <K extends keyof SupplierInput>(key: K, value: SupplierInput[K]) => setForm((current) => ({ ...current, [key]: value }));
  const text = (key: keyof SupplierInput, label: string, options: { required?: boolean; type?: string } = {}) => (
    <label className="purchasing-field">
      <span className="purchasing-label">{label}</span>
      <input
        className="purchasing-input"
        type={options.type ?? "text"}
        required={options.required}
        value={String(form[key])}
        onChange={(event) => set(key, event.target.value as never)}
      />
    </label>
  );

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (saving || !supplierReady(form)) return;
    setSaving(true);
    setError(null);
    try {
      const identificationNumber = identificationProblem(form) === null && (form.identificationType === "nit" || form.identificationType === "cedula_ciudadania") ? normalizeDocumentNumber(form.identificationNumber) : form.identificationNumber;
      const { supplier } = await createSupplier(tenantId, { ...form, identificationNumber });
      onCreated(supplier);
    } catch (failure) {
      setError(errorMessage(failure, "No pudimos crear el proveedor."));
      setSaving(false);
    }
  }

  return (
    <PurchasingDialog
      kicker="NUEVO PROVEEDOR"
      title="Tu próximo aliado para seguir vendiendo"
      subtitle="Completa su identificación y ubicación. Los demás detalles los puedes añadir ahora si los tienes."
      closeLabel="Cerrar nuevo proveedor"
      onClose={onClose}
      wide
    >
      <form className="purchasing-supplier-form" onSubmit={submit} aria-label="Nuevo proveedor">
        <div className="purchasing-grid">
          <label className="purchasing-field">
            <span className="purchasing-label">Tipo de persona</span>
            <select className="purchasing-input" value={form.personType} onChange={(event) => set("personType", event.target.value as SupplierInput["personType"])}>
              <option value="legal">Jurídica</option>
              <option value="natural">Natural</option>
            </select>
          </label>
          <label className="purchasing-field">
            <span className="purchasing-label">Tipo de identificación</span>
            <select
              className="purchasing-input"
              value={form.identificationType}
              onChange={(event) => {
                const identificationType = event.target.value as SupplierInput["identificationType"];
                setForm((current) => ({ ...current, identificationType, verificationDigit: identificationType === "nit" ? current.verificationDigit : "" }));
              }}
            >
              <option value="nit">NIT</option>
              <option value="cedula_ciudadania">Cédula de ciudadanía</option>
              <option value="cedula_extranjeria">Cédula de extranjería</option>
              <option value="pasaporte">Pasaporte</option>
              <option value="otro">Otro</option>
            </select>
          </label>
          {text("name", "Nombre o razón social", { required: true })}
          {text("identificationNumber", "Identificación", { required: true })}
          {form.identificationType === "nit" ? (
            <label className="purchasing-field purchasing-field--narrow">
              <span className="purchasing-label">Dígito de verificación</span>
              <input className="purchasing-input" inputMode="numeric" maxLength={1} value={form.verificationDigit} onChange={(event) => set("verificationDigit", event.target.value.replace(/\D/g, "").slice(0, 1))} />
            </label>
          ) : null}
          {text("address", "Dirección")}
          {text("city", "Ciudad", { required: true })}
          {text("department", "Departamento", { required: true })}
          {text("email", "Correo", { type: "email" })}
          {text("phone", "Teléfono")}
        </div>
        <details className="purchasing-details">
          <summary>
            Datos comerciales y tributarios <span className="purchasing-muted">Opcionales</span>
          </summary>
          <div className="purchasing-grid">
            <label className="purchasing-field">
              <span className="purchasing-label">Días de crédito</span>
              <input className="purchasing-input" type="number" min={0} value={form.defaultCreditDays} onChange={(event) => set("defaultCreditDays", Math.max(0, Math.round(Number(event.target.value) || 0)))} />
            </label>
            {text("economicActivityCode", "Actividad económica / CIIU")}
            {text("contactName", "Contacto principal")}
            <label className="purchasing-check">
              <input type="checkbox" checked={form.vatResponsible} onChange={(event) => set("vatResponsible", event.target.checked)} />
              <span>Responsable de IVA</span>
            </label>
            <label className="purchasing-check">
              <input type="checkbox" checked={form.invoicesRequired} onChange={(event) => set("invoicesRequired", event.target.checked)} />
              <span>Obligado a facturar</span>
            </label>
            {text("taxResponsibilities", "Responsabilidades tributarias según RUT")}
            {text("notes", "Observaciones")}
          </div>
          <p className="purchasing-muted">Puedes consultar estos datos en el RUT del proveedor.</p>
        </details>
        <Alert message={error} />
        <Alert message={identificationProblem(form)} />
        <button type="submit" className="purchasing-button purchasing-button--primary" disabled={saving || !supplierReady(form)}>
          {saving ? "Guardando…" : "Crear proveedor"}
        </button>
      </form>
    </PurchasingDialog>
  );
}
