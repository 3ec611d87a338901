import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn, signOut } from "../testing/hostedSession";
import { createSale, type SaleInput } from "./endpoints/sales";
import { acquireFinancialIntent, financialIntentFor, financialIntentKey } from "./financialIntent";

const TENANT = "tenant-1";
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

function sale(overrides: Partial<SaleInput> = {}): SaleInput {
  return {
    requestId: "11111111-1111-4111-8111-111111111111",
    branchId: "b1",
    customerId: "c1",
    documentType: "remittance",
    invoiceDiscountPercent: 0,
    lines: [{ discountPercent: 0, productId: "p1", quantity: 2, unitPriceCop: 4500 }],
    locationId: "l1",
    paymentMethodId: "cash",
    priceListId: "pl1",
    receivedCop: 10000,
    sellerId: "s1",
    ...overrides,
  };
}

describe("financial intent key", () => {
  it("is the scope and the SHA-256 of the body without its request ids", async () => {
    // SHA-256 of {"a":1} in lower-case hex.
    const key = await financialIntentKey("t:u:sale", { requestId: "x", a: 1, advanceRequestId: "y" });
    expect(key).toBe("quarvel:financial-intent:t:u:sale:015abd7f5cc57a2dd94b7590f04ad8084273905ee33ec5cebeae62276a97f862");
  });

  it("is the same for two bodies that differ only in requestId and different when the content differs", async () => {
    const first = await financialIntentKey("s", { requestId: "a", total: 5 });
    expect(await financialIntentKey("s", { requestId: "b", total: 5 })).toBe(first);
    expect(await financialIntentKey("s", { requestId: "a", total: 6 })).not.toBe(first);
  });
});

describe("acquireFinancialIntent", () => {
  it.each([
    ["the preferred id when nothing is stored", "22222222-2222-4222-8222-222222222222", "22222222-2222-4222-8222-222222222222"],
    ["a new random UUID without a preferred id", undefined, UUID],
  ])("takes %s", async (_case, preferred, expected) => {
    const intent = await acquireFinancialIntent("s", { total: 1 }, preferred);
    if (typeof expected === "string") expect(intent.id).toBe(expected);
    else expect(intent.id).toMatch(expected);
  });

  it("keeps the stored id over a new preferred one until acknowledged", async () => {
    const first = await acquireFinancialIntent("s", { total: 1 }, "33333333-3333-4333-8333-333333333333");
    const second = await acquireFinancialIntent("s", { total: 1 }, "44444444-4444-4444-8444-444444444444");
    expect(second.id).toBe(first.id);
    second.acknowledge();
    const third = await acquireFinancialIntent("s", { total: 1 }, "44444444-4444-4444-8444-444444444444");
    expect(third.id).toBe("44444444-4444-4444-8444-444444444444");
  });

  it("acknowledge leaves a key that another request has taken over", async () => {
    const first = await acquireFinancialIntent("s", { total: 1 }, "a");
    first.acknowledge();
    await acquireFinancialIntent("s", { total: 1 }, "b");
    first.acknowledge();
    expect(Object.values({ ...localStorage })).toContain("b");
  });

  it("two overlapping acquisitions of the same content get the same id", async () => {
    const [one, two] = await Promise.all([
      acquireFinancialIntent("s", { total: 9 }),
      acquireFinancialIntent("s", { total: 9 }),
    ]);
    expect(one.id).toBe(two.id);
  });

  it("chooses the id under an exclusive lock named after the key when the browser has named locks", async () => {
    const requested: Array<[string, unknown]> = [];
    const locks = {
      request: vi.fn(async (name: string, options: unknown, work: () => Promise<unknown>) => {
        requested.push([name, options]);
        return work();
      }),
    };
    Object.defineProperty(navigator, "locks", { configurable: true, value: locks });
    try {
      const intent = await acquireFinancialIntent("t:u:sale", { a: 1 }, "88888888-8888-4888-8888-888888888888");
      expect(intent.id).toBe("88888888-8888-4888-8888-888888888888");
      expect(requested).toEqual([[await financialIntentKey("t:u:sale", { a: 1 }), { mode: "exclusive" }]]);
    } finally {
      delete (navigator as { locks?: unknown }).locks;
    }
  });

  it("financialIntentFor without a session asks to sign in", async () => {
    installFakeNetwork();
    await signOut();
    await expect(financialIntentFor("sale", TENANT, { total: 1 })).rejects.toThrow("Inicia sesión antes de continuar.");
  });
});

describe("a sale posted with an intent", () => {
  let network: FakeNetwork;
  let answers: Array<{ status: number; body: unknown }>;

  beforeEach(async () => {
    network = installFakeNetwork();
    await signIn(network, OWNER);
    answers = [];
    network.on("POST", "/v1/sales", () => answers.shift() ?? { status: 201, body: { sale: { id: "s1", number: "R-1" } } });
  });

  const sentRequestIds = () => network.to("POST", "/v1/sales").map((r) => (r.body as SaleInput).requestId);

  it("repeats its requestId after a failure, and the next identical sale after a success gets a fresh one", async () => {
    answers.push({ status: 503, body: {} });
    await expect(createSale(TENANT, sale())).rejects.toMatchObject({ status: 503 });
    await createSale(TENANT, sale({ requestId: "55555555-5555-4555-8555-555555555555" }));
    await createSale(TENANT, sale({ requestId: "66666666-6666-4666-8666-666666666666" }));
    expect(sentRequestIds()).toEqual([
      "11111111-1111-4111-8111-111111111111",
      "11111111-1111-4111-8111-111111111111",
      "66666666-6666-4666-8666-666666666666",
    ]);
    expect(Object.keys({ ...localStorage }).filter((k) => k.startsWith("quarvel:financial-intent:"))).toEqual([]);
  });

  it("sends the intent id as advanceRequestId too when an advance is used", async () => {
    const { requestId: _dropped, ...withoutRequestId } = sale();
    await createSale(TENANT, { ...withoutRequestId, advanceRequestId: "77777777-7777-4777-8777-777777777777" });
    expect(network.to("POST", "/v1/sales")[0]?.body).toMatchObject({
      requestId: "77777777-7777-4777-8777-777777777777",
      advanceRequestId: "77777777-7777-4777-8777-777777777777",
    });
  });

  it("keys the intent by tenant, user and kind", async () => {
    answers.push({ status: 500, body: {} });
    await createSale(TENANT, sale()).catch(() => undefined);
    const [key] = Object.keys({ ...localStorage }).filter((k) => k.startsWith("quarvel:financial-intent:"));
    expect(key).toMatch(new RegExp(`^quarvel:financial-intent:${TENANT}:${OWNER.id}:sale:[0-9a-f]{64}$`));
  });
});
