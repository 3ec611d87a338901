import { useMemo, useRef, useState, type FormEvent, type ReactNode } from "react";
import { documentNumberProblem, normalizeDocumentNumber } from "../format/documentNumber";
import { errorMessage } from "../api/errors";
import { createCustomer, lookupAcquirer, searchCustomers } from "../api/endpoints/portfolio";
import { acquirerAnswerFrom, environmentBadge, type AcquirerAnswer } from "./acquirerLookup";
import { customerFrom, customersFrom, digitsOf, documentLabel, type Customer, type CustomerContact } from "./customerModel";
import { CustomersDialog, DialogActions } from "./CustomersDialog";
import { linkLegacyCustomer } from "./legacyPortfolio";
import "./customers.css";
import { useEscape } from "../shell/useEscape";

export interface CustomerDialogProps {
  customers: Customer[];
  tenantId: string;
  // The launch tenant's imported profiles; other tenants never have them.
  legacyInvoicing?: boolean;
  onSelect(customer: Customer): void;
  onCreated(customer: Customer): void;
  onClose(): void;
}

type CustomerForm = CustomerContact;

// The form as it is sent: every field without the spaces typed around it.
function trimmedForm(form: CustomerForm): CustomerForm {
  return Object.fromEntries(Object.entries(form).map(([key, value]) => [key, value.trim()])) as CustomerForm;
}

const EMPTY_FORM: CustomerForm = {
  name: "",
  documentNumber: "",
  phone: "",
  email: "",
  address: "",
  city: "Bogotá",
  country: "Colombia",
};

type Lookup =
  | { state: "idle" }
  | { state: "busy" }
  | { state: "done"; answer: AcquirerAnswer }
  | { state: "failed"; message: string };

function matches(customer: Customer, query: string): boolean {
  const q = query.toLowerCase();
  if (!q) return true;
  return customer.name.toLowerCase().includes(q) || customer.documentNumber.toLowerCase().includes(q);
}

export const COMPLETE_TITLE = "Completa el cliente para facturar";
export const COMPLETE_TEXT =
  "Sus datos y cartera ya están guardados. Confirma su cédula o NIT real para usarlo en esta venta. No se crearán ventas anteriores ni se cambiarán sus saldos.";
const REAL_DOCUMENT_TEXT = "Escribe una cédula o NIT real de 5 a 15 dígitos.";

// An imported profile not yet linked to a customer of the system stands in
// the list under its own id.
function unlinkedProfile(customer: Customer): boolean {
  return Boolean(customer.legacyProfileId) && customer.id === customer.legacyProfileId;
}

export function CustomerDialog({ customers, tenantId, legacyInvoicing = false, onSelect, onCreated, onClose }: CustomerDialogProps) {
  const [mode, setMode] = useState<"search" | "create" | "complete">("search");
  const [profile, setProfile] = useState<Customer | null>(null);
  const [typed, setTyped] = useState("");
  const [query, setQuery] = useState("");
  const [remote, setRemote] = useState<Customer[] | null>(null);
  const [searching, setSearching] = useState(false);
  const [searchFailed, setSearchFailed] = useState(false);
  const [lookup, setLookup] = useState<Lookup>({ state: "idle" });
  const [lookupNote, setLookupNote] = useState("");
  const lookupCounter = useRef(0);
  const [form, setForm] = useState<CustomerForm>(EMPTY_FORM);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [saveError, setSaveError] = useState("");
  const [created, setCreated] = useState<Customer[]>([]);

  useEscape(() => !savingRef.current && onClose(), true);

  const pool = useMemo(() => {
    const base = remote ?? customers;
    const known = new Set(base.map((c) => c.id));
    return [...created.filter((c) => !known.has(c.id)), ...base];
  }, [remote, customers, created]);
  const shown = useMemo(() => pool.filter((c) => matches(c, query)), [pool, query]);

  async function runSearch(event: FormEvent) {
    event.preventDefault();
    const trimmed = typed.trim();
    setQuery(trimmed);
    setSearchFailed(false);
    if (trimmed.length < 2) {
      setRemote(null);
      return;
    }
    setSearching(true);
    try {
      const answer = await searchCustomers<unknown>(tenantId, trimmed);
      const items = Array.isArray(answer) ? answer : (answer as { customers?: unknown; items?: unknown })?.customers ?? (answer as { items?: unknown })?.items;
      setRemote(customersFrom(items));
    } catch {
      setSearchFailed(true);
    } finally {
      setSearching(false);
    }
  }

  async function runLookup() {
    const digits = digitsOf(typed);
    if (digits.length < 3) {
      setLookupNote("Escribe primero una cédula o NIT para buscar en la DIAN.");
      return;
    }
    setLookupNote("");
    const mine = ++lookupCounter.current;
    setLookup({ state: "busy" });
    try {
      const answer = acquirerAnswerFrom(await lookupAcquirer<unknown>(tenantId, { identificationNumber: digits }));
      if (mine === lookupCounter.current) setLookup({ state: "done", answer });
    } catch (failure) {
      if (mine === lookupCounter.current) {
        setLookup({ state: "failed", message: errorMessage(failure, "No pudimos buscar en la DIAN. Intenta de nuevo.") });
      }
    }
  }

  function openForm(fill: Partial<CustomerForm>) {
    setForm({ ...EMPTY_FORM, ...fill });
    setSaveError("");
    setMode("create");
  }

  function choose(customer: Customer) {
    if (legacyInvoicing && unlinkedProfile(customer)) {
      setProfile(customer);
      setForm({
        name: customer.name,
        documentNumber: /^\d{5,15}$/.test(customer.documentNumber) ? customer.documentNumber : "",
        phone: customer.phone,
        email: customer.email,
        address: customer.address,
        city: customer.city || EMPTY_FORM.city,
        country: customer.country || EMPTY_FORM.country,
      });
      setSaveError("");
      setMode("complete");
      return;
    }
    onSelect(customer);
    onClose();
  }

  async function complete(event: FormEvent) {
    event.preventDefault();
    if (savingRef.current || !profile) return;
    const fields = trimmedForm(form);
    if (!/^\d{5,15}$/.test(fields.documentNumber)) {
      setSaveError(REAL_DOCUMENT_TEXT);
      return;
    }
    await saveWith(async () => {
      const linked = await linkLegacyCustomer(tenantId, profile.legacyProfileId!, fields);
      // The imported balance follows the profile onto its customer.
      return {
        ...linked,
        legacyProfileId: profile.legacyProfileId!,
        outstandingBalanceCop: linked.outstandingBalanceCop + profile.outstandingBalanceCop,
      };
    });
  }

  async function save(event: FormEvent) {
    event.preventDefault();
    if (savingRef.current) return;
    const documentProblem = documentNumberProblem(form.documentNumber);
    if (documentProblem) {
      setSaveError(documentProblem);
      return;
    }
    await saveWith(async () => {
      const body = { ...trimmedForm(form), documentNumber: normalizeDocumentNumber(form.documentNumber) };
      const answer = await createCustomer<unknown>(tenantId, body);
      const customer = customerFrom((answer as { customer?: unknown })?.customer ?? answer);
      if (!customer) throw new Error("No pudimos guardar el cliente.");
      setCreated((list) => [customer, ...list]);
      return customer;
    });
  }

  // One save at a time: the customer `write` answers is used in this sale and
  // the dialog closes; a failure stays in the dialog with the form as typed.
  async function saveWith(write: () => Promise<Customer>) {
    savingRef.current = true;
    setSaving(true);
    setSaveError("");
    try {
      const customer = await write();
      onCreated(customer);
      onSelect(customer);
      savingRef.current = false;
      onClose();
    } catch (failure) {
      setSaveError(errorMessage(failure, "No pudimos guardar el cliente."));
      savingRef.current = false;
      setSaving(false);
    }
  }

  const field = (key: keyof CustomerForm, label: string, required: boolean, type = "text") => (
    <label className="customers-field">
      <span>{label}</span>
      <input
        type={type}
        value={form[key]}
        required={required}
        onChange={(e) => setForm((f) => ({ ...f, [key]: e.target.value }))}
      />
    </label>
  );

  // The customer's fields, as both the new customer and the completed imported
  // profile ask for them; "Volver" goes back to the search.
  const customerForm = ({ onSubmit, noValidate, intro, submitLabel }: { onSubmit(event: FormEvent): void; noValidate: boolean; intro?: ReactNode; submitLabel: string }) => (
    <form className="customers-dialog__body customers-form" onSubmit={onSubmit} noValidate={noValidate}>
      {intro}
      {field("name", "Nombre o razón social", true)}
      {field("documentNumber", "Cédula o NIT", true)}
      {field("phone", "Teléfono", false, "tel")}
      {field("email", "Correo", false, "email")}
      {field("address", "Dirección", true)}
      {field("city", "Ciudad", true)}
      {field("country", "País", true)}
      {saveError && <p className="customers-note customers-note--error" role="alert">{saveError}</p>}
      <DialogActions backLabel="Volver" onBack={() => setMode("search")} submitLabel={submitLabel} savingLabel="Guardando…" saving={saving} />
    </form>
  );

  return (
    <CustomersDialog
      titleId="customer-dialog-title"
      title={mode === "search" ? "Encuentra un cliente" : mode === "complete" ? COMPLETE_TITLE : "Nuevo cliente"}
      eyebrow="Clientes"
      onClose={() => !savingRef.current && onClose()}
    >
      {mode === "search" ? (
        <div className="customers-dialog__body">
          <form className="customers-search" onSubmit={runSearch} role="search">
            <input
              aria-label="Nombre, cédula o NIT"
              placeholder="Nombre, cédula o NIT"
              value={typed}
              onChange={(e) => setTyped(e.target.value)}
              autoFocus
            />
            <button type="submit" className="shell-button shell-button--secondary">Buscar</button>
            <button type="button" className="shell-button shell-button--secondary" onClick={runLookup}>
              Buscar en la DIAN
            </button>
          </form>
          {lookupNote && <p className="customers-note customers-note--error" role="alert">{lookupNote}</p>}
          <AcquirerPanel
            lookup={lookup}
            onReview={(a) => openForm({ name: a.name, documentNumber: a.documentNumber, email: a.email })}
            onManual={() => openForm({ documentNumber: digitsOf(typed) })}
          />
          {searching && <p className="customers-note" role="status">Buscando clientes…</p>}
          {searchFailed && (
            <p className="customers-note customers-note--error" role="alert">
              No pudimos buscar en todos los clientes. Reintenta; los clientes cargados siguen disponibles.
            </p>
          )}
          <ul className="customers-pick-list" aria-label="Clientes encontrados">
            {shown.map((c) => (
              <li key={c.id}>
                <button type="button" className="customers-pick" onClick={() => choose(c)}>
                  <strong>{c.name}{c.legacyProfileId ? " · Heredado" : ""}</strong>
                  <span>
                    {documentLabel(c.documentNumber)}
                    {c.city ? ` · ${c.city}` : ""}
                  </span>
                  <span className={c.outstandingBalanceCop > 0 ? "customers-tag customers-tag--warn" : "customers-tag"}>
                    {c.outstandingBalanceCop > 0 ? "Tiene saldo" : "Al día"}
                  </span>
                </button>
              </li>
            ))}
          </ul>
          {shown.length === 0 && !searching && <p className="customers-empty">No encontramos coincidencias.</p>}
          <button type="button" className="shell-button shell-button--ghost" onClick={() => openForm({})}>
            + Crear un cliente nuevo
          </button>
        </div>
      ) : mode === "complete" ? (
        customerForm({ onSubmit: complete, noValidate: true, intro: <p className="customers-help customers-wide">{COMPLETE_TEXT}</p>, submitLabel: "Confirmar y usar en esta venta" })
      ) : (
        customerForm({ onSubmit: save, noValidate: false, submitLabel: "Guardar cliente" })
      )}
    </CustomersDialog>
  );
}

function AcquirerPanel({ lookup, onReview, onManual }: { lookup: Lookup; onReview(a: AcquirerAnswer): void; onManual(): void }) {
  if (lookup.state === "idle") {
    return <p className="customers-help">Escribe arriba una cédula o NIT. Quarvel identifica el tipo correcto por ti.</p>;
  }
  if (lookup.state === "busy") return <p className="customers-note" role="status">Consultando…</p>;
  if (lookup.state === "failed") return <p className="customers-note customers-note--error" role="alert">{lookup.message}</p>;
  const { answer } = lookup;
  return (
    <div className="customers-lookup" aria-label="Resultado de la DIAN" role="region">
      <span className="customers-tag">{environmentBadge(answer.environment)}</span>
      {answer.status === "found" ? (
        <>
          <strong>Datos encontrados</strong>
          <span>{answer.name}</span>
          <span>
            {answer.documentNumber}
            {answer.email ? ` · ${answer.email}` : ""}
          </span>
          {answer.notice && <span className="customers-muted">{answer.notice}</span>}
          <button type="button" className="shell-button shell-button--primary" onClick={() => onReview(answer)}>
            Revisar y crear cliente
          </button>
        </>
      ) : (
        <>
          <strong>No encontramos datos</strong>
          <span>Puedes continuar sin frenar la venta</span>
          <span className="customers-muted">Revisa el documento o registra al cliente manualmente.</span>
          <button type="button" className="shell-button shell-button--secondary" onClick={onManual}>
            Crear manualmente
          </button>
        </>
      )}
    </div>
  );
}

export default CustomerDialog;
