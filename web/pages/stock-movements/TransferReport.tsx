import { useMemo, useState } from "react";
import { downloadWorkbook } from "../../core/spreadsheet";
import { formatQuantity } from "../inventory/inventoryModel";
import type { InventoryProduct } from "../inventory/inventoryTypes";
import { EMPTY_FILTER, filterIsSet, sumQuantities, type ReportFilter } from "./movementReport";
import { ReportFilters } from "./ReportFilters";
import { ReportCards, ReportCount } from "./ReportSummary";
import { StockHeader } from "./StockHeader";
import {
  filterTransfers,
  transferDateText,
  transferNumber,
  transferReportFileName,
  transferUnits,
  transferWorkbook,
  type InventoryTransfer,
} from "./transferRules";

export const TRANSFER_EXPORT_FAILED_TEXT = "No pudimos preparar el informe en Excel. Intenta nuevamente.";

export interface TransferReportProps {
  transfers: InventoryTransfer[];
  products: InventoryProduct[];
  loading: boolean;
  onOpen(transfer: InventoryTransfer): void;
}

export function TransferReport({ transfers, products, loading, onOpen }: TransferReportProps) {
  const [filter, setFilter] = useState<ReportFilter>(EMPTY_FILTER);
  const [exportError, setExportError] = useState("");
  const shown = useMemo(() => filterTransfers(transfers, filter, products), [transfers, filter, products]);
  const filtered = filterIsSet(filter);

  function exportReport() {
    setExportError("");
    try {
      downloadWorkbook(transferReportFileName(filter), transferWorkbook(shown, filter));
    } catch {
      setExportError(TRANSFER_EXPORT_FAILED_TEXT);
    }
  }

  return (
    <>
      <StockHeader
        kicker="Movimientos de inventario"
        title="Reporte de traslados"
        text="Consulta los movimientos guardados entre bodegas. Cada registro conserva quién, cuándo y qué productos se trasladaron."
      />
      <ReportFilters
        filter={filter}
        placeholder="Consecutivo, producto, referencia, código o bodega"
        exporting={false}
        exportDisabled={loading || shown.length === 0}
        onChange={setFilter}
        onExport={exportReport}
      />
      {exportError ? (
        <p className="stock-notice stock-notice--error" role="alert">
          {exportError}
        </p>
      ) : null}
      <ReportCards
        cards={[
          { label: "Movimientos", value: String(shown.length) },
          { label: "Unidades", value: formatQuantity(sumQuantities(shown.map(transferUnits))) },
        ]}
      />
      <ReportCount shown={shown.length} total={transfers.length} filtered={filtered} />
      <p className="stock-help">Últimos 500 traslados. Cada confirmación conserva su origen, destino y cantidades.</p>
      {shown.length > 0 ? (
        <div className="stock-table-wrap">
          <table className="stock-table">
            <thead>
              <tr>
                <th scope="col">Consecutivo</th>
                <th scope="col">Fecha</th>
                <th scope="col">Origen</th>
                <th scope="col">Destino / nota</th>
                <th scope="col" className="stock-table__number">Unidades</th>
                <th scope="col">Documento</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((t) => (
                <tr key={t.id}>
                  <td>{transferNumber(t.number)}</td>
                  <td>{transferDateText(t.created_at)}</td>
                  <td>{t.origin_name}</td>
                  <td>
                    {t.destination_name}
                    {t.note ? <span className="stock-table__note">{t.note}</span> : null}
                  </td>
                  <td className="stock-table__number">{formatQuantity(transferUnits(t))}</td>
                  <td>
                    <button type="button" className="stock-link" onClick={() => onOpen(t)}>
                      Ver comprobante
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : filtered && transfers.length > 0 ? (
        <div className="stock-empty">
          <strong>No encontramos movimientos</strong>
          <p>Prueba otra fecha, consecutivo o nombre de producto.</p>
        </div>
      ) : (
        <div className="stock-empty">
          <strong>Aún no hay traslados</strong>
          <p>Los movimientos confirmados aparecerán aquí automáticamente.</p>
        </div>
      )}
    </>
  );
}
