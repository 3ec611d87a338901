import { formatCop } from "../../core/format";
import { useMemo, useState } from "react";
import { TaskLoadingCard } from "../../core/shell";
import { downloadWorkbook } from "../../core/spreadsheet";
import { formatQuantity } from "../inventory/inventoryModel";
import type { InventoryMovement, MovementKind } from "../inventory/inventoryTypes";
import { readReportMovements } from "../inventory/movementReads";
import { FIRST_DATE, businessTomorrow } from "./movementCapture";
import {
  EMPTY_FILTER,
  everyCostVisible,
  filterIsSet,
  filterMovements,
  reportFileName,
  reportTitle,
  reportWorkbook,
  sumQuantities,
  type ReportFilter,
} from "./movementReport";
import { MovementHistory } from "./MovementHistory";
import { ReportFilters } from "./ReportFilters";
import { ReportCards, ReportCount } from "./ReportSummary";
import { StockHeader } from "./StockHeader";

export const EXPORT_FAILED_TEXT = "No pudimos preparar el informe en Excel.";

export interface MovementReportProps {
  tenantId: string;
  kind: MovementKind;
  movements: InventoryMovement[];
  loading: boolean;
  loaded: boolean;
  error: string;
  onRetry(): void;
  onOpen(movement: InventoryMovement): void;
}

export function MovementReport({ tenantId, kind, movements, loading, loaded, error, onRetry, onOpen }: MovementReportProps) {
  const [filter, setFilter] = useState<ReportFilter>(EMPTY_FILTER);
  const [exporting, setExporting] = useState(false);
  const [exportError, setExportError] = useState("");
  const shown = useMemo(() => filterMovements(movements, filter), [movements, filter]);
  const filtered = filterIsSet(filter);
  const tomorrow = businessTomorrow();
  const entry = kind === "entry";

  async function exportReport() {
    if (exporting) return;
    setExporting(true);
    setExportError("");
    try {
      const read = await readReportMovements(tenantId, { kind, from: filter.from, to: filter.to });
      const exported = filterMovements(read, filter);
      downloadWorkbook(reportFileName(kind, filter.from, filter.to), reportWorkbook(kind, exported, filter.from, filter.to));
    } catch (failure) {
      setExportError(failure instanceof Error && failure.message ? failure.message : EXPORT_FAILED_TEXT);
    } finally {
      setExporting(false);
    }
  }

  const problem = error || exportError;
  return (
    <div className="stock-page">
      <StockHeader
        kicker="Movimientos de inventario"
        title={reportTitle(kind)}
        text="Consulta los movimientos guardados y su valor. Cada registro conserva quién, cuándo y en qué bodega se realizó."
      />
      <ReportFilters
        filter={filter}
        placeholder="Consecutivo, producto, referencia o código"
        minDate={FIRST_DATE}
        maxDate={tomorrow}
        exporting={exporting}
        exportDisabled={loading || exporting || shown.length === 0}
        onChange={setFilter}
        onExport={() => void exportReport()}
      />
      {problem ? (
        <div className="stock-alert" role="alert">
          <span>{problem}</span>
          <button
            type="button"
            className="shell-button shell-button--secondary"
            onClick={() => {
              setExportError("");
              onRetry();
            }}
          >
            Reintentar
          </button>
        </div>
      ) : null}
      <ReportCards
        cards={[
          { label: "Movimientos", value: String(shown.length) },
          { label: "Unidades", value: formatQuantity(sumQuantities(shown.map((m) => m.totalQuantity))) },
          ...(everyCostVisible(movements) ? [{ label: "Valor acumulado", value: formatCop(shown.reduce((n, m) => n + m.totalValueCop, 0)) }] : []),
        ]}
      />
      <ReportCount shown={shown.length} total={movements.length} filtered={filtered} />
      {loading && !loaded ? (
        <TaskLoadingCard task={entry ? "reporte-entradas" : "reporte-salidas"} />
      ) : shown.length > 0 ? (
        <MovementHistory kind={kind} movements={shown} onOpen={onOpen} />
      ) : filtered && movements.length > 0 ? (
        <div className="stock-empty">
          <strong>No encontramos movimientos</strong>
          <p>Prueba otra fecha, consecutivo o nombre de producto.</p>
        </div>
      ) : (
        <div className="stock-empty">
          <strong>{entry ? "Aún no hay entradas" : "Aún no hay salidas"}</strong>
          <p>Los movimientos confirmados aparecerán aquí automáticamente.</p>
        </div>
      )}
    </div>
  );
}
