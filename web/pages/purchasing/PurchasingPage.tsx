import { type ShellPageProps, ModuleUnavailablePage, TaskLoadingCard, type PurchasingView } from "../../core/shell";
import { PayablesView } from "./PayablesView";
import { Alert } from "./PurchasingParts";
import { PaymentsView } from "./PaymentsView";
import { PerformanceView } from "./PerformanceView";
import { PurchaseCapture } from "./PurchaseCapture";
import { PurchaseSummary } from "./PurchaseSummary";
import { ReturnsView } from "./ReturnsView";
import { usePurchasingBootstrap } from "./usePurchasingBootstrap";
import "./purchasing.css";

const VIEW_HEADINGS: Record<PurchasingView, { title: string; subtitle: string }> = {
  purchase: { title: "Compras", subtitle: "Abastece tu negocio. Más productos, más oportunidades de vender." },
  summary: { title: "Resumen de compras", subtitle: "Consulta tus compras por fecha, entiende los totales y descarga tu informe." },
  payables: { title: "Cuentas por pagar", subtitle: "Paga a tiempo, cuida a tus proveedores y mantén tu crédito sano." },
  returns: { title: "Devoluciones a proveedor", subtitle: "Devuelve lo que no sirve y deja el inventario y la cuenta al día." },
  payments: { title: "Pagos a proveedores", subtitle: "Consulta lo que pagaste, sus retenciones y descarga el reporte." },
  performance: { title: "Desempeño de proveedores", subtitle: "Compara a tus proveedores para comprar mejor." },
};

export default function PurchasingPage(props: ShellPageProps) {
  const view: PurchasingView = props.purchasingView ?? "purchase";
  if (!(view in VIEW_HEADINGS)) return <ModuleUnavailablePage {...props} />;
  return <PurchasingFrame {...props} view={view} />;
}

function PurchasingFrame(props: ShellPageProps & { view: PurchasingView }) {
  const { tenantId, tenantName, isActive, view, taskId } = props;
  const { bootstrap, error, reload } = usePurchasingBootstrap(tenantId, isActive);
  const heading = VIEW_HEADINGS[view];

  if (!bootstrap && error) {
    return (
      <section className="purchasing-failure" role="alert">
        <p className="purchasing-kicker">PROVEEDORES Y COMPRAS</p>
        <h2>No pudimos abrir compras</h2>
        <p>{error}</p>
        <button type="button" className="purchasing-button purchasing-button--primary" onClick={reload}>
          Reintentar
        </button>
      </section>
    );
  }
  if (!bootstrap) return <TaskLoadingCard task={taskId} />;

  return (
    <div className="purchasing-page">
      <header className="purchasing-header">
        <div>
          <p className="purchasing-kicker">PROVEEDORES Y COMPRAS</p>
          <h1 className="purchasing-title">{heading.title}</h1>
          <p className="purchasing-subtitle">{heading.subtitle}</p>
        </div>
        <p className="purchasing-tenant">{tenantName}</p>
      </header>
      <Alert message={error} />
      {view === "purchase" ? <PurchaseCapture {...props} bootstrap={bootstrap} onReload={reload} /> : null}
      {view === "summary" ? <PurchaseSummary {...props} bootstrap={bootstrap} /> : null}
      {view === "payables" ? <PayablesView {...props} bootstrap={bootstrap} /> : null}
      {view === "returns" ? <ReturnsView {...props} bootstrap={bootstrap} onReload={reload} /> : null}
      {view === "payments" ? <PaymentsView {...props} bootstrap={bootstrap} /> : null}
      {view === "performance" ? <PerformanceView {...props} bootstrap={bootstrap} /> : null}
    </div>
  );
}
