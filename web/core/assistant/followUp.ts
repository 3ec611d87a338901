// Whether a question continues the previous one, so the previous question
// travels with it as context.
import { foldName } from "../format/names";

export const FOLLOW_UP_MAX_LENGTH = 180;

const EXCLUSION_STARTS = ["a parte de", "sin contar", "excepto", "excluyendo", "excluye"];
const BUSINESS_AREA =
  /\b(cartera|inventarios?|clientes?|ventas?|compras?|proveedor\w*|stock|documento|factura)\b/;
const CONTINUATION_STARTS = ["y ", "pero ", "entonces "];
const CONTINUATION_PHRASES = ["esa no fue", "eso no fue", "pregunta anterior", "lo anterior", "cuanto le", "cual de ellos"];

/** The question without accents, lower-cased, without leading "¿", "¡" and spaces. */
export function foldQuestion(question: string): string {
  return foldName(question).replace(/^[¿¡\s]+/u, "");
}

export function isFollowUp(question: string): boolean {
  const folded = foldQuestion(question);
  if (EXCLUSION_STARTS.some((start) => folded.startsWith(start))) return true;
  if (BUSINESS_AREA.test(folded)) return false;
  if (folded.length > FOLLOW_UP_MAX_LENGTH) return false;
  return CONTINUATION_STARTS.some((start) => folded.startsWith(start)) || CONTINUATION_PHRASES.some((phrase) => folded.includes(phrase));
}

/** The previous question to send with `question`, and the one to keep for the next. */
export function contextFor(question: string, previous: string | null): { send: string | null; keep: string | null } {
  const send = previous;
  return { send, keep: isFollowUp(question) ? previous : question };
}

/** Trimmed, single spaces, lower-cased: two questions that only differ in these are one. */
export function normalizeQuestion(question: string): string {
  return question.trim().replace(/\s+/g, " ").toLowerCase();
}
