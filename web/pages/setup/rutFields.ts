// The identity of a business read from the text of its RUT, the tax
// registration form: each value is the text between two of the form's
// numbered box labels. The text comes from the PDF's text layer or from OCR,
// so labels are matched loosely (case, accents, spaces, the dot after the box
// number) and values are cleaned of the form's spaced box digits.

export interface RutFields {
  nit: string;
  verificationDigit: string;
  legalName: string;
  tradeName: string;
  taxpayerType: string;
  identificationType: string;
  department: string;
  city: string;
  address: string;
  businessEmail: string;
  phone: string;
  economicActivityCode: string;
  taxResponsibilities: string;
}

const ACCENTED: Record<string, string> = { a: "[aá]", e: "[eé]", i: "[ií]", o: "[oó]", u: "[uúü]", n: "[nñ]" };
const PLAIN: Record<string, string> = { á: "a", é: "e", í: "i", ó: "o", ú: "u", ü: "u", ñ: "n" };

// "40. Ciudad/Municipio" → a pattern that also finds "40 CIUDAD / MUNICIPIO"
// or "40.Ciudad Municipio". A label stands after a non-digit, unless it is
// `glued`: OCR sets a box number against the digits of the box before it
// ("10203040506. DV 812. Dirección" for "1020304050 6. DV 8 12. Dirección").
function labelPattern(label: string, glued = false): RegExp {
  const match = /^(\d+)\.\s*(.*)$/.exec(label);
  const [number, words] = match ? [match[1]!, match[2]!] : ["", label];
  let body = "";
  for (const raw of words.toLowerCase()) {
    const char = PLAIN[raw] ?? raw;
    if (/\s/.test(char)) body += "\\s*";
    else if (char === "/") body += "\\s*/?\\s*";
    else if (ACCENTED[char]) body += ACCENTED[char];
    else body += char.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  }
  // OCR reads the dot after a box number as a comma now and then.
  return new RegExp(`${glued ? "" : "(?<!\\d)"}${number}[.,]?\\s*${body}`, "iu");
}

// The label where it stands on its own, else glued to the digits before it.
function findLabel(text: string, label: string): RegExpExecArray | null {
  return labelPattern(label).exec(text) ?? labelPattern(label, true).exec(text);
}

/**
 * The RUT text as the fields are read from it: form rules ("|", "_") and white
 * space runs as one space. A lone "_" inside a word stays (an e-mail's "ventas_1").
 */
export function normaliseRutText(raw: string): string {
  return raw
    .replace(/\|+|(?<![\p{L}\p{N}])_+|_+(?![\p{L}\p{N}])|_{2,}/gu, " ")
    .replace(/\s+/g, " ")
    .trim();
}

/** The raw text after the `from` box label up to the `to` label (180 characters when `to` is missing). */
export function boxText(text: string, from: string, to: string): string {
  const start = findLabel(text, from);
  if (!start) return "";
  const rest = text.slice(start.index + start[0].length);
  const end = findLabel(rest, to);
  return end ? rest.slice(0, end.index) : rest.slice(0, 180);
}

/** A text value without the form's spaced box digits, single-spaced, without spaces, ":" or "-" at its ends. */
export function cleanBoxValue(value: string): string {
  return value
    .replace(/(?<!\S)\d\s+(?=\d(?!\S))/gu, "")
    .replace(/\s+/g, " ")
    .replace(/^[\s:-]+|[\s:-]+$/g, "");
}

const digits = (value: string) => value.replace(/\D/g, "");

function responsibilities(value: string): string {
  const described = [...value.matchAll(/(?<!\d)(\d{2})\s*[-–]\s*(\D{3,80})/gu)].map(
    (m) => `${m[1]} - ${cleanBoxValue(m[2]!)}`,
  );
  const text = described.length > 0 ? described.join(" · ") : [...new Set(value.match(/(?<!\d)\d{2}(?!\d)/g) ?? [])].join(" · ");
  return text.slice(0, 300);
}

// The Spanish OCR model has no "@" among its characters: it reads the sign as
// its outer curve and inner loop, "(O", "(0", "(9" or "(O)", often with a
// space before the domain. Taken as "@" only between a local part and a
// domain with a dot, and only when the box has no "@" of its own.
const LOCAL_PART = "[\\p{L}\\p{N}._%+-]+";
const DOMAIN = "[\\p{L}\\p{N}-]+(?:\\.[\\p{L}\\p{N}-]+)+";
const OCR_EMAIL = new RegExp(`(${LOCAL_PART})\\s?\\([O0Q9]\\)?\\s?(${DOMAIN})`, "u");

function emailOf(value: string): string {
  const written = /[^\s@]+@[^\s@]+\.[^\s@]+/.exec(value);
  if (written || value.includes("@")) return written?.[0] ?? "";
  const read = OCR_EMAIL.exec(value);
  return read ? `${read[1]}@${read[2]}` : "";
}

/** The fields of a RUT's text (raw, as a reader gave it). Missing boxes give empty fields. */
export function extractRutFields(raw: string): RutFields {
  const text = normaliseRutText(raw);
  const box = (from: string, to: string) => boxText(text, from, to);
  const cleaned = (from: string, to: string) => cleanBoxValue(box(from, to));

  const company = cleaned("35. Razón social", "36. Nombre comercial");
  const person = [
    cleaned("33. Primer nombre", "34. Otros nombres"),
    cleaned("34. Otros nombres", "35. Razón social"),
    cleaned("31. Primer apellido", "32. Segundo apellido"),
    cleaned("32. Segundo apellido", "33. Primer nombre"),
  ].filter((part) => part !== "");
  const dv = digits(box("6. DV", "12. Dirección seccional"));
  return {
    nit: digits(box("5. Número de Identificación Tributaria (NIT)", "6. DV")),
    verificationDigit: dv.slice(-1),
    legalName: company || person.join(" "),
    tradeName: cleaned("36. Nombre comercial", "37. Sigla"),
    taxpayerType: cleaned("24. Tipo de contribuyente", "25. Tipo de documento"),
    identificationType: cleaned("25. Tipo de documento", "26. Número de Identificación"),
    department: cleaned("39. Departamento", "40. Ciudad/Municipio"),
    city: cleaned("40. Ciudad/Municipio", "41. Dirección principal"),
    address: cleaned("41. Dirección principal", "42. Correo electrónico"),
    businessEmail: emailOf(box("42. Correo electrónico", "43. Código postal")),
    phone: digits(box("44. Teléfono 1", "45. Teléfono 2")).slice(0, 20),
    economicActivityCode: digits(box("46. Código", "47. Fecha inicio actividad")).slice(0, 4),
    taxResponsibilities: responsibilities(box("53. Código", "54. Código")),
  };
}
