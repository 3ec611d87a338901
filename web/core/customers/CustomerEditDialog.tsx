import { useRef, useState, type FormEvent } from "react";
import { errorMessage } from "../api/errors";
import { updateCustomer } from "../api/endpoints/portfolio";
import { customerFrom, isPlaceholderDocument, type Customer, type CustomerContact } from "./customerModel";
import { CustomersDialog, DialogActions } from "./CustomersDialog";
import { useEscape } from "../shell/useEscape";

export interface CustomerEditDialogProps {
  tenantId: string;
  customer: Customer;
  onSaved(customer: Customer): void;
  onClose(): void;
}

type Fields = CustomerContact;

export function customerEditProblem(fields: Fields, original: Customer): string | null {
  const len = (s: string) => [...s.trim()].length;
  if (len(fields.name) < 2 || len(fields.name) > 140) return "Escribe un nombre de 2 a 140 caracteres.";
  const imported = Boolean(original.legacyProfileId);
  if (!imported && (len(fields.city) < 2 || len(fields.city) > 100 || len(fields.country) < 2 || len(fields.country) > 100)) {
    return "Revisa la ciudad y el país del cliente.";
  }
  const document = fields.documentNumber.trim();
  const withoutRealDocument = imported || original.documentNumber.trim() === "" || isPlaceholderDocument(original.documentNumber);
  if (withoutRealDocument) {
    if (document !== "" && document !== original.documentNumber.trim() && !/^\d{5,15}$/.test(document)) {
      return "Escribe una cédula o NIT real de 5 a 15 dígitos.";
    }
    return null;
  }
  if (document === "") return "La cédula o NIT no puede quedar vacía.";
  if (len(document) < 3 || len(document) > 30) return "Revisa la cédula o NIT del cliente.";
  return null;
}

const FIELDS: [keyof Fields, string][] = [
  ["name", "Nombre o razón social"],
  ["documentNumber", "Cédula o NIT"],
  ["phone", "Teléfono"],
  ["email", "Correo"],
  ["address", "Dirección"],
  ["city", "Ciudad"],
  ["country", "País"],
];

export function CustomerEditDialog({ tenantId, customer, onSaved, onClose }: CustomerEditDialogProps) {
  const [fields, setFields] = useState<Fields>({
    name: customer.name,
    documentNumber: isPlaceholderDocument(customer.documentNumber) ? "" : customer.documentNumber,
    phone: customer.phone,
    email: customer.email,
    address: customer.address,
    city: customer.city,
    country: customer.country,
  });
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [problem, setProblem] = useState("");

  useEscape(() => !savingRef.current && onClose(), true);

  async function save(event: FormEvent) {
    event.preventDefault();
    if (savingRef.current) return;
    const invalid = customerEditProblem(fields, customer);
    if (invalid) return setProblem(invalid);
    savingRef.current = true;
    setSaving(true);
    setProblem("");
    try {
      const trimmed = Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, v.trim()])) as Fields;
      const answer = await updateCustomer<unknown>(tenantId, customer.id, {
        ...trimmed,
        documentNumber: trimmed.documentNumber || customer.documentNumber,
        expectedDocumentNumber: customer.documentNumber,
        // An imported profile is corrected in its own row.
        ...(customer.legacyProfileId ? { legacyProfileId: customer.legacyProfileId } : {}),
      });
      const saved = customerFrom((answer as { customer?: unknown })?.customer) ?? { ...customer, ...trimmed };
      onSaved(saved);
      onClose();
    } catch (failure) {
      setProblem(errorMessage(failure, "No pudimos guardar el cliente."));
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  return (
    <CustomersDialog titleId="customer-edit-title" title="Editar cliente" help="Corrige sus datos sin cambiar ventas, pagos ni saldos." onClose={() => !savingRef.current && onClose()}>
      <form className="customers-dialog__body customers-form" onSubmit={save} noValidate>
        {FIELDS.map(([key, label]) => (
          <label key={key} className="customers-field">
            <span>{label}</span>
            <input value={fields[key]} onChange={(e) => setFields((f) => ({ ...f, [key]: e.target.value }))} />
          </label>
        ))}
        {problem && <p className="customers-note customers-note--error" role="alert">{problem}</p>}
        <DialogActions backLabel="Cancelar" onBack={onClose} submitLabel="Guardar cambios" savingLabel="Guardando…" saving={saving} />
      </form>
    </CustomersDialog>
  );
}
