import { beforeEach, describe, expect, it } from "vitest";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { OWNER, signIn } from "../../core/testing/hostedSession";
import { readInventoryMovements, readReportMovements } from "./movementReads";

const TENANT = "tenant-1";
let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER);
});

const doc = (id: string, effectiveDate: string) => ({ id, number: id, kind: "entry", effectiveDate, lines: [] });

describe("movement reads", () => {
  it("the plain read sends only what is asked", async () => {
    network.on("GET", "/v1/inventory/movements", { body: { movements: [doc("ENT-0001", "2026-12-01")] } });
    await readInventoryMovements(TENANT, { limit: 30 });
    await readInventoryMovements(TENANT, { limit: 50, kind: "exit", from: "2026-12-01" });
    expect(network.to("GET", "/v1/inventory/movements").map((r) => r.url.search)).toEqual(["?limit=30", "?limit=50&kind=exit&from=2026-12-01"]);
  });

  it("the report read asks for the range and, when that fails, filters the latest hundred itself", async () => {
    network.on("GET", "/v1/inventory/movements", (request) =>
      request.url.searchParams.get("limit") === "5000"
        ? { status: 500, body: { error: { message: "Demasiados movimientos." } } }
        : { body: { movements: [doc("in-to", "2026-12-18"), doc("in-from", "2026-12-01"), doc("before", "2026-11-30"), doc("after", "2026-12-19")] } },
    );
    const found = await readReportMovements(TENANT, { from: "2026-12-01", to: "2026-12-18" });
    expect(found.map((m) => m.id)).toEqual(["in-to", "in-from"]);
    expect(network.to("GET", "/v1/inventory/movements").map((r) => r.url.search)).toEqual([
      "?limit=5000&from=2026-12-01&to=2026-12-18",
      "?limit=100",
    ]);
  });
});
