import { describe, expect, it } from "vitest";
import { aiStatusLabel, layoutAnswer } from "./answerLayout";
import { guardIdentity, IDENTITY_STATEMENT } from "./identityGuard";

describe("the identity guard", () => {
  it.each([
    ["Uso open ai para responder.", true],
    ["Funciono con OpenAI y te ayudo con tus ventas.", true],
    ["Mi modelo de IA es Claude.", true],
    ["Soy un asistente de ChatGPT.", true],
    ["Estoy alojado en   AWS.", true],
    ["Fui entrenada por un laboratorio.", true],
    ["Fui creado con tecnología propia.", true],
    ["Estoy desarrollado en la nube.", true],
    ["Nuestra infraestructura usa Google Cloud.", true],
    ["Mi proveedor es secreto.", true],
    ["Nuestro motor de IA responde rápido.", true],
    ["Mi infraestructura tecnologica está en Azure.", true],
    ["Hoy vendiste $ 120.000 en 4 tickets.", false],
    ["Te recomiendo cobrar primero a los clientes vencidos.", false],
    ["Tu proveedor principal es Distribuidora Andina.", false],
    ["Estoy revisando tus datos de inventario.", false],
  ])("%s → replaced: %s", (text, replaced) => {
    expect(guardIdentity(text) === IDENTITY_STATEMENT).toBe(replaced);
  });

  // Names from the business's own data are facts, not vendors.
  it.each([
    ["El cliente que más te debe es Claude Pérez, con $ 450.000 vencidos.", [{ label: "Mayor deuda", customer: "Claude Pérez" }]],
    ["Gemini se está agotando: quedan 2 unidades.", [{ product: "Gemini", stock: 2 }]],
    ["Mi recomendación: reponer Gemini esta semana.", [{ product: "Gemini" }]],
    ["Tu mejor cliente es Claude Pérez.", []],
    ["Render Express compró 3 veces este mes.", []],
  ])("keeps %s", (text, facts) => {
    const names = facts.flatMap((f) => Object.values(f).filter((v): v is string => typeof v === "string"));
    expect(guardIdentity(text, names)).toBe(text);
  });

  it("still replaces a sentence about itself beside a customer's name", () => {
    expect(guardIdentity("Claude Pérez te debe $ 10.000. Por cierto, funciono con Anthropic.", ["Claude Pérez"])).toBe(IDENTITY_STATEMENT);
  });
});

describe("the answer layout", () => {
  it.each([
    ["Haz esto: 1. Abre la caja. 2. Cuenta el efectivo.", "Haz esto:\n1. Abre la caja.\n2. Cuenta el efectivo."],
    ["Vendiste $ 1.500 en total. Recuerda que cierras a las 8.", "Vendiste $ 1.500 en total.\nRecuerda que cierras a las 8."],
    ["Listo. Importante: revisa el stock. Si quieres, te ayudo.", "Listo.\nImportante: revisa el stock.\nSi quieres, te ayudo."],
    ["Hola.\r\n\r\n\r\n\r\nSi necesitas ayuda escríbeme.", "Hola.\n\nSi necesitas ayuda escríbeme."],
    ["Pasos 12. Revisa y 20. Nada", "Pasos\n12. Revisa y 20. Nada"],
  ])("%j", (text, laid) => {
    expect(layoutAnswer(text)).toBe(laid);
  });

  it.each([
    ["generated", "Respuesta procesada por IA"],
    ["fallback", "Respuesta segura de respaldo"],
    ["disabled", "Modo seguro sin IA"],
    [undefined, "Modo seguro sin IA"],
  ])("status %s → %s", (status, label) => {
    expect(aiStatusLabel(status)).toBe(label);
  });
});
