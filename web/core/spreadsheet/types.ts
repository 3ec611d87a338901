export type WorkbookCell = string | number | boolean | null | undefined;

export interface WorkbookSheet {
  name: string;
  /** Column widths in characters, by position. */
  columns?: number[];
  /** Row 0 is the header. */
  rows: WorkbookCell[][];
}
