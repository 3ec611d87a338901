// Spreadsheet programs refuse some characters in sheet names, names longer
// than 31 characters and two sheets with the same name.
const MAX_LENGTH = 31;
const FORBIDDEN = /[\\/*?:[\]]/g;

function cut(text: string, length: number): string {
  let head = text.slice(0, length);
  // Never leave half of a surrogate pair behind.
  const last = head.charCodeAt(head.length - 1);
  if (head.length > 0 && last >= 0xd800 && last <= 0xdbff) head = head.slice(0, -1);
  return head;
}

export function normalizeSheetNames(names: string[]): string[] {
  const taken: string[] = [];
  return names.map((name, position) => {
    let sheetName = cut(name.replace(FORBIDDEN, " ").trim(), MAX_LENGTH);
    if (sheetName === "") sheetName = `Hoja ${position + 1}`;
    // The programs compare sheet names without regard to case.
    if (taken.includes(sheetName.toLowerCase())) {
      const suffix = ` ${position + 1}`;
      sheetName = cut(sheetName, MAX_LENGTH - suffix.length) + suffix;
    }
    taken.push(sheetName.toLowerCase());
    return sheetName;
  });
}
