// The first words of the assistant for a business.
import { welcomeKey } from "./placement";

export const SUGGESTIONS = ["¿Cómo está mi inventario?", "¿Cuánta cartera vencida tengo?", "¿Cómo van mis ventas?"];

export function firstWelcome(tenantName: string): string {
  return `¡Bienvenido a Quarvel POS, ${tenantName}! Soy Quarvel AI. Estoy aquí para ayudarte a usar el sistema y entender tu negocio. Puedes preguntarme sobre inventario, clientes, ventas, cartera, vencimientos y alertas, según tus permisos. Si algo no funciona, también te ayudo a reportarlo. Puedes escribirme o enviarme una nota de voz.`;
}

export function returningGreeting(tenantName: string): string {
  return `Hola, soy Quarvel AI. Puedo ayudarte con el POS y, según tus permisos, revisar inventario, clientes, ventas y cartera de ${tenantName}.`;
}

/** The opening of the chat for a business: the welcome the first time (stored), the greeting after. */
export function openingFor(tenantId: string, tenantName: string, storage: Storage = window.localStorage): { text: string; openAtOnce: boolean } {
  let seen = false;
  try {
    seen = storage.getItem(welcomeKey(tenantId)) === "true";
    if (!seen) storage.setItem(welcomeKey(tenantId), "true");
  } catch {
    seen = false;
  }
  return seen ? { text: returningGreeting(tenantName), openAtOnce: false } : { text: firstWelcome(tenantName), openAtOnce: true };
}
