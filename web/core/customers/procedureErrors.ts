// The texts shown for the code words of the hosted procedures.
import { HostedProcedureError } from "../api/endpoints/portfolio";

export const PAYMENT_ERRORS: Record<string, string> = {
  PORTFOLIO_AMOUNT_EXCEEDS_BALANCE: "El abono supera el saldo pendiente de esta factura. Actualiza la cartera y revisa el valor.",
  PORTFOLIO_INVALID_RECEIVABLE: "La factura ya está pagada o no pertenece a este cliente. Actualiza la cartera.",
  PORTFOLIO_CASH_REGISTER_CLOSED: "Abre la caja antes de registrar el abono.",
  PORTFOLIO_INVALID_PAYMENT_METHOD: "Elige un medio de pago activo distinto de Crédito propio.",
  PORTFOLIO_REQUEST_ALREADY_USED: "Este abono ya fue registrado. Cierra el cobro y revisa el recibo antes de iniciar otro.",
};
export const PAYMENT_FALLBACK = "No pudimos registrar el abono. Revisa la conexión e intenta de nuevo.";

export const VOID_ERRORS: Record<string, string> = {
  PORTFOLIO_VOID_FORBIDDEN: "Dirección no ha autorizado anular abonos para este usuario.",
  PORTFOLIO_VOID_NOT_FOUND: "No encontramos este abono en tu negocio.",
  PORTFOLIO_VOID_ALREADY_VOIDED: "El abono ya está anulado. Actualiza la cartera; no lo registres nuevamente.",
  PORTFOLIO_VOID_CURRENT_SESSION_REQUIRED:
    "Selecciona un turno abierto de hoy en la sucursal del abono. Los cierres anteriores no se modifican.",
  PORTFOLIO_VOID_SESSION_FORBIDDEN: "Este turno corresponde a otro operador. Selecciona tu turno o consulta Dirección.",
  PORTFOLIO_VOID_INVALID_REFUND_METHOD:
    "Selecciona un medio activo de devolución de dinero; no Crédito propio, Anticipo ni Nota crédito.",
  PORTFOLIO_VOID_RETRY_CONFLICT: "La solicitud ya fue utilizada con otros datos. Actualiza el historial antes de continuar.",
  PORTFOLIO_VOID_RECONCILIATION_REQUIRED:
    "Este abono tiene ajustes relacionados o saldos que necesitan conciliación. No se modificó nada; Dirección debe revisar la factura y su historial.",
  PORTFOLIO_VOID_STALE: "El abono cambió. Actualiza el historial antes de anularlo.",
  PORTFOLIO_VOID_INVALID: "Revisa el motivo (mínimo 8 caracteres), el turno y la devolución seleccionada.",
};
export const VOID_FALLBACK =
  "No se confirmó la anulación. Revisa tu conexión y reintenta con los mismos datos; no registres otro movimiento.";

export const ADVANCE_ERRORS: Record<string, string> = {
  ADVANCE_OPEN_CASH_REQUIRED: "Abre la caja de esta sucursal antes de recibir o devolver efectivo.",
  ADVANCE_BALANCE_EXCEEDED: "El valor supera el saldo disponible del cliente.",
  ADVANCE_IDENTIFIED_CUSTOMER_REQUIRED: "Selecciona un cliente identificado; Consumidor final no puede tener anticipos.",
  ADVANCE_REFUND_OWNER_REQUIRED: "Solo Dirección puede autorizar la devolución de un anticipo.",
  ADVANCE_REAL_PAYMENT_METHOD_REQUIRED: "Selecciona el medio real con el que se recibió o devolvió el dinero.",
  ADVANCE_REFERENCE_REQUIRED: "Escribe la referencia del pago o devolución por este medio.",
  ADVANCE_REQUEST_ALREADY_USED: "Esta solicitud ya fue utilizada con otros datos. Revisa el historial.",
};
export const ADVANCE_FALLBACK = "No pudimos guardar el anticipo. Comprueba los datos y reintenta.";

// The code word is the error's code or appears in its message.
export function codeWordOf(failure: unknown, known: Record<string, string>): string | undefined {
  const code = failure instanceof HostedProcedureError ? failure.code : "";
  if (code && code in known) return code;
  const message = failure instanceof Error ? failure.message : "";
  return Object.keys(known).find((word) => message.includes(word));
}

export function procedureText(failure: unknown, known: Record<string, string>, fallback: string, useMessage = true): string {
  const word = codeWordOf(failure, known);
  if (word) return known[word] as string;
  if (useMessage && failure instanceof Error && failure.message.trim()) return failure.message;
  return fallback;
}
