import { contentTypesXml, rootRelsXml, stylesXml, workbookRelsXml, workbookXml } from "./packageParts";
import { normalizeSheetNames } from "./sheetNames";
import { buildStoredZip, type ZipPart } from "./storedZip";
import type { WorkbookSheet } from "./types";
import { worksheetXml } from "./worksheet";

export const EMPTY_WORKBOOK_MESSAGE = "El libro debe tener al menos una hoja.";

export function buildWorkbookBytes(sheets: WorkbookSheet[], builtAt: Date = new Date()): Uint8Array {
  if (sheets.length === 0) throw new Error(EMPTY_WORKBOOK_MESSAGE);
  const encoder = new TextEncoder();
  const names = normalizeSheetNames(sheets.map((sheet) => sheet.name));
  const texts: [string, string][] = [
    ["[Content_Types].xml", contentTypesXml(sheets.length)],
    ["_rels/.rels", rootRelsXml()],
    ["xl/workbook.xml", workbookXml(names)],
    ["xl/_rels/workbook.xml.rels", workbookRelsXml(sheets.length)],
    ["xl/styles.xml", stylesXml()],
    ...sheets.map((sheet, index): [string, string] => [`xl/worksheets/sheet${index + 1}.xml`, worksheetXml(sheet)]),
  ];
  const parts: ZipPart[] = texts.map(([name, text]) => ({ name, data: encoder.encode(text) }));
  return buildStoredZip(parts, builtAt);
}
