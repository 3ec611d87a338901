// Puts an answer's numbered steps and closing notes on lines of their own.
const NUMBERED_ITEM = /([^\s\n])[ \t]+((?:1[0-9]|[1-9])\.[ \t]+\p{Lu})/gu;
const CLOSING_NOTE = /([^\s\n])[ \t]+(Recuerda que|Recuerda|Importante:|Si necesitas ayuda|Si quieres,)/g;

export function layoutAnswer(text: string): string {
  return text
    .replace(/\r\n?/g, "\n")
    .replace(NUMBERED_ITEM, "$1\n$2")
    .replace(CLOSING_NOTE, "$1\n$2")
    .replace(/\n{3,}/g, "\n\n")
    .trim();
}

export type AiStatus = "generated" | "fallback" | string;

export function aiStatusLabel(status: AiStatus | undefined): string {
  if (status === "generated") return "Respuesta procesada por IA";
  if (status === "fallback") return "Respuesta segura de respaldo";
  return "Modo seguro sin IA";
}
