import type { ReportFilter } from "./movementReport";

export interface ReportFiltersProps {
  filter: ReportFilter;
  placeholder: string;
  // Earliest and latest selectable dates; absent for no limit.
  minDate?: string;
  maxDate?: string;
  exporting: boolean;
  exportDisabled: boolean;
  onChange(filter: ReportFilter): void;
  onExport(): void;
}

export function ReportFilters({ filter, placeholder, minDate, maxDate, exporting, exportDisabled, onChange, onExport }: ReportFiltersProps) {
  const empty = filter.search === "" && filter.from === "" && filter.to === "";
  return (
    <section className="stock-filters" aria-label="Filtros del reporte">
      <label className="stock-field stock-field--wide">
        <span>Buscar movimiento</span>
        <input type="search" value={filter.search} placeholder={placeholder} onChange={(e) => onChange({ ...filter, search: e.target.value })} />
      </label>
      <label className="stock-field">
        <span>Desde</span>
        <input
          type="date"
          value={filter.from}
          min={minDate}
          max={filter.to || maxDate}
          onChange={(e) => onChange({ ...filter, from: e.target.value })}
        />
      </label>
      <label className="stock-field">
        <span>Hasta</span>
        <input
          type="date"
          value={filter.to}
          min={filter.from || minDate}
          max={maxDate}
          onChange={(e) => onChange({ ...filter, to: e.target.value })}
        />
      </label>
      <div className="stock-filters__actions">
        <button type="button" className="shell-button shell-button--ghost" disabled={empty} onClick={() => onChange({ search: "", from: "", to: "" })}>
          Limpiar filtros
        </button>
        <button type="button" className="shell-button shell-button--primary" disabled={exportDisabled} onClick={onExport}>
          {exporting ? "Preparando…" : "↓ Descargar Excel"}
        </button>
      </div>
    </section>
  );
}
