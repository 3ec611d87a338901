import { formatCop } from "../../core/format";
import type { SetupDraft } from "./setupDraft";

interface Row {
  step: number;
  title: string;
  detail: string;
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
const DIAN_LABELS = { activate: "Activar con Quarvel", "already-active": "Ya factura electrónicamente", later: "Activar más adelante" } as const;

export function reviewRows(d: SetupDraft): Row[] {
  const balance = Number(d.initialCashBalance === "" ? "0" : d.initialCashBalance);
  return [
    { step: 0, title: d.users[0]?.displayName.trim() || "Equipo del tenant", detail: `${plural(d.users.length, "usuario", "usuarios")} · Dirección activa Torvane BETA` },
    { step: 1, title: d.businessName.trim(), detail: `${d.city.trim()} · ${d.phone.trim() || "Sin teléfono"}` },
    { step: 2, title: `Sucursal ${d.branchName.trim()}`, detail: `Bodega ${d.warehouseName.trim()}${d.sellerName.trim() ? ` · ${d.sellerName.trim()}` : ""}` },
    { step: 3, title: d.paymentMethods.join(" · "), detail: d.creditEnabled ? `Crédito a ${d.creditTermDays} días activado` : "Crédito propio desactivado" },
    { step: 4, title: d.cashRule === "shift" ? "Caja por turno" : "Caja diaria", detail: `Base inicial ${formatCop(Number.isFinite(balance) ? balance : 0)}` },
    { step: 5, title: d.printFormat === "ticket" ? "Ticket 80 mm" : "Carta", detail: d.invoiceMessage },
    { step: 6, title: "Facturación electrónica", detail: DIAN_LABELS[d.electronicInvoice] },
  ];
}

export function ReviewStep({ draft, onEdit }: { draft: SetupDraft; onEdit: (step: number) => void }) {
  return (
    <div className="setup-step-body">
      <ul className="setup-review">
        {reviewRows(draft).map((row) => (
          <li key={row.step} className="setup-review__card">
            <span aria-hidden="true">✓</span>
            <span>
              <strong>{row.title}</strong>
              <small>{row.detail}</small>
            </span>
            <button type="button" className="setup-link-button" onClick={() => onEdit(row.step)}>
              Editar
            </button>
          </li>
        ))}
      </ul>
      <p className="setup-banner-ok">Tu punto de venta ya tiene forma.</p>
    </div>
  );
}
