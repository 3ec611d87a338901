// The steps about the daily work: operation, payments, cash, documents and
// the electronic-invoicing starting point.
import { posIconUrl } from "../../core/auth";
import { QuarvelPrintFooter } from "../../core/sale";
import { Field } from "./Field";
import { CREDIT_TERMS, PAYMENT_METHODS, type SetupDraft } from "./setupDraft";

interface Props {
  draft: SetupDraft;
  onChange: (patch: Partial<SetupDraft>) => void;
}

function Choice({ name, checked, title, text, onSelect }: { name: string; checked: boolean; title: string; text: string; onSelect: () => void }) {
  return (
    <label className={`setup-choice${checked ? " is-checked" : ""}`}>
      <input type="radio" name={name} checked={checked} onChange={onSelect} />
      <strong>{title}</strong>
      <span>{text}</span>
    </label>
  );
}

export function OperationStep({ draft, onChange }: Props) {
  return (
    <div className="setup-step-body">
      <div className="setup-grid">
        <Field id="setup-branchName" label="Primera sucursal *" help="Luego podrás agregar todas las que necesites.">
          <input id="setup-branchName" autoFocus placeholder="Ej. Principal" value={draft.branchName} onChange={(e) => onChange({ branchName: e.target.value })} />
        </Field>
        <Field id="setup-warehouseName" label="Primera bodega *" help="Donde inicia el inventario de esta sede.">
          <input id="setup-warehouseName" placeholder="Ej. Bodega principal" value={draft.warehouseName} onChange={(e) => onChange({ warehouseName: e.target.value })} />
        </Field>
        <Field id="setup-sellerName" label="Primer vendedor (opcional)">
          <input id="setup-sellerName" placeholder="Déjalo vacío si por ahora vendes tú" value={draft.sellerName} onChange={(e) => onChange({ sellerName: e.target.value })} />
        </Field>
      </div>
      <div className="setup-note">
        <strong>Simple desde el primer día</strong>
        <p>Crearemos una sucursal y una bodega. Cuando crezcas, podrás sumar más sin rehacer nada.</p>
      </div>
    </div>
  );
}

export function PaymentsStep({ draft, onChange }: Props) {
  const toggle = (method: string) => {
    const chosen = draft.paymentMethods.includes(method);
    // Kept in the order the cards show them.
    const next = PAYMENT_METHODS.filter((m) => (m === method ? !chosen : draft.paymentMethods.includes(m)));
    onChange({ paymentMethods: next });
  };
  return (
    <div className="setup-step-body">
      <fieldset className="setup-fieldset">
        <legend>Selecciona tus medios de pago *</legend>
        <div className="setup-toggles">
          {PAYMENT_METHODS.map((method) => {
            const chosen = draft.paymentMethods.includes(method);
            return (
              <button key={method} type="button" className={`setup-toggle${chosen ? " is-checked" : ""}`} aria-pressed={chosen} onClick={() => toggle(method)}>
                <span aria-hidden="true">{chosen ? "✓" : "+"}</span> {method}
              </button>
            );
          })}
        </div>
      </fieldset>
      <label className="setup-switch">
        <input type="checkbox" role="switch" checked={draft.creditEnabled} onChange={(e) => onChange({ creditEnabled: e.target.checked })} />
        <span>
          <strong>¿Darás crédito propio a tus clientes?</strong>
          <small>Podrás controlar cartera, abonos y fechas de pago desde el POS.</small>
        </span>
      </label>
      {draft.creditEnabled && (
        <Field id="setup-creditTermDays" label="Plazo inicial">
          <select id="setup-creditTermDays" value={draft.creditTermDays} onChange={(e) => onChange({ creditTermDays: e.target.value })}>
            {CREDIT_TERMS.map((days) => (
              <option key={days} value={days}>
                {days} días
              </option>
            ))}
          </select>
        </Field>
      )}
    </div>
  );
}

export function CashStep({ draft, onChange }: Props) {
  return (
    <div className="setup-step-body">
      <fieldset className="setup-fieldset">
        <legend>¿Cuándo quieres abrir y cerrar caja?</legend>
        <Choice name="cashRule" checked={draft.cashRule === "shift"} title="Por cada turno" text="Cada responsable recibe y entrega su propia caja. Recomendado para mantener las cuentas claras." onSelect={() => onChange({ cashRule: "shift" })} />
        <Choice name="cashRule" checked={draft.cashRule === "daily"} title="Una vez al día" text="Una sola apertura al comenzar y un cierre al terminar el día." onSelect={() => onChange({ cashRule: "daily" })} />
      </fieldset>
      <Field id="setup-initialCashBalance" label="Base inicial aproximada" help="En la activación real este valor requerirá autorización del Propietario.">
        <span className="setup-money">
          <span aria-hidden="true">$</span>
          <input id="setup-initialCashBalance" inputMode="numeric" value={draft.initialCashBalance} onChange={(e) => onChange({ initialCashBalance: e.target.value.replace(/\D/g, "") })} />
          <span aria-hidden="true">COP</span>
        </span>
      </Field>
    </div>
  );
}

export function DocumentsStep({ draft, onChange }: Props) {
  return (
    <div className="setup-step-body setup-documents">
      <div>
        <fieldset className="setup-fieldset">
          <legend>¿Cómo imprimes normalmente?</legend>
          <Choice name="printFormat" checked={draft.printFormat === "ticket"} title="Ticket 80 mm" text="Rápido y compacto para impresora térmica." onSelect={() => onChange({ printFormat: "ticket" })} />
          <Choice name="printFormat" checked={draft.printFormat === "letter"} title="Carta" text="Documento amplio para imprimir o guardar en PDF." onSelect={() => onChange({ printFormat: "letter" })} />
        </fieldset>
        <Field id="setup-invoiceMessage" label="Mensaje para tus clientes">
          <textarea id="setup-invoiceMessage" rows={3} maxLength={140} value={draft.invoiceMessage} onChange={(e) => onChange({ invoiceMessage: e.target.value })} />
        </Field>
        <Field id="setup-website" label="Página web">
          <input id="setup-website" placeholder="www.tunegocio.co" value={draft.website} onChange={(e) => onChange({ website: e.target.value })} />
        </Field>
        <Field id="setup-socialMedia" label="Redes sociales">
          <input id="setup-socialMedia" placeholder="@tunegocio" value={draft.socialMedia} onChange={(e) => onChange({ socialMedia: e.target.value })} />
        </Field>
      </div>
      <aside className={`setup-preview setup-preview--${draft.printFormat}`} aria-label="Vista previa">
        <p className="setup-preview__kicker">Vista previa</p>
        <img src={posIconUrl} alt="" width={32} height={32} />
        <strong>{draft.businessName.trim() || "Tu negocio"}</strong>
        <span>{draft.nit.trim() ? `NIT ${draft.nit.trim()}` : "Documento de venta"}</span>
        <p className="setup-preview__line">
          <span>Producto de ejemplo</span>
          <span>1 × $ 25.000</span>
          <span>$ 25.000</span>
        </p>
        <strong>Total $ 25.000</strong>
        <p>{draft.invoiceMessage}</p>
        {draft.website.trim() && <p>{draft.website.trim()}</p>}
        {draft.socialMedia.trim() && <p>{draft.socialMedia.trim()}</p>}
        <QuarvelPrintFooter />
      </aside>
    </div>
  );
}

export function DianStep({ draft, onChange }: Props) {
  return (
    <div className="setup-step-body">
      <fieldset className="setup-fieldset">
        <legend className="setup-visually-hidden">Facturación electrónica</legend>
        <Choice name="electronicInvoice" checked={draft.electronicInvoice === "activate"} title="Quiero activarla con Quarvel" text="Quarvel te guiará luego con los requisitos, pruebas y numeración." onSelect={() => onChange({ electronicInvoice: "activate" })} />
        <Choice name="electronicInvoice" checked={draft.electronicInvoice === "already-active"} title="Ya facturo electrónicamente" text="Ya tienes habilitación o proveedor y revisaremos cómo conectarlo." onSelect={() => onChange({ electronicInvoice: "already-active" })} />
        <Choice name="electronicInvoice" checked={draft.electronicInvoice === "later"} title="Lo haré más adelante" text="Puedes comenzar con remisiones y activar la factura electrónica después." onSelect={() => onChange({ electronicInvoice: "later" })} />
      </fieldset>
      <div className="setup-note">
        <strong>Sin atajos con tu información fiscal</strong>
        <p>Todavía no consultamos la DIAN ni pedimos certificados. La activación real tendrá su validación segura y separada.</p>
      </div>
    </div>
  );
}
