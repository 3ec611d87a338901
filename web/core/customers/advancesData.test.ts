import { beforeEach, describe, expect, it } from "vitest";
import { OWNER, signIn } from "../testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { getCustomerAdvanceBalance, loadAdvanceLedger } from "./advancesData";
import { TENANT } from "./pageFixtures";

let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER);
});

describe("reading the advance ledger", () => {
  it("reads 200 rows at a time in creation order until a short page, for the tenant and customer", async () => {
    const rows = Array.from({ length: 201 }, (_, i) => ({ id: `m${String(i).padStart(3, "0")}`, kind: "received", amount_cop: 1000, created_at: "2026-12-01T10:00:00Z", customer_id: "c1" }));
    network.on("GET", "/rest/v1/customer_advance_ledger", (request) => {
      const offset = Number(request.url.searchParams.get("offset") ?? 0);
      const limit = Number(request.url.searchParams.get("limit") ?? 1000);
      return { body: rows.slice(offset, offset + limit) };
    });
    const movements = await loadAdvanceLedger(TENANT, "c1");
    expect(movements).toHaveLength(201);
    expect(movements[200]).toMatchObject({ id: "m200", amountCop: 1000, kind: "received" });
    const sent = network.to("GET", "/rest/v1/customer_advance_ledger");
    expect(sent).toHaveLength(2);
    expect(sent[0]?.url.searchParams.get("tenant_id")).toBe(`eq.${TENANT}`);
    expect(sent[0]?.url.searchParams.get("customer_id")).toBe("eq.c1");
    expect(sent[0]?.url.searchParams.get("order")).toBe("created_at.asc,id.asc");
  });

  it("a customer without movements has a zero balance", async () => {
    network.on("GET", "/rest/v1/customer_advance_accounts", { body: [] });
    await expect(getCustomerAdvanceBalance(TENANT, "c2")).resolves.toEqual({ receivedCop: 0, appliedCop: 0, refundedCop: 0, balanceCop: 0 });
  });
});
