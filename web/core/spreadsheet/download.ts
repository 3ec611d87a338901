import { safeFileName } from "./fileName";
import type { WorkbookSheet } from "./types";
import { buildWorkbookBytes } from "./workbook";

export const XLSX_MIME = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

export function downloadWorkbook(fileName: string, sheets: WorkbookSheet[]): void {
  const bytes = buildWorkbookBytes(sheets);
  const file = new Blob([bytes as BlobPart], { type: XLSX_MIME });
  const url = URL.createObjectURL(file);
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = `${safeFileName(fileName)}.xlsx`;
    link.rel = "noopener";
    link.style.display = "none";
    document.body.append(link);
    link.click();
    link.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}
