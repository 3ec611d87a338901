// The cash register as the demo owner runs it: the first opening with a
// count, a cash sale recorded by the service, the three-step closing with a
// shortage and its explanation, the closed view and the closure in the
// history; screenshots at the counter's two window sizes.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { DEMO_PASSWORD, sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

async function openCashTask(page) {
  const tenant = page.waitForRequest((r) => r.url().includes("/v1/cash-register/status"));
  await sidebar(page).getByRole("button", { name: "Cuadre de caja" }).click();
  return (await tenant).headers()["x-tenant-id"];
}

async function service(path, token, tenantId, init = {}) {
  const response = await fetch(`${counter.url}${path}`, {
    ...init,
    headers: { "content-type": "application/json", authorization: `Bearer ${token}`, "x-tenant-id": tenantId, ...init.headers },
  });
  const body = await response.json();
  assert.ok(response.ok, `${path}: ${response.status} ${JSON.stringify(body)}`);
  return body;
}

// A cash sale of the first product, posted as the sale screen would.
async function recordCashSale(tenantId) {
  const login = await fetch(`${counter.url}/v1/auth/username-login`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ username: "dueno", password: DEMO_PASSWORD }),
  }).then((r) => r.json());
  const token = login.accessToken;
  const commercial = await service("/v1/commercial/bootstrap", token, tenantId);
  const inventory = await service("/v1/inventory/bootstrap", token, tenantId);
  const pick = (list) => list.find((x) => x.isDefault) ?? list[0];
  const branch = pick(commercial.branches);
  const cash = commercial.paymentMethods.find((m) => m.name === "Efectivo");
  const location = pick(inventory.locations);
  const priceList = pick(inventory.priceLists);
  const product = inventory.products[0];
  const price = product.prices?.find((p) => p.priceListId === priceList.id)?.priceCop ?? product.salePriceCop;
  const customer = commercial.customers.find((c) => c.name === "Consumidor final");
  await service("/v1/sales", token, tenantId, {
    method: "POST",
    body: JSON.stringify({
      requestId: crypto.randomUUID(),
      branchId: branch.id,
      locationId: location.id,
      sellerId: pick(commercial.sellers).id,
      customerId: customer.id,
      priceListId: priceList.id,
      documentType: "remittance",
      lines: [{ productId: product.id, quantity: 1, unitPriceCop: price, discountPercent: 0, priceListId: priceList.id }],
      paymentMethodId: cash.id,
      receivedCop: price,
    }),
  });
  return price;
}

const cop = (n) => `$ ${new Intl.NumberFormat("es-CO").format(n)}`;

describe("cash register", () => {
  it("opens with a count, closes in three steps with a difference and keeps the closure", async () => {
    const { context, page } = await counter.launch({ width: 1440, height: 900 });
    await signIn(page, "dueno");
    await waitForShell(page);
    const tenantId = await openCashTask(page);
    await page.getByRole("heading", { name: "Caja sin abrir" }).waitFor();

    await page.getByLabel("Saldo inicial de la caja").fill("100000");
    await page.getByRole("button", { name: "Autorizar y bloquear saldo" }).click();
    await page.getByText("Saldo inicial autorizado. La caja ya está lista para su primera apertura.").waitFor();
    await page.getByLabel("¿Quién queda a cargo de esta caja?").fill("Laura Gómez");
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByText("Base lista para empezar").waitFor();
    await screenshot(page, "cash-opening-1440x900");
    await page.getByRole("button", { name: "Abrir caja y empezar a vender" }).click();
    await page.getByRole("tab", { name: "Facturación", selected: true }).waitFor();

    const price = await recordCashSale(tenantId);
    await page.getByRole("tab", { name: "Cuadre de caja" }).click();
    // What the sale screen broadcasts after a sale.
    await page.evaluate((tenant) => {
      window.dispatchEvent(new CustomEvent("quarvel:tenant-data-change", {
        detail: { occurredAt: Date.now(), originId: "sale-screen", tenantId: tenant, topics: ["cash", "sales"] },
      }));
    }, tenantId);
    await page.getByText("Laura Gómez · Sede Centro · Turno 1 · 1 ventas").waitFor();

    // Step 1: only the opening base is in the drawer, the sale's cash is missing.
    await page.getByText("Paso 1 de 3 · Cerrar caja").waitFor();
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByRole("button", { name: "Continuar" }).click();
    await page.getByText("Lo que registró el POS").waitFor();
    await page.getByRole("button", { name: "Ver ventas de este turno (1)" }).click();
    await page.getByText("Remisión · Consumidor final").waitFor();
    await screenshot(page, "cash-closing-review-1440x900");
    await page.getByRole("button", { name: "Continuar" }).click();

    await page.getByText("Falta efectivo").waitFor();
    await page.getByText(`−${cop(price)}`).first().waitFor();
    const close = page.getByRole("button", { name: "Cerrar caja · F2" });
    assert.equal(await close.isDisabled(), true);
    await page.getByLabel("Explica la diferencia *").fill("Cambio entregado de más");
    assert.equal(await close.isEnabled(), true);
    await screenshot(page, "cash-closing-result-1440x900");
    await close.click();
    const dialog = page.getByRole("dialog", { name: "Cerrar caja de Sede Centro" });
    await dialog.waitFor();
    await screenshot(page, "cash-closing-confirm-1440x900");
    await dialog.getByRole("button", { name: "Sí, cerrar caja" }).click();

    await page.getByText("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.").waitFor();
    await page.getByRole("heading", { name: "¡Caja cerrada y día bajo control!" }).waitFor();
    await screenshot(page, "cash-closed-1440x900");

    await page.getByLabel("Ver").selectOption({ label: "Resumen del día" });
    const detail = page.getByRole("article", { name: /^Turno 1 · / });
    await detail.waitFor();
    await detail.getByText(`Efectivo: Faltante ${cop(price)}`).waitFor();
    await detail.getByText("Cambio entregado de más").waitFor();
    await screenshot(page, "cash-history-day-1440x900");
    await page.getByLabel("Ver").selectOption({ label: "Resumen del mes" });
    await page.getByRole("button", { name: "Descargar para Excel" }).waitFor();
    await screenshot(page, "cash-history-month-1440x900");
    await context.close();
  });

  it("fits the closed view, the next opening and the history at 1024×700", async () => {
    const { context, page } = await counter.launch({ width: 1024, height: 700 });
    await signIn(page, "dueno");
    await waitForShell(page);
    await openCashTask(page);
    await page.getByRole("heading", { name: "¡Caja cerrada y día bajo control!" }).waitFor();
    await screenshot(page, "cash-closed-1024x700");
    await page.getByRole("button", { name: "Abrir un nuevo turno de caja" }).click();
    await page.getByText("Conteo de apertura").waitFor();
    await screenshot(page, "cash-opening-1024x700");
    await page.getByLabel("Ver").selectOption({ label: "Resumen del día" });
    await page.getByRole("article", { name: /^Turno 1 · / }).waitFor();
    await screenshot(page, "cash-history-day-1024x700");
    await context.close();
  });
});
