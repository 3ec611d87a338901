// The help strip the shell shows on some tasks, with the prompt it opens the
// assistant with.
import { OPEN_EVENT } from "./events";

export const NUDGE_TITLE = "Ayuda contextual de Quarvel AI";
export const NUDGE_TEXT = "Quarvel AI entiende esta pantalla y puede ayudarte con información de tu negocio.";

export interface Nudge {
  button: string;
  prompt: string;
}

export const NUDGES: Readonly<Record<string, Nudge>> = {
  cartera: { button: "Priorizar cobros vencidos", prompt: "Analiza mi cartera y dime qué cobros debería priorizar y por qué." },
  clientes: { button: "Entender mis clientes", prompt: "Analiza mis clientes y dame hallazgos útiles para atenderlos mejor." },
  "cuadre-caja": { button: "Diagnosticar este cuadre", prompt: "Mi caja no cuadra. Analiza los valores que tengo visibles y dime qué revisar." },
  facturacion: { button: "Ayuda con esta venta", prompt: "Ayúdame con la facturación en la pantalla actual." },
  inventario: { button: "Analizar inventario", prompt: "Analiza mi inventario actual y dime qué requiere atención primero." },
  "reporte-ventas": { button: "Encontrar oportunidades", prompt: "Analiza mis ventas y dame recomendaciones concretas basadas en mis datos." },
};

export function nudgeFor(taskId: string | null | undefined): Nudge | null {
  return (taskId && NUDGES[taskId]) || null;
}

export function openAssistantWith(prompt: string): void {
  window.dispatchEvent(new CustomEvent(OPEN_EVENT, { detail: { prompt } }));
}
