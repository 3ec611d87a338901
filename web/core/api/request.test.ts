import { beforeEach, describe, expect, it } from "vitest";
import { FakeDesktopStore } from "../testing/fakeDesktopStore";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn, signOut } from "../testing/hostedSession";
import { ApiNetworkError, ApiResponseError, isRetryableApiError } from "./errors";
import { currentPermissionEpoch } from "./permissionEpoch";
import { apiRequest, jsonInit } from "./request";

const TENANT = "7a1e2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";
let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER, "owner-token");
});

describe("apiRequest sends", () => {
  it("the bearer token and the tenant with the caller's headers and body", async () => {
    network.on("POST", "/v1/customers", { body: { customer: { id: "c1" } } });
    await expect(apiRequest("/v1/customers", TENANT, jsonInit("POST", { name: "Ana" }))).resolves.toEqual({
      customer: { id: "c1" },
    });
    const [sent] = network.to("POST", "/v1/customers");
    expect(sent?.url.origin).toBe("http://127.0.0.1:8787");
    expect(sent?.headers).toMatchObject({
      authorization: "Bearer owner-token",
      "x-tenant-id": TENANT,
      "content-type": "application/json",
    });
    expect(sent?.body).toEqual({ name: "Ana" });
  });
});

describe("apiRequest failures", () => {
  it.each([
    ["service error with message", 422, { error: { message: "El cliente no existe." } }, "El cliente no existe.", 422],
    ["service error without message", 500, { detail: "x" }, "No pudimos completar la operación. Intenta nuevamente.", 500],
    ["service error with empty body", 502, undefined, "No pudimos completar la operación. Intenta nuevamente.", 502],
    ["withdrawn access", 403, { error: { message: "Sin permiso." } }, "Sin permiso.", 403],
  ])("%s → ApiResponseError", async (_case, status, body, message, expectedStatus) => {
    network.on("GET", "/v1/portfolio", { status, body });
    const failure = await apiRequest("/v1/portfolio", TENANT).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiResponseError);
    expect(failure).toMatchObject({ name: "ApiResponseError", message, status: expectedStatus });
  });

  it.each([
    ["empty", ""],
    ["not JSON", "<html>ok</html>"],
  ])("a 2xx answer whose body is %s is not a valid answer", async (_case, rawBody) => {
    network.on("GET", "/v1/portfolio", { status: 200, rawBody });
    await expect(apiRequest("/v1/portfolio", TENANT)).rejects.toThrow("El servidor no devolvió una respuesta válida.");
  });

  it("an unreachable service is an ApiNetworkError", async () => {
    network.offline = true;
    const failure = await apiRequest("/v1/portfolio", TENANT).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiNetworkError);
    expect(failure).toMatchObject({ name: "ApiNetworkError", message: "No pudimos conectar con el servidor. Revisa la conexión." });
  });

  it("an aborted request passes through unchanged", async () => {
    network.on("GET", "/v1/portfolio", () => {
      throw new DOMException("The operation was aborted.", "AbortError");
    });
    await expect(apiRequest("/v1/portfolio", TENANT)).rejects.toMatchObject({ name: "AbortError" });
  });

  it("an empty tenant is the not-configured failure", async () => {
    await expect(apiRequest("/v1/portfolio", "")).rejects.toThrow(
      "La conexión segura del negocio todavía no está configurada en este ambiente.",
    );
  });

  it("without a session asks to sign in (401) and sends nothing", async () => {
    await signOut();
    const failure = await apiRequest("/v1/portfolio", TENANT).catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: "ApiResponseError", message: "Inicia sesión antes de continuar.", status: 401 });
    expect(network.serviceRequests()).toHaveLength(0);
  });
});

describe("isRetryableApiError", () => {
  it.each([
    [new ApiResponseError("x", 408), true],
    [new ApiResponseError("x", 429), true],
    [new ApiResponseError("x", 502), true],
    [new ApiResponseError("x", 503), true],
    [new ApiResponseError("x", 504), true],
    [new ApiNetworkError(), true],
    [new ApiResponseError("x", 500), false],
    [new ApiResponseError("x", 400), false],
    [new ApiResponseError("x", 401), false],
    [new Error("x"), false],
  ])("%o → %s", (error, retryable) => {
    expect(isRetryableApiError(error)).toBe(retryable);
  });
});

describe("permission epoch", () => {
  it.each([401, 403])("a %i raises the epoch and makes a read in flight refuse its 200 answer", async (status) => {
    let release!: () => void;
    network.on("GET", "/v1/inventory/bootstrap", () => new Promise((resolve) => {
      release = () => resolve({ body: { products: [] } });
    }));
    network.on("GET", "/v1/account/identity", { status, body: { error: { message: "Sesión vencida." } } });
    const before = currentPermissionEpoch();
    const read = apiRequest("/v1/inventory/bootstrap", TENANT).catch((error: unknown) => error);
    await vi.waitFor(() => expect(network.to("GET", "/v1/inventory/bootstrap")).toHaveLength(1));
    await expect(apiRequest("/v1/account/identity", TENANT)).rejects.toMatchObject({ status });
    release();
    expect(await read).toMatchObject({ message: "Los permisos cambiaron. Vuelve a consultar.", status: 403 });
    expect(currentPermissionEpoch()).toBe(before + 1);
  });

  it("a write that succeeds after an epoch change still returns its answer", async () => {
    let release!: () => void;
    network.on("POST", "/v1/customers", () => new Promise((resolve) => {
      release = () => resolve({ body: { customer: { id: "c9" } } });
    }));
    network.on("GET", "/v1/account/identity", { status: 401 });
    const write = apiRequest("/v1/customers", TENANT, jsonInit("POST", { name: "Ana" }));
    await vi.waitFor(() => expect(network.to("POST", "/v1/customers")).toHaveLength(1));
    await apiRequest("/v1/account/identity", TENANT).catch(() => undefined);
    release();
    await expect(write).resolves.toEqual({ customer: { id: "c9" } });
  });

  it("in the desktop shell a 401 revokes the user's offline grant, and a refused logout is ignored", async () => {
    const store = new FakeDesktopStore().install();
    store.failing.set("desktop_offline_logout", "no active offline session");
    network.on("GET", "/v1/portfolio", { status: 401 });
    await expect(apiRequest("/v1/portfolio", TENANT)).rejects.toMatchObject({ status: 401 });
    expect(store.commands("desktop_offline_logout").map((c) => c.args)).toEqual([
      { revokeGrant: true, expectedScope: { tenantId: TENANT, userId: OWNER.id } },
    ]);
  });
});
