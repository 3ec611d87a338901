// The two printed documents of deliveries, each in the shared print preview:
// an 80 mm package label and the letter-size route sheet.
import { useState, type ReactNode } from "react";
import { formatCop } from "../../core/format";
import { PrintToolbar, QuarvelPrintFooter } from "../../core/sale";
import type { TenantBranding } from "../../core/shell";
import {
  formatQuantity,
  OUTCOME_LABEL,
  packageTotal,
  placeText,
  settlementLines,
  type DeliveryOrder,
  type DeliveryRoute,
} from "./deliveryModel";
import { useEscape } from "../../core/shell";

function BrandLine({ branding, brand, aside }: { branding: TenantBranding; brand: string; aside?: ReactNode }) {
  return (
    <div className="delivery-brand">
      {branding.logoUrl ? <img src={branding.logoUrl} alt={`Logo de ${brand}`} /> : null}
      <strong>{brand}</strong>
      {aside}
    </div>
  );
}

interface PreviewProps {
  kind: "label" | "document";
  onClose(): void;
  children: ReactNode;
}

export function PrintPreviewDialog({ kind, onClose, children }: PreviewProps) {
  const [preview, setPreview] = useState(true);
  useEscape(onClose, true);
  return (
    <div className="deliveries-backdrop">
      <section role="dialog" aria-modal="true" aria-label="Vista previa para imprimir" className="deliveries-dialog deliveries-dialog--print">
        <PrintToolbar
          kind={kind}
          format={kind === "label" ? "ticket" : "letter"}
          previewVisible={preview}
          onTogglePreview={() => setPreview((p) => !p)}
          onClose={onClose}
        />
        <div hidden={!preview}>{children}</div>
      </section>
    </div>
  );
}

export function PackageLabel({ order, index, branding, brand }: { order: DeliveryOrder; index: number; branding: TenantBranding; brand: string }) {
  const pkg = order.packages[index];
  const names = new Map(order.lines.map((l) => [l.lineId, l.productName]));
  return (
    <article className="delivery-document delivery-label" aria-label={`Etiqueta ${index + 1} de ${order.packages.length}`}>
      <BrandLine branding={branding} brand={brand} />
      <p className="delivery-label__kicker">Identifica este paquete</p>
      <p className="delivery-label__package">{`Paquete ${index + 1} de ${order.packages.length}`}</p>
      <p className="delivery-label__order">Pedido {order.number}</p>
      <h4>Entregar a</h4>
      <p>
        <strong>{order.customerName}</strong>
        <br />
        {placeText(order)}
        <br />
        Tel. {order.customerPhone || "No registrado"}
      </p>
      <h4>Contenido</h4>
      <ul>
        {(pkg?.contents ?? []).map((c) => (
          <li key={c.lineId}>
            <span>{names.get(c.lineId) ?? ""}</span> <span>× {formatQuantity(c.quantity)}</span>
          </li>
        ))}
      </ul>
      <QuarvelPrintFooter />
    </article>
  );
}

interface SheetProps {
  route: DeliveryRoute;
  orders: Map<string, DeliveryOrder>;
  branding: TenantBranding;
  brand: string;
}

export function RouteSheet({ route, orders, branding, brand }: SheetProps) {
  const stops = route.stops.filter((s) => orders.has(s.orderId));
  const packages = packageTotal(stops.map((s) => orders.get(s.orderId)));
  return (
    <article className="delivery-document delivery-sheet" aria-label={`Hoja de ruta ${route.number}`}>
      <BrandLine
        branding={branding}
        brand={brand}
        aside={
          <span className="delivery-brand__aside">
            <strong>Quarvel POS</strong>
            <small>Tu negocio en movimiento</small>
          </span>
        }
      />
      <h2 className="delivery-sheet__title">Hoja de ruta</h2>
      <p className="delivery-sheet__number">{route.number}</p>
      <p className="delivery-sheet__meta">
        {route.date} · {route.driver} · {stops.length} paradas · {packages} paquetes
      </p>
      <p className="delivery-sheet__band">
        <span>Sigue esta lista y marca cada entrega.</span>
        <strong>¡Tú haces que todo llegue!</strong>
      </p>
      <table>
        <caption>{`Entregas de ${route.number}: clientes, paquetes, cobro y novedades`}</caption>
        <colgroup>
          {["4%", "15%", "20%", "13%", "13%", "10%", "13%", "12%"].map((w, i) => (
            <col key={i} style={{ width: w }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            <th scope="col">#</th>
            <th scope="col">Cliente</th>
            <th scope="col">Dirección / Ciudad / Teléfono</th>
            <th scope="col">
              Paquetes
              <br />
              <small>Contenido</small>
            </th>
            <th scope="col">Cobro</th>
            <th scope="col">Total</th>
            <th scope="col">Estado</th>
            <th scope="col">Novedad</th>
          </tr>
        </thead>
        <tbody>
          {stops.map((stop) => {
            const order = orders.get(stop.orderId) as DeliveryOrder;
            const [cobro, detail, note] = settlementLines(order.settlement, formatCop);
            return (
              <tr key={stop.id}>
                <td>{stop.position}</td>
                <td>
                  <strong>{order.customerName}</strong>
                  <br />
                  {order.number}
                  <br />
                  {order.saleNumber || "Sin factura"}
                </td>
                <td>
                  {order.address}
                  {order.city ? <><br />{order.city}</> : null}
                  <br />
                  Tel. {order.customerPhone || "No registrado"}
                </td>
                <td>
                  <strong>{order.packages.length}</strong>
                  <ul>
                    {order.lines.map((l) => (
                      <li key={l.lineId}>{`${l.productName} × ${formatQuantity(l.quantity)}`}</li>
                    ))}
                  </ul>
                </td>
                <td>
                  <strong>{cobro}</strong>
                  <br />
                  {detail}
                  {note ? <><br />{note}</> : null}
                </td>
                <td>{formatCop(order.saleTotalCop ?? 0)}</td>
                <td>
                  <span className="delivery-box">{stop.outcome === "delivered" ? "☑" : "☐"} {OUTCOME_LABEL.delivered}</span>
                  <br />
                  <span className="delivery-box">{stop.outcome === "not_delivered" ? "☑" : "☐"} {OUTCOME_LABEL.not_delivered}</span>
                </td>
                <td>
                  {order.notes ? <p>Indicaciones: {order.notes}</p> : null}
                  {stop.novelty ? <p>{stop.novelty}</p> : null}
                  <span className="delivery-handwriting" aria-hidden="true" />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <QuarvelPrintFooter />
    </article>
  );
}
