import { describe, expect, it } from "vitest";
import { allocateAdvanceLedger, applicationLabel, advanceMovementFrom, type AdvanceMovement } from "./advanceLedger";

let seq = 0;
function move(kind: AdvanceMovement["kind"], amountCop: number, createdAt: string, fields: Partial<AdvanceMovement> = {}): AdvanceMovement {
  return {
    ...advanceMovementFrom({ id: `m${++seq}`, kind, amount_cop: amountCop, created_at: createdAt, customer_id: "c1" }),
    ...fields,
  };
}

describe("advance ledger allocation", () => {
  it("a use of 70 000 takes 50 000 from the older receipt and 20 000 from the next", () => {
    const older = move("received", 50000, "2026-12-01T10:00:00Z");
    const newer = move("received", 50000, "2026-12-02T10:00:00Z");
    const use = move("applied", 70000, "2026-12-03T10:00:00Z", { saleNumber: "REM-9" });
    const receipts = allocateAdvanceLedger([use, newer, older]);
    expect(receipts.map((r) => [r.movement.id, r.usedCop, r.availableCop])).toEqual([
      [older.id, 50000, 0],
      [newer.id, 20000, 30000],
    ]);
    expect(receipts[1]?.applications[0]).toMatchObject({ movement: use, amountCop: 20000 });
    expect(applicationLabel(receipts[0]!.applications[0]!)).toBe("Aplicado a factura");
  });

  it("a reversed use is traced to its receipt without reducing what is available", () => {
    const receipt = move("received", 50000, "2026-12-01T10:00:00Z");
    const reversed = move("applied", 30000, "2026-12-02T10:00:00Z", { reversedAt: "2026-12-03T10:00:00Z" });
    const refund = move("refunded", 50000, "2026-12-04T10:00:00Z");
    const [only] = allocateAdvanceLedger([receipt, reversed, refund]);
    expect(only).toMatchObject({ availableCop: 0, usedCop: 0, refundedCop: 50000 });
    expect(only?.applications.map(applicationLabel)).toEqual(["Aplicación revertida · factura ANULADA", "Devuelto"]);
  });

  it("uses never come from another customer's receipts; what is left over is an inconsistency", () => {
    const theirs = move("received", 50000, "2026-12-01T10:00:00Z", { customerId: "c2" });
    const use = move("applied", 10000, "2026-12-02T10:00:00Z");
    expect(() => allocateAdvanceLedger([theirs, use])).toThrow("El historial de anticipos no está conciliado. Consulta Dirección.");
  });
});
