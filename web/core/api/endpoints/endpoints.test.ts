import { beforeEach, describe, expect, it } from "vitest";
import { installFakeNetwork, type FakeNetwork } from "../../testing/fakeNetwork";
import { OWNER, signIn, signOut } from "../../testing/hostedSession";
import { getCommercialBootstrap } from "../bootstrap";
import { clearBootstrapMemos } from "../bootstrapMemo";
import { ApiNetworkError } from "../errors";
import { TENANT_DATA_CHANGE_EVENT } from "../tenantDataChange";
import { createPriceList, createProduct, createProductGroup } from "./catalog";
import { createCustomer, searchCustomers } from "./portfolio";
import { checkServiceHealth, usernameLogin } from "./publicService";
import { createSalesReturn, listSales } from "./sales";
import { createSupplierPayment } from "./supplierPayments";

const TENANT = "tenant-1";
let network: FakeNetwork;

beforeEach(async () => {
  clearBootstrapMemos();
  network = installFakeNetwork();
  await signIn(network, OWNER, "owner-token");
});

async function broadcastsOf(run: () => Promise<unknown>): Promise<string[][]> {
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

describe("writes of the catalogue broadcast their topics after success", () => {
  it.each([
    ["a price list", "/v1/price-lists", () => createPriceList(TENANT, "Mayoristas"), { name: "Mayoristas" }, [["price-lists", "products", "inventory"]]],
    ["a product group", "/v1/product-groups", () => createProductGroup(TENANT, "Bebidas"), { name: "Bebidas" }, [["product-groups", "inventory"]]],
    ["a sales return", "/v1/sales-returns", () => createSalesReturn(TENANT, { saleId: "s1" }), { saleId: "s1" }, [["inventory", "products", "sales"]]],
    ["a product", "/v1/products", () => createProduct(TENANT, { name: "Café" }), { name: "Café" }, [["products", "inventory"]]],
  ])("%s", async (_case, path, call, body, topics) => {
    network.on("POST", path, { status: 201, body: { product: { id: "p1" }, ok: true } });
    expect(await broadcastsOf(call)).toEqual(topics);
    expect(network.to("POST", path)[0]?.body).toEqual(body);
  });

  it("a failed write broadcasts nothing", async () => {
    network.on("POST", "/v1/price-lists", { status: 409, body: { error: { message: "Ya existe una lista con ese nombre." } } });
    const seen = await broadcastsOf(() => createPriceList(TENANT, "General").catch(() => undefined));
    expect(seen).toEqual([]);
  });

  it("creating a customer drops the commercial bootstrap memo", async () => {
    network.on("GET", "/v1/commercial/bootstrap", { body: { customers: [] } });
    network.on("POST", "/v1/customers", { body: { customer: { id: "c1" } } });
    await getCommercialBootstrap(TENANT);
    await createCustomer(TENANT, { name: "Ana" });
    await getCommercialBootstrap(TENANT);
    expect(network.to("GET", "/v1/commercial/bootstrap")).toHaveLength(2);
  });
});

describe("queries", () => {
  it.each([
    ["sales filters leave empty ones out", () => listSales(TENANT, { from: "2026-12-01", branchId: "", to: undefined, limit: 5000 }), "/v1/sales", "?from=2026-12-01&limit=5000"],
    ["customer search sends the trimmed text encoded", () => searchCustomers(TENANT, "  José & Cía "), "/v1/customers/search", "?q=Jos%C3%A9%20%26%20C%C3%ADa"],
  ])("%s", async (_case, call, path, search) => {
    network.on("GET", path, { body: { items: [] } });
    await call();
    expect(network.to("GET", path)[0]?.url.search).toBe(search);
  });
});

describe("product creation", () => {
  it("sends the token, JSON and the tenant", async () => {
    network.on("POST", "/v1/products", { status: 201, body: { product: { id: "p1" } } });
    await expect(createProduct(TENANT, { name: "Café" })).resolves.toEqual({ product: { id: "p1" } });
    expect(network.to("POST", "/v1/products")[0]?.headers).toMatchObject({
      authorization: "Bearer owner-token",
      "content-type": "application/json",
      "x-tenant-id": TENANT,
    });
  });

  it.each([
    ["an error with message", 422, { error: { message: "El código de barras ya existe." } }, "El código de barras ya existe."],
    ["an error without message", 500, {}, "No pudimos guardar el producto. Intenta nuevamente."],
    ["a success without product", 200, { ok: true }, "No pudimos guardar el producto. Intenta nuevamente."],
  ])("fails on %s", async (_case, status, body, message) => {
    network.on("POST", "/v1/products", { status, body });
    await expect(createProduct(TENANT, { name: "Café" })).rejects.toThrow(message);
  });

  it("without a session asks to sign in before saving products", async () => {
    await signOut();
    await expect(createProduct(TENANT, { name: "Café" })).rejects.toThrow("Inicia sesión antes de guardar productos.");
  });

  it("does not map a network failure to ApiNetworkError", async () => {
    network.offline = true;
    const failure = await createProduct(TENANT, { name: "Café" }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(TypeError);
  });
});

describe("requests without the user's token", () => {
  it("the health check answers its JSON and reports a non-2xx status", async () => {
    network.on("GET", "/health/live", { body: { status: "ok" } });
    await expect(checkServiceHealth()).resolves.toEqual({ status: "ok" });
    expect(network.to("GET", "/health/live")[0]?.headers).not.toHaveProperty("authorization");
    network.on("GET", "/health/live", { status: 503, body: {} });
    await expect(checkServiceHealth()).rejects.toThrow("API health check failed with 503.");
  });

  it("username login posts password and username without token or tenant", async () => {
    network.on("POST", "/v1/auth/username-login", { body: { accessToken: "a", refreshToken: "r" } });
    await expect(usernameLogin("cajero", "demo1234")).resolves.toEqual({ accessToken: "a", refreshToken: "r" });
    const [sent] = network.to("POST", "/v1/auth/username-login");
    expect(sent?.body).toEqual({ password: "demo1234", username: "cajero" });
    expect(sent?.headers).not.toHaveProperty("authorization");
    expect(sent?.headers).not.toHaveProperty("x-tenant-id");
  });

  it("username login shows the service's message, and a lost network is ApiNetworkError", async () => {
    network.on("POST", "/v1/auth/username-login", { status: 401, body: { error: { message: "Usuario o clave incorrectos." } } });
    await expect(usernameLogin("cajero", "x")).rejects.toMatchObject({ message: "Usuario o clave incorrectos.", status: 401 });
    network.offline = true;
    await expect(usernameLogin("cajero", "x")).rejects.toBeInstanceOf(ApiNetworkError);
  });

  it.each([
    { answer: { status: 401, body: {} }, message: "Usuario o contraseña incorrectos." },
    { answer: { status: 500, body: undefined }, message: "Usuario o contraseña incorrectos." },
    { answer: { body: { accessToken: "a" } }, message: "No pudimos confirmar la sesión. Intenta nuevamente." },
    { answer: { body: { accessToken: 1, refreshToken: "r" } }, message: "No pudimos confirmar la sesión. Intenta nuevamente." },
  ])("username login without a usable answer fails with $message", async ({ answer, message }) => {
    network.on("POST", "/v1/auth/username-login", answer);
    await expect(usernameLogin("cajero", "x")).rejects.toThrow(message);
  });
});

describe("supplier payment", () => {
  it("keeps its idempotency key out of the hash and sends the intent id in it", async () => {
    network.on("POST", "/v1/supplier-payments", { status: 503, body: {} });
    await createSupplierPayment(TENANT, { idempotencyKey: "99999999-9999-4999-8999-999999999999", amountCop: 10 }).catch(() => undefined);
    network.on("POST", "/v1/supplier-payments", { body: { payment: { id: "x" } } });
    const seen = await broadcastsOf(() => createSupplierPayment(TENANT, { idempotencyKey: "other", amountCop: 10 }));
    expect(network.to("POST", "/v1/supplier-payments").map((r) => r.body)).toEqual([
      { amountCop: 10, idempotencyKey: "99999999-9999-4999-8999-999999999999" },
      { amountCop: 10, idempotencyKey: "99999999-9999-4999-8999-999999999999" },
    ]);
    expect(seen).toEqual([["purchases"]]);
  });
});
