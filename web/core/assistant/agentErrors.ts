// Spanish texts for what goes wrong with the voice agent or its connection.
export const AGENT_TEXTS = {
  quota:
    "La conversación con IA está pausada porque se agotó la capacidad del servicio. No es un problema de tu negocio. Puedes seguir consultando los datos y guías verificados del POS; vuelve a intentar la conversación cuando Quarvel restablezca el servicio.",
  rateLimit: "Hay demasiadas consultas en este momento. Espera unos segundos y vuelve a enviar tu pregunta; tus datos no se han cambiado.",
  auth: "No pude abrir la conexión segura del asistente. Tu información no se ha cambiado; Quarvel debe revisar la conexión.",
  connection: "La conexión del asistente se interrumpió. Vuelve a enviar tu pregunta; tus datos no se han cambiado.",
  other: "Quarvel AI no pudo responder en este momento. Intenta nuevamente.",
  openFailed: "No pude abrir la conversación del asistente. Intenta nuevamente.",
  tenantChanged: "El tenant cambió durante la conexión. Intenta de nuevo.",
  interrupted: "La conexión se interrumpió antes de recibir la respuesta. Puedes enviarme la pregunta nuevamente.",
  noAnswer: "No pude responder en este momento. Intenta nuevamente.",
} as const;

const RULES: [RegExp, string][] = [
  [/quota|credit|cr[eé]dito|cuota|insufficient[_ ]?funds|limit[_ ]?exceeded|exhaust/i, AGENT_TEXTS.quota],
  [/rate[_ ]?limit|too many|\b429\b/i, AGENT_TEXTS.rateLimit],
  [/auth|unauthori[sz]ed|forbidden|signed url|\b40[13]\b/i, AGENT_TEXTS.auth],
  [/time[_ ]?out|timed out|network|socket|connection|disconnect|1006/i, AGENT_TEXTS.connection],
];

export function agentErrorText(detail: unknown): string {
  const text = detail instanceof Error ? `${detail.name} ${detail.message}` : typeof detail === "string" ? detail : JSON.stringify(detail ?? "");
  return RULES.find(([rule]) => rule.test(text))?.[1] ?? AGENT_TEXTS.other;
}

/** A failure of the voice agent, carrying the text the user reads. */
export class AgentError extends Error {
  override readonly name = "AgentError";
}
