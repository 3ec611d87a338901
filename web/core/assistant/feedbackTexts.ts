// Texts of rating an answer and reporting a problem.
export const FEEDBACK_TEXTS = {
  question: "¿Te ayudó?",
  helpful: "Sí, me ayudó",
  notHelpful: "No me ayudó",
  thanks: "Gracias. Tu calificación quedó registrada.",
  formTitle: "Cuéntanos brevemente qué ocurrió",
  placeholder: "Ejemplo: intenté guardar una compra y el inventario no cambió.",
  formNote: "Lo enviaremos para revisión y corrección.",
  tenantScope: "Solo en mi negocio",
  generalScope: "Puede afectar a todos",
  saved: "Listo. Tu comentario quedó registrado.",
} as const;

export function incidentSaved(incidentId: string | null): string {
  return incidentId ? `Listo. Registré el problema para revisión y corrección. Código: ${incidentId.slice(0, 8)}.` : FEEDBACK_TEXTS.saved;
}
