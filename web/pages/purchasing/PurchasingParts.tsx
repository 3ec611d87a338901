import { useEffect, useRef, useState, type DependencyList, type ReactNode } from "react";
import { errorMessage } from "../../core/api";
import { bogotaBusinessDate } from "../../core/format";
import { NamedOptions } from "../../core/inputs";
import { downloadWorkbook, type WorkbookSheet } from "../../core/spreadsheet";

// The pieces the purchasing views draw the same way: alert banners and save outcomes, the
// reports' period and filter bar, and their row of summary tiles. A view keeps only its own
// figures and tables.

/** The red banner of a failed load or export; nothing while there is no message. */
export function Alert({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p className="purchasing-alert" role="alert">
      {message}
    </p>
  );
}

export interface Outcome {
  ok: boolean;
  text: string;
}

/** How a save ended: a green status line, or the red banner when it failed. */
export function OutcomeLine({ outcome }: { outcome: Outcome | null }) {
  if (!outcome) return null;
  return (
    <p className={outcome.ok ? "purchasing-success" : "purchasing-alert"} role={outcome.ok ? "status" : "alert"}>
      {outcome.text}
    </p>
  );
}

export interface TileFigure {
  label: string;
  value: string;
}

/** The row of summary figures at the head of a report, in the order given. */
export function SummaryTiles({ tiles }: { tiles: TileFigure[] }) {
  return (
    <div className="purchasing-tiles">
      {tiles.map((tile) => (
        <div key={tile.label} className="purchasing-tile">
          <span className="purchasing-label">{tile.label}</span>
          <strong>{tile.value}</strong>
        </div>
      ))}
    </div>
  );
}

export interface Period {
  from: string;
  to: string;
  setFrom(day: string): void;
  setTo(day: string): void;
}

/**
 * Asks while the page is active, and again whenever one of `deps` changes; an answer that arrives
 * after a newer ask was sent is dropped, so a slow old answer never overwrites a fresh one.
 * Returns the message of the newest failed ask, cleared by the next good answer.
 */
export function useNewestAnswer<T>(isActive: boolean, ask: () => Promise<T>, onAnswer: (answer: T) => void, failText: string, deps: DependencyList): string | null {
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);
  // The callbacks change every render; the ask is sent again only when `deps` change.
  const current = useRef({ ask, onAnswer, failText });
  current.current = { ask, onAnswer, failText };

  useEffect(() => {
    if (!isActive) return;
    const ticket = ++latest.current;
    current.current.ask().then(
      (answer) => {
        if (ticket !== latest.current) return;
        current.current.onAnswer(answer);
        setError(null);
      },
      (failure: unknown) => {
        if (ticket === latest.current) setError(errorMessage(failure, current.current.failText));
      },
    );
  }, [isActive, ...deps]);

  return error;
}

/** A report period that starts on the first of this Bogotá month and ends today. */
export function useMonthToDate(): Period {
  const today = bogotaBusinessDate();
  const [from, setFrom] = useState(`${today.slice(0, 8)}01`);
  const [to, setTo] = useState(today);
  return { from, to, setFrom, setTo };
}

/** Runs a workbook download and keeps the message of a failed one for an Alert. */
export function useWorkbookExport(): { exportError: string | null; exportWorkbook(fileName: string, sheets: WorkbookSheet[]): void } {
  const [exportError, setExportError] = useState<string | null>(null);
  function exportWorkbook(fileName: string, sheets: WorkbookSheet[]) {
    setExportError(null);
    try {
      downloadWorkbook(fileName, sheets);
    } catch (failure) {
      setExportError(errorMessage(failure, "No pudimos preparar el archivo de Excel."));
    }
  }
  return { exportError, exportWorkbook };
}

interface ReportFiltersProps {
  label: string;
  period: Period;
  /** Shown before the dates, such as a line that names the period. */
  intro?: ReactNode;
  /** The report's own selects, shown after the dates. */
  children?: ReactNode;
  canExport: boolean;
  onExport(): void;
}

/** The filter bar of a report: the period (a start never after its end), the report's selects and the Excel download. */
export function ReportFilters({ label, period, intro, children, canExport, onExport }: ReportFiltersProps) {
  const { from, to, setFrom, setTo } = period;
  return (
    <section className="purchasing-card purchasing-summary__toolbar" aria-label={label}>
      {intro}
      <label className="purchasing-field">
        <span className="purchasing-label">Desde</span>
        <input className="purchasing-input" type="date" value={from} max={to} onChange={(event) => event.target.value && event.target.value <= to && setFrom(event.target.value)} />
      </label>
      <label className="purchasing-field">
        <span className="purchasing-label">Hasta</span>
        <input className="purchasing-input" type="date" value={to} min={from} onChange={(event) => event.target.value && event.target.value >= from && setTo(event.target.value)} />
      </label>
      {children}
      <button type="button" className="purchasing-button purchasing-button--primary" disabled={!canExport} onClick={onExport}>
        Descargar Excel
      </button>
    </section>
  );
}

interface FilterSelectProps {
  label: string;
  /** The first option, the empty id. */
  allLabel: string;
  value: string;
  options: { id: string; name: string }[];
  disabled?: boolean;
  onChange(id: string): void;
}

/** A select over named choices by id, whose first option (the empty id) picks none of them. */
export function FilterSelect({ label, allLabel, value, options, disabled, onChange }: FilterSelectProps) {
  return (
    <label className="purchasing-field">
      <span className="purchasing-label">{label}</span>
      <select className="purchasing-input" value={value} disabled={disabled} onChange={(event) => onChange(event.target.value)}>
        <option value="">{allLabel}</option>
        <NamedOptions options={options} />
      </select>
    </label>
  );
}
