// Reads the fields of a numbering resolution (authorization number, prefix,
// range, validity) out of the text of the document the authority issued, as
// the document readers produced it from a PDF, a picture or an XML file.

export interface ResolutionFields {
  authorizationNumber: string | null;
  prefix: string | null;
  rangeFrom: number | null;
  rangeTo: number | null;
  validFrom: string | null; // YYYY-MM-DD
  validUntil: string | null;
}

export const NOTHING_READ = "No pudimos leer los campos de la resolución. Puedes escribirlos manualmente en Numeración.";

// Non-breaking spaces as spaces, runs of white space as one space, trimmed.
export function normaliseResolutionText(text: string): string {
  return text.replace(/\u00a0/g, " ").replace(/\s+/g, " ").trim();
}

// Matching runs on the folded text (lower case, accents dropped), so "Número",
// "numero" and "NÚMERO" read alike.
function fold(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

const AUTHORIZATION =
  /(?:numero de (?:la )?autorizacion|numero de (?:la )?resolucion|resolucion(?: de autorizacion)?)(?:\s*(?:nro\.?|numero|no\.))?[^0-9]{0,50}?([0-9]{8,20})(?![0-9])/;
// A scan without a readable number often carries it in its file name.
const FILE_NAME_NUMBER = /(?:^|[^0-9a-z])(1876[0-9]{7,16})(?![0-9a-z])/;
const PREFIX = /\bprefijo(?: autorizado)?\s*[:#-]?\s*([a-z0-9]{1,4})(?![a-z0-9])/g;
// Words of the sentence around "prefijo" ("…el prefijo de facturación…"), never a prefix.
const FUNCTION_WORDS = new Set(["de", "del", "la", "el", "y"]);
const NUMBER = String.raw`(?:(?:no|nro)\.?\s*)?([0-9][0-9.,]*)`;
const RANGE_NAMED = new RegExp(String.raw`\brango(?: de numeracion| autorizado)?[^0-9]{0,40}?\b(?:desde|del)\s*${NUMBER}\s*(?:hasta|al)\b\s*${NUMBER}`);
const RANGE_ALONE = new RegExp(String.raw`\b(?:desde|del)\s*${NUMBER}\s*(?:hasta|al)\b\s*${NUMBER}`);
// "Fecha desde:", "Fecha de inicio", "Vigencia: desde", "Fecha de vencimiento"…
const VALIDITY = /\b(?:vigencia|fecha)\s*:?\s*(?:de\s+)?(inicio|desde|fin|hasta|vencimiento)\s*[:#-]?\s*([0-9]{1,4})[./-]([0-9]{1,4})[./-]([0-9]{1,4})/g;

// The digits of a number written with "." or "," separators, when they make
// a positive safe integer.
function positiveSafeInteger(text: string): number | null {
  const digits = text.replace(/[^0-9]/g, "").replace(/^0+/, "");
  if (digits === "" || digits.length > 16) return null;
  const n = Number(digits);
  return Number.isSafeInteger(n) && n > 0 ? n : null;
}

// Year-month-day when the first number is above 999, else day-month-year;
// only real calendar dates with a four-digit year count.
function calendarDate(a: string, b: string, c: string): string | null {
  const [first, month, third] = [Number(a), Number(b), Number(c)];
  const [year, day] = first > 999 ? [first, third] : [third, first];
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1) return null;
  const lastDay = new Date(Date.UTC(year, month, 0)).getUTCDate();
  if (day > lastDay) return null;
  return `${String(year).padStart(4, "0")}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

function isEmpty(f: ResolutionFields): boolean {
  return Object.values(f).every((v) => v === null);
}

/** The fields found in the text (null for each one missing), or null when none was found. */
export function extractResolutionFields(text: string, fileName: string): ResolutionFields | null {
  const folded = fold(normaliseResolutionText(text));
  const fields: ResolutionFields = { authorizationNumber: null, prefix: null, rangeFrom: null, rangeTo: null, validFrom: null, validUntil: null };

  fields.authorizationNumber = AUTHORIZATION.exec(folded)?.[1] ?? FILE_NAME_NUMBER.exec(fold(fileName))?.[1] ?? null;

  for (const m of folded.matchAll(PREFIX)) {
    if (FUNCTION_WORDS.has(m[1]!)) continue;
    fields.prefix = m[1]!.toUpperCase();
    break;
  }

  for (const pattern of [RANGE_NAMED, RANGE_ALONE]) {
    const m = pattern.exec(folded);
    const [from, to] = m ? [positiveSafeInteger(m[1]!), positiveSafeInteger(m[2]!)] : [null, null];
    if (from !== null && to !== null) {
      [fields.rangeFrom, fields.rangeTo] = [from, to];
      break;
    }
  }

  for (const m of folded.matchAll(VALIDITY)) {
    const date = calendarDate(m[2]!, m[3]!, m[4]!);
    if (date === null) continue;
    const start = m[1] === "inicio" || m[1] === "desde";
    if (start) fields.validFrom ??= date;
    else fields.validUntil ??= date;
  }

  return isEmpty(fields) ? null : fields;
}
