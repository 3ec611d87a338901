import { beforeEach, describe, expect, it } from "vitest";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn } from "../testing/hostedSession";
import { reportSheets } from "./reportLoaders";
import type { ReportKind } from "./reportRequest";

const TENANT = "7a1e2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";
let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER, "owner-token");
});

// Each report reads its own data and writes the sheets its screen writes.
describe("the data and sheets of each report", () => {
  const PERIOD = ["2026-03-01", "2026-03-18"];
  const NONE = [null, null];
  it.each<[ReportKind, string, unknown, string[], (string | null)[]]>([
    ["sales", "/v1/reports/sales", { sales: [], returns: [], summary: {} }, ["Resumen", "Remisiones", "Facturas electrónicas", "Devoluciones", "Productos vendidos"], PERIOD],
    ["portfolio", "/v1/portfolio", { receivables: [], payments: [] }, ["Resumen"], NONE],
    ["purchases", "/v1/purchases", { purchases: [] }, ["Compras"], PERIOD],
    ["supplier-payables", "/v1/supplier-payables", { payables: [], summary: {} }, ["Cuentas por pagar"], NONE],
    ["supplier-payments", "/v1/supplier-payments", { payments: [], summary: {} }, ["Pagos a proveedores"], PERIOD],
    ["supplier-returns", "/v1/supplier-returns", { returns: [] }, ["Devoluciones"], NONE],
    ["supplier-performance", "/v1/supplier-performance", { suppliers: [] }, ["Desempeño proveedores"], NONE],
    ["inventory-entries", "/v1/inventory/movements", { movements: [] }, ["Resumen", "Detalle"], PERIOD],
  ])("%s reads %s", async (kind, path, body, firstSheets, period) => {
    network.on("GET", path, { body });
    const sheets = await reportSheets(kind, TENANT, "2026-03-01", "2026-03-18", { isDirection: true });
    expect(sheets.map((s) => s.name).slice(0, firstSheets.length)).toEqual(firstSheets);
    const [read] = network.to("GET", path);
    expect([read?.url.searchParams.get("from"), read?.url.searchParams.get("to")]).toEqual(period);
  });

  it("reads exits of the period, falling back to the latest hundred", async () => {
    network.on("GET", "/v1/inventory/movements", (r) =>
      r.url.searchParams.get("limit") === "5000"
        ? { status: 500 }
        : { body: { movements: [{ id: "m1", number: "SAL-1", kind: "exit", effectiveDate: "2026-03-05", lines: [] }, { id: "m2", number: "SAL-0", kind: "exit", effectiveDate: "2026-02-20", lines: [] }] } },
    );
    const [summary] = await reportSheets("inventory-exits", TENANT, "2026-03-01", "2026-03-18", { isDirection: false });
    expect(summary?.rows).toContainEqual(["Movimientos", 1]);
    expect(network.to("GET", "/v1/inventory/movements").map((r) => [r.url.searchParams.get("limit"), r.url.searchParams.get("kind")])).toEqual([
      ["5000", "exit"],
      ["100", "exit"],
    ]);
  });
});
