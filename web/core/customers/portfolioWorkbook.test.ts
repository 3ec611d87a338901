import { describe, expect, it } from "vitest";
import { portfolioFrom } from "./portfolioModel";
import { agingBucket, buildPortfolioWorkbook, daysOverdue } from "./portfolioWorkbook";

describe("aging at the cut date", () => {
  it.each([
    ["2026-12-18", "2026-12-18", 0, "Al día"],
    ["2026-12-20", "2026-12-18", 0, "Al día"],
    ["2026-11-18", "2026-12-18", 30, "1–30 días"],
    ["2026-10-19", "2026-12-18", 60, "31–60 días"],
    ["2026-09-19", "2026-12-18", 90, "61–90 días"],
    ["2026-09-18", "2026-12-18", 91, "Más de 90 días"],
    ["", "2026-12-18", 0, "Al día"],
  ])("due %j, cut %j", (due, cut, days, bucket) => {
    expect(daysOverdue(due, cut)).toBe(days);
    expect(agingBucket(daysOverdue(due, cut))).toBe(bucket);
  });
});

describe("the portfolio workbook", () => {
  const portfolio = portfolioFrom(
    {
      receivables: [
        { id: "r1", customerId: "c1", customerName: "Ana", saleNumber: "REM-1", issuedAt: "2026-12-02T15:00:00Z", dueAt: "2026-12-10", principalCop: 100000, interestCop: 5000, totalDueCop: 105000, paidCop: 5000, balanceCop: 100000 },
        // Issued late on the 30th in Bogotá, which is already the 1st in UTC.
        { id: "r2", customerId: "c1", customerName: "Ana", saleNumber: "REM-2", issuedAt: "2026-12-01T03:00:00Z", dueAt: "2026-12-30", principalCop: 1, totalDueCop: 1, balanceCop: 1 },
      ],
      payments: [
        { id: "p1", receiptNumber: "RC-1", receivedAt: "2026-12-05T15:00:00Z", customerId: "c1", customerName: "Ana", amountCop: 5000, allocations: [{ saleNumber: "REM-1", amountCop: 5000 }], status: "active" },
        { id: "p2", receivedAt: "2026-12-06T15:00:00Z", customerId: "c1", customerName: "Ana", amountCop: 7000, allocations: [], status: "voided" },
      ],
    },
    "2026-12-18",
  );
  const sheets = buildPortfolioWorkbook(portfolio, "2026-12-01", "2026-12-18");

  it("has its four sheets and counts only the period, by Bogotá date", () => {
    expect(sheets.map((s) => s.name)).toEqual(["Resumen", "Cartera", "Abonos", "Comportamiento"]);
    expect(sheets[0]?.columns).toEqual([30, 22, 22]);
    const summary = Object.fromEntries((sheets[0]?.rows ?? []).filter((r) => r.length === 3).map((r) => [r[0], [r[1], r[2]]]));
    expect(summary["Facturas a crédito del periodo"]).toEqual([1, "Documentos emitidos"]);
    expect(summary["Total por cobrar originado"]).toEqual([105000, "Capital + intereses"]);
    expect(summary["Abonos recibidos en el periodo"]).toEqual([5000, "1 recibos vigentes"]);
    expect(summary["Facturas vencidas al corte"]).toEqual([1, "Corte 2026-12-18"]);
    expect(sheets[1]?.rows[1]?.slice(10)).toEqual([8, "1–30 días", "Vencida"]);
    expect(sheets[2]?.rows.map((r) => r[0])).toEqual(["Recibo", "RC-1", "p2"]);
    expect(sheets[2]?.rows[2]?.[10]).toBe("ANULADO");
  });
});
