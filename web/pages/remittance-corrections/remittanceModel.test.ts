import { describe, expect, it } from "vitest";
import { CREDIT_NOTE, cancellationsFrom, refundPlan, refundRowsValid, refundableMethods } from "./remittanceModel";
import { METHODS } from "./remittanceFixtures";

const row = (method: string, amount: string) => ({ method, amount, reference: "" });

describe("refund rows", () => {
  it("offers only methods that hand money back", () => {
    expect(refundableMethods(METHODS).map((m) => m.id)).toEqual(["cash", "transfer"]);
  });

  it.each([
    ["the whole amount by cash", [row("cash", "9000")], 9000, true],
    ["split with the internal credit note", [row("cash", "4000"), row(CREDIT_NOTE, "5000")], 9000, true],
    ["short of the amount", [row("cash", "8000")], 9000, false],
    ["a method not chosen", [row("", "9000")], 9000, false],
    ["the own credit", [row("own", "9000")], 9000, false],
    ["decimals", [row("cash", "8999.5"), row("transfer", "0.5")], 9000, false],
    ["a zero row", [row("cash", "9000"), row("transfer", "0")], 9000, false],
    ["nothing refundable, no rows", [], 0, true],
  ])("%s", (_name, rows, refundable, valid) => {
    expect(refundRowsValid(rows, refundable, METHODS, true)).toBe(valid);
  });

  it("builds the plan with trimmed references, empty when nothing is refundable", () => {
    expect(refundPlan([{ method: CREDIT_NOTE, amount: "5000", reference: " NC " }], 5000)).toEqual([{ kind: "credit_note", amountCop: 5000, reference: "NC" }]);
    expect(refundPlan([row("cash", "1")], 0)).toEqual([]);
  });

  it("reads cancellation records keyed as on the wire", () => {
    const [record] = cancellationsFrom({ cancellations: [{ sale_id: "s1", internal_note: "Error", created_at: "x", created_by: "dueno", refund_methods: [{ method: "Efectivo", amountCop: 10, reference: "" }] }] });
    expect(record).toEqual({ saleId: "s1", internalNote: "Error", createdAt: "x", createdBy: "dueno", refundMethods: [{ method: "Efectivo", amountCop: 10, reference: "" }] });
  });
});
