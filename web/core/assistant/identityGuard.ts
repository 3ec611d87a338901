// Keeps the assistant from describing its own technology. Only its sentences
// about itself are checked: names that come from the business's data (a
// customer called "Claude Pérez", a product called "Gemini") are facts, not
// vendors, and pass untouched.
import { foldName } from "../format/names";

export const IDENTITY_STATEMENT =
  "Soy Quarvel AI, tecnología de Quarvel. Estoy aquí para ayudarte con Quarvel POS y tu negocio. Por seguridad, no comparto detalles internos de nuestra tecnología.";

const VENDORS = [
  "eleven labs",
  "open ai",
  "anthropic",
  "claude",
  "chat gpt",
  "qwen",
  "gemini",
  "deepseek",
  "mistral",
  "cohere",
  "groq",
  "perplexity",
  "supabase",
  "cloudflare",
  "render",
  "google cloud",
  "amazon web services",
  "aws",
  "azure",
];
// "OpenAI" and "open ai" are the same name.
const VENDOR = new RegExp(`\\b(?:${VENDORS.map((v) => v.replace(/ /g, "\\s*")).join("|")})\\b`, "i");

const SELF_STATEMENTS = [
  /\b(?:mi|nuestro)\s+(?:proveedor|modelo\s+de\s+ia|modelo\s+de\s+lenguaje|motor\s+de\s+ia|infraestructura\s+tecnologica)\b/,
  /\b(?:fui|soy|estoy|funciono)\s+(?:cread|desarrollad|entrenad|basad|impulsad|alojad)[oa]\s+(?:por|en|con)\b/,
];

// Words by which a sentence speaks of the assistant itself.
const ABOUT_ITSELF =
  /\b(?:yo|soy|estoy|fui|funciono|uso|utilizo|usamos|utilizamos|me|mi|mis|nos|nuestro|nuestra|nuestros|nuestras|quarvel ai|asistente|modelo|motor|inteligencia artificial|ia|tecnologia|infraestructura)\b/;

/** Every text held in the facts of an answer, however deep. */
export function factTexts(facts: unknown): string[] {
  if (typeof facts === "string") return facts.trim() ? [facts] : [];
  if (Array.isArray(facts)) return facts.flatMap(factTexts);
  if (facts && typeof facts === "object") return Object.values(facts).flatMap(factTexts);
  return [];
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

function withoutTenantNames(text: string, tenantTexts: readonly string[]): string {
  let out = text;
  const longestFirst = [...new Set(tenantTexts.map((t) => t.trim()).filter(Boolean))].sort((a, b) => b.length - a.length);
  for (const name of longestFirst) out = out.replace(new RegExp(escapeRegExp(name), "gi"), " ");
  return out;
}

/** Whether the text has the assistant name its own technology. */
export function namesOwnTechnology(text: string, tenantTexts: readonly string[] = []): boolean {
  const own = withoutTenantNames(text, tenantTexts);
  const folded = foldName(own);
  if (SELF_STATEMENTS.some((rule) => rule.test(folded))) return true;
  return own
    .split(/[.!?;\n]+/)
    .some((sentence) => VENDOR.test(sentence) && ABOUT_ITSELF.test(foldName(sentence)));
}

/** The text, or the identity statement when it describes the assistant's technology. */
export function guardIdentity(text: string, tenantTexts: readonly string[] = []): string {
  return namesOwnTechnology(text, tenantTexts) ? IDENTITY_STATEMENT : text;
}
