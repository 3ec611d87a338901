import { describe, expect, it } from "vitest";
import { allocateOldestFirst, portfolioFrom, receivableStatus, type Receivable } from "./portfolioModel";

const TODAY = "2026-12-18";

describe("receivable status on today's Bogotá date", () => {
  it.each([
    ["due tomorrow", 1000, "2026-12-19", "due_soon"],
    ["due in 7 days", 1000, "2026-12-25", "due_soon"],
    ["due in 8 days", 1000, "2026-12-26", "current"],
    ["due today", 1000, "2026-12-18", "due_soon"],
    ["due yesterday", 1000, "2026-12-17", "overdue"],
    ["paid, whatever its date", 0, "2020-01-01", "paid"],
    ["overpaid", -5, "2020-01-01", "paid"],
    ["without a real due date", 1000, "2026-02-30", "current"],
    ["with an empty due date", 1000, "", "current"],
  ])("%s", (_case, balance, dueAt, status) => {
    expect(receivableStatus(balance, dueAt, TODAY)).toBe(status);
  });

  it("recomputes the overdue and due-soon figures of the summary from those statuses", () => {
    const doc = {
      receivables: [
        { id: "a", customerId: "c1", balanceCop: 100, dueAt: "2026-12-01", status: "current" },
        { id: "b", customerId: "c1", balanceCop: 50, dueAt: "2026-12-02", status: "current" },
        { id: "c", customerId: "c2", balanceCop: 70, dueAt: "2026-12-20", status: "overdue" },
        { id: "d", customerId: "c3", balanceCop: 0, dueAt: "2026-12-01", status: "overdue" },
      ],
      summary: { overdueCop: 999, dueSoonCop: 999, overdueCustomerCount: 9, totalBalanceCop: 220 },
    };
    const { summary, receivables } = portfolioFrom(doc, TODAY);
    expect(receivables.map((r) => r.status)).toEqual(["overdue", "overdue", "due_soon", "paid"]);
    expect(summary).toMatchObject({ overdueCop: 150, overdueCustomerCount: 1, dueSoonCop: 70, totalBalanceCop: 220 });
  });
});

function invoice(id: string, issuedAt: string, balanceCop: number): Receivable {
  return {
    id,
    customerId: "c1",
    customerName: "Ana",
    customerDocumentNumber: "1",
    saleId: `s-${id}`,
    saleNumber: `REM-${id}`,
    issuedAt,
    dueAt: "2026-12-30",
    installmentCount: 1,
    principalCop: balanceCop,
    interestCop: 0,
    totalDueCop: balanceCop,
    paidCop: 0,
    balanceCop,
    status: "current",
  };
}

describe("a payment spread oldest first", () => {
  const three = [
    invoice("3", "2026-12-03T10:00:00Z", 100000),
    invoice("1", "2026-12-01T10:00:00Z", 100000),
    invoice("2", "2026-12-02T10:00:00Z", 100000),
  ];

  it("150 000 over three invoices of 100 000 applies 100 000 and 50 000", () => {
    const plan = allocateOldestFirst(150000, three);
    expect(plan.map((p) => [p.receivable.id, p.amountCop])).toEqual([
      ["1", 100000],
      ["2", 50000],
    ]);
  });

  it("ties on issue time go by id, and a paid invoice takes nothing", () => {
    const plan = allocateOldestFirst(60, [invoice("b", "2026-12-01T10:00:00Z", 50), invoice("a", "2026-12-01T10:00:00Z", 0), invoice("c", "2026-12-01T10:00:00Z", 50)]);
    expect(plan.map((p) => [p.receivable.id, p.amountCop])).toEqual([
      ["b", 50],
      ["c", 10],
    ]);
  });
});
