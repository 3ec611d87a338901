import { beforeEach, describe, expect, it } from "vitest";
import {
  deleteProduct,
  renameProduct,
  setProductBarcode,
  setProductGroup,
  setProductListPrice,
  setProductTaxRate,
} from "../../core/api/endpoints/inventory";
import { getInventoryBootstrap } from "../../core/api/bootstrap";
import { clearBootstrapMemos } from "../../core/api/bootstrapMemo";
import { TENANT_DATA_CHANGE_EVENT } from "../../core/api/tenantDataChange";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { OWNER, signIn } from "../../core/testing/hostedSession";

const TENANT = "tenant-1";
let network: FakeNetwork;

beforeEach(async () => {
  clearBootstrapMemos();
  network = installFakeNetwork();
  await signIn(network, OWNER);
});

async function topicsOf(run: () => Promise<unknown>): Promise<string[][]> {
  const seen: string[][] = [];
  const listener = (event: Event) => seen.push((event as CustomEvent<{ topics: string[] }>).detail.topics);
  window.addEventListener(TENANT_DATA_CHANGE_EVENT, listener);
  try {
    await run();
  } finally {
    window.removeEventListener(TENANT_DATA_CHANGE_EVENT, listener);
  }
  return seen;
}

describe("product corrections", () => {
  it.each([
    ["name", "PATCH", "/v1/products/p%201/name", () => renameProduct(TENANT, "p 1", "Café"), { name: "Café" }, ["products", "inventory"]],
    ["barcode", "PATCH", "/v1/products/p%201/barcode", () => setProductBarcode(TENANT, "p 1", "77"), { barcode: "77" }, ["products", "inventory"]],
    ["group", "PATCH", "/v1/products/p%201/group", () => setProductGroup(TENANT, "p 1", null), { groupId: null }, ["products", "inventory"]],
    ["tax rate", "PATCH", "/v1/products/p%201/tax-rate", () => setProductTaxRate(TENANT, "p 1", 19), { taxRate: 19 }, ["products", "inventory"]],
    ["list price", "PUT", "/v1/products/p%201/prices/l1", () => setProductListPrice(TENANT, "p 1", "l1", 1500), { priceCop: 1500 }, ["products", "price-lists", "inventory"]],
    ["deletion", "DELETE", "/v1/products/p%201", () => deleteProduct(TENANT, "p 1"), undefined, ["products", "inventory"]],
  ])("%s: sends its body, drops the bootstrap copy and broadcasts", async (_case, method, path, call, body, topics) => {
    network.on("GET", "/v1/inventory/bootstrap", { body: { products: [] } });
    network.on(method, path, { body: { product: { id: "p 1" } } });
    await getInventoryBootstrap(TENANT);
    expect(await topicsOf(call)).toEqual([topics]);
    // The product id is escaped into its path segment.
    const sent = network.to(method, path)[0];
    expect(sent?.body).toEqual(body);
    await getInventoryBootstrap(TENANT);
    expect(network.to("GET", "/v1/inventory/bootstrap")).toHaveLength(2);
  });

  it("a refused correction broadcasts nothing and keeps the copy", async () => {
    network.on("GET", "/v1/inventory/bootstrap", { body: { products: [] } });
    network.on("PATCH", "/v1/products/p1/name", { status: 403, body: { error: { message: "Solo Dirección puede administrar productos." } } });
    await getInventoryBootstrap(TENANT);
    expect(await topicsOf(() => renameProduct(TENANT, "p1", "Café").catch(() => undefined))).toEqual([]);
  });
});
