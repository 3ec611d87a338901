import { describe, expect, it } from "vitest";
import { contextFor, isFollowUp, normalizeQuestion } from "./followUp";

describe("a question that continues the previous one", () => {
  it.each([
    ["y ayer?", true],
    ["¿Y ayer?", true],
    ["Sin contar la cartera vencida", true],
    ["¡A parte de eso, qué más?", true],
    ["excluyendo los de la sede norte", true],
    ["Excluye a los que ya pagaron", true],
    ["¿Cuál de ellos compró más?", true],
    ["pero el mes pasado", true],
    ["entonces cuánto me queda", true],
    ["Esa no fue mi pregunta", true],
    ["Repite lo anterior más corto", true],
    ["¿Cuánto le debo a ese?", true],
    // A question that names a business area stands on its own…
    ["y las ventas de ayer?", false],
    ["pero del inventario", false],
    ["y mis clientes?", false],
    ["y los proveedores vencidos?", false],
    ["entonces la factura", false],
    // …unless it excludes something from the previous answer.
    ["Sin contar las ventas a crédito", true],
    ["¿cuánto vendí hoy?", false],
    ["Dame el reporte de ventas de marzo", false],
    ["¿Cómo creo un producto?", false],
    [`y ${"muy ".repeat(45)}largo`, false],
  ])("%s → %s", (question, expected) => {
    expect(isFollowUp(question)).toBe(expected);
  });

  it("keeps the earlier question for a follow-up and replaces it otherwise", () => {
    expect(contextFor("y ayer?", "¿cuánto vendí hoy?")).toEqual({ send: "¿cuánto vendí hoy?", keep: "¿cuánto vendí hoy?" });
    expect(contextFor("¿quién me debe más?", "¿cuánto vendí hoy?")).toEqual({ send: "¿cuánto vendí hoy?", keep: "¿quién me debe más?" });
    expect(contextFor("¿cuánto vendí hoy?", null)).toEqual({ send: null, keep: "¿cuánto vendí hoy?" });
  });

  it("treats questions that differ only in spaces and case as one", () => {
    expect(normalizeQuestion("  ¿Cuánto   VENDÍ hoy? ")).toBe(normalizeQuestion("¿cuánto vendí hoy?"));
  });
});
