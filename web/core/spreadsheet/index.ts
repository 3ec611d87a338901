// The spreadsheet writer: .xlsx workbooks built on the device.
export type WorkbookCell = string | number | boolean | null | undefined;

export interface WorkbookSheet {
  name: string;
  columns?: number[];
  rows: WorkbookCell[][];
}

export function buildWorkbookBytes(_sheets: WorkbookSheet[]): Uint8Array {
  throw new Error("El generador de hojas de cálculo todavía no está disponible.");
}

export function downloadWorkbook(_fileName: string, _sheets: WorkbookSheet[]): void {
  throw new Error("El generador de hojas de cálculo todavía no está disponible.");
}
