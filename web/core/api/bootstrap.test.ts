import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeDesktopStore } from "../testing/fakeDesktopStore";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { CASHIER, OWNER, signIn, signOut } from "../testing/hostedSession";
import {
  getCommercialBootstrap,
  getInventoryBootstrap,
  invalidateCommercialBootstrap,
  invalidateInventoryBootstrap,
} from "./bootstrap";
import { clearBootstrapMemos } from "./bootstrapMemo";
import { apiRequest } from "./request";

const TENANT = "tenant-1";
let network: FakeNetwork;
let served: number;

function deferred() {
  let release!: () => void;
  const gate = new Promise<void>((resolve) => {
    release = resolve;
  });
  return { gate, release };
}

beforeEach(async () => {
  clearBootstrapMemos();
  network = installFakeNetwork();
  await signIn(network, OWNER);
  served = 0;
  network.on("GET", "/v1/inventory/bootstrap", () => ({ body: { version: ++served } }));
  network.on("GET", "/v1/commercial/bootstrap", () => ({ body: { version: ++served } }));
});

afterEach(() => {
  vi.useRealTimers();
});

describe.each([
  ["inventory", "/v1/inventory/bootstrap", getInventoryBootstrap, 15_000],
  ["commercial", "/v1/commercial/bootstrap", getCommercialBootstrap, 2_000],
] as const)("%s bootstrap memo", (_name, path, read, freshMs) => {
  it(`serves a fresh answer for ${freshMs} ms, then asks again`, async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    await expect(read(TENANT)).resolves.toEqual({ version: 1 });
    vi.setSystemTime(Date.now() + freshMs - 1);
    await expect(read(TENANT)).resolves.toEqual({ version: 1 });
    vi.setSystemTime(Date.now() + 2);
    await expect(read(TENANT)).resolves.toEqual({ version: 2 });
    expect(network.to("GET", path)).toHaveLength(2);
  });

  it("joins a request already in flight", async () => {
    const [a, b] = await Promise.all([read(TENANT), read(TENANT)]);
    expect(a).toBe(b);
    expect(network.to("GET", path)).toHaveLength(1);
  });

  it("keeps one entry per user", async () => {
    await read(TENANT);
    await signIn(network, CASHIER);
    await read(TENANT);
    expect(network.to("GET", path)).toHaveLength(2);
  });

  it("is emptied by an authentication failure", async () => {
    await read(TENANT);
    network.on("GET", "/v1/account/identity", { status: 403 });
    await apiRequest("/v1/account/identity", TENANT).catch(() => undefined);
    await expect(read(TENANT)).resolves.toEqual({ version: 2 });
  });
});

describe("getInventoryBootstrap", () => {
  it("with force skips the fresh answer but still joins one in flight", async () => {
    await getInventoryBootstrap(TENANT);
    const [a, b] = await Promise.all([getInventoryBootstrap(TENANT, { force: true }), getInventoryBootstrap(TENANT, { force: true })]);
    expect([a, b]).toEqual([{ version: 2 }, { version: 2 }]);
  });

  it("invalidation drops the fresh answer of that tenant only", async () => {
    await getInventoryBootstrap(TENANT);
    await getInventoryBootstrap("tenant-2");
    invalidateInventoryBootstrap(TENANT);
    await getInventoryBootstrap(TENANT);
    await getInventoryBootstrap("tenant-2");
    expect(network.to("GET", "/v1/inventory/bootstrap").map((r) => r.headers["x-tenant-id"])).toEqual([TENANT, "tenant-2", TENANT]);
  });

  it("without a session asks to sign in", async () => {
    await signOut();
    await expect(getInventoryBootstrap(TENANT)).rejects.toThrow("Inicia sesión antes de continuar.");
  });
});

describe("getCommercialBootstrap", () => {
  it("asks with cache mode no-store, and without a session fails with 401", async () => {
    await getCommercialBootstrap(TENANT);
    expect(network.to("GET", "/v1/commercial/bootstrap")[0]?.cache).toBe("no-store");
    await signOut();
    await expect(getCommercialBootstrap(TENANT)).rejects.toMatchObject({ message: "Inicia sesión antes de continuar.", status: 401 });
  });

  it("does not memoise an answer requested before an invalidation", async () => {
    const { gate, release } = deferred();
    network.on("GET", "/v1/commercial/bootstrap", async () => {
      await gate;
      return { body: { version: ++served } };
    });
    const early = getCommercialBootstrap(TENANT);
    await vi.waitFor(() => expect(network.to("GET", "/v1/commercial/bootstrap")).toHaveLength(1));
    invalidateCommercialBootstrap(TENANT);
    release();
    await expect(early).resolves.toEqual({ version: 1 });
    network.on("GET", "/v1/commercial/bootstrap", () => ({ body: { version: ++served } }));
    await expect(getCommercialBootstrap(TENANT)).resolves.toEqual({ version: 2 });
  });

  it("in the desktop shell a 503 returns the cached document and a 400 does not", async () => {
    const store = new FakeDesktopStore();
    store.activeScope = { tenantId: TENANT, userId: OWNER.id };
    store.cache.set(`${TENANT}:${OWNER.id}:commercial-bootstrap-v2`, { version: "cached" });
    store.install();
    network.on("GET", "/v1/commercial/bootstrap", { status: 503, body: {} });
    await expect(getCommercialBootstrap(TENANT)).resolves.toEqual({ version: "cached" });
    clearBootstrapMemos();
    network.on("GET", "/v1/commercial/bootstrap", { status: 400, body: { error: { message: "Solicitud inválida." } } });
    await expect(getCommercialBootstrap(TENANT)).rejects.toMatchObject({ message: "Solicitud inválida.", status: 400 });
  });
});
