// The spreadsheet writer: .xlsx workbooks built on the device.
export type { WorkbookCell, WorkbookSheet } from "./types";
export { buildWorkbookBytes, EMPTY_WORKBOOK_MESSAGE } from "./workbook";
export { downloadWorkbook, XLSX_MIME } from "./download";
export { safeFileName } from "./fileName";
export { normalizeSheetNames } from "./sheetNames";
export { columnLetters } from "./xml";
