import { describe, expect, it, vi } from "vitest";
import { installFakeNetwork } from "../testing/fakeNetwork";

// A deployment without the hosted service's address or key.
vi.mock("../config/buildSettings", () => {
  const settings = {
    posApiUrl: "http://127.0.0.1:8787",
    authUrl: "",
    authPublishableKey: "",
    assistantApiUrl: "",
    assistantEnabled: false,
    voiceAgentOrigin: "",
    environment: "test",
    version: "0.27.93",
    commit: "unknown",
  };
  return { buildSettings: settings, APP_VERSION: settings.version };
});

const { apiRequest } = await import("./request");
const { getInventoryBootstrap, getCommercialBootstrap } = await import("./bootstrap");
const { createProduct } = await import("./endpoints/catalog");
const { isHostedAuthConfigured } = await import("../remote/hostedAuth");

describe("without hosted sign-in settings", () => {
  it("no hosted client is made", () => {
    expect(isHostedAuthConfigured()).toBe(false);
  });

  it.each([
    ["apiRequest", () => apiRequest("/v1/portfolio", "t1")],
    ["the inventory bootstrap", () => getInventoryBootstrap("t1")],
    ["the commercial bootstrap", () => getCommercialBootstrap("t1")],
    ["product creation", () => createProduct("t1", { name: "Café" })],
  ])("%s fails with the not-configured text and sends nothing", async (_case, call) => {
    const network = installFakeNetwork();
    await expect(call()).rejects.toThrow("La conexión segura del negocio todavía no está configurada en este ambiente.");
    expect(network.requests).toHaveLength(0);
  });
});
