// Product creation in the browser: the demo owner creates a product with a
// wholesale price and initial stock, and the inventory bootstrap then carries
// it with that price and stock.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

async function openProductCreation(viewport) {
  const opened = await counter.launch(viewport);
  await signIn(opened.page, "dueno");
  await waitForShell(opened.page);
  await sidebar(opened.page).getByRole("button", { name: "Crear productos", exact: true }).click();
  await opened.page.getByRole("heading", { name: "Nuevo producto" }).waitFor({ timeout: 20_000 });
  // The lists have loaded once the loading card is gone and the group select is enabled.
  await opened.page.getByRole("button", { name: "Más detalles (opcional)" }).waitFor();
  return opened;
}

// Reads the inventory bootstrap with the same credentials the page used.
async function inventoryBootstrap(url, headers) {
  const response = await fetch(`${url}/v1/inventory/bootstrap`, {
    headers: { authorization: headers.authorization, "x-tenant-id": headers["x-tenant-id"] },
  });
  assert.equal(response.status, 200);
  return response.json();
}

describe("product creation", () => {
  it("creates a product with a list price and initial stock that the inventory then shows", async () => {
    const { context, page } = await openProductCreation();
    await screenshot(page, "product-creation-1440x900");

    await page.getByRole("textbox", { name: "¿Cómo se llama?" }).fill("Chorizo Santarrosano Mega");
    await page.getByRole("textbox", { name: "¿A cuánto lo vendes?" }).fill("12.500");
    await page.getByRole("textbox", { name: "¿Cuánto te cuesta?" }).fill("8000");
    await page.getByRole("combobox", { name: "IVA del producto" }).selectOption({ label: "Gravado 19%" });
    await page.getByText("Precio final $ 12.500 · ganas $ 3.782 por unidad · margen 36%").waitFor();

    await page.getByRole("button", { name: "Más detalles (opcional)" }).click();
    await page.getByRole("button", { name: "+ Agregar lista de precios" }).click();
    await page.getByRole("combobox", { name: "Lista de precios" }).selectOption({ label: "Mayorista" });
    await page.getByRole("textbox", { name: "Precio para esta lista" }).fill("11.000");
    await page.getByRole("textbox", { name: "Existencias iniciales" }).fill("24");
    await page.getByRole("textbox", { name: "Código de barras" }).fill("7709990001112");
    await screenshot(page, "product-creation-details-1440x900");

    const posted = page.waitForRequest((request) => request.url().endsWith("/v1/products") && request.method() === "POST");
    await page.getByRole("button", { name: "Guardar producto" }).click();
    const request = await posted;
    const dialog = page.getByRole("dialog", { name: "¡Producto listo! Ahora agrégale existencias y a vender." });
    await dialog.waitFor();
    await dialog.getByText(/Quedó guardado como PRD-\d{5}, con el código 7709990001112\./).waitFor();
    await screenshot(page, "product-creation-saved-1440x900");

    const sent = request.postDataJSON();
    assert.equal(sent.name, "Chorizo Santarrosano Mega");
    assert.equal(sent.salePriceCop, 12500);
    assert.equal(sent.initialStock, 24);
    assert.match(sent.requestId, /^[0-9a-f-]{36}$/);

    const bootstrap = await inventoryBootstrap(counter.url, request.headers());
    const product = bootstrap.products.find((p) => p.name === "Chorizo Santarrosano Mega");
    assert.ok(product, "the new product is in the inventory bootstrap");
    const wholesale = bootstrap.priceLists.find((l) => l.name === "Mayorista");
    const main = bootstrap.locations.find((l) => l.isDefault);
    assert.equal(product.barcode, "7709990001112");
    assert.equal(product.salePriceCop, 12500);
    assert.equal(product.taxRate, 19);
    assert.equal(product.stock, 24);
    assert.equal(product.locationStock[main.id], 24);
    assert.deepEqual(
      product.priceLists.find((p) => p.priceListId === wholesale.id),
      { priceListId: wholesale.id, priceCop: 11000 },
    );

    // The form is ready for the next product.
    await dialog.getByRole("button", { name: "Crear otro producto" }).click();
    await page.getByRole("textbox", { name: "¿Cómo se llama?" }).waitFor();
    assert.equal(await page.getByRole("textbox", { name: "¿Cómo se llama?" }).inputValue(), "");

    // The same barcode again is refused in Spanish and the form keeps its values.
    await page.getByRole("textbox", { name: "¿Cómo se llama?" }).fill("Chorizo repetido");
    await page.getByRole("textbox", { name: "¿A cuánto lo vendes?" }).fill("9000");
    await page.getByRole("textbox", { name: "¿Cuánto te cuesta?" }).fill("5000");
    await page.getByRole("button", { name: "Más detalles (opcional)" }).click();
    await page.getByRole("textbox", { name: "Código de barras" }).fill("7709990001112");
    await page.getByRole("button", { name: "Guardar producto" }).click();
    await page.getByText("Ya existe un producto con el código de barras 7709990001112.").waitFor();
    assert.equal(await page.getByRole("textbox", { name: "¿Cómo se llama?" }).inputValue(), "Chorizo repetido");
    await screenshot(page, "product-creation-refused-1440x900");
    await context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await openProductCreation({ width: 1024, height: 700 });
    await page.getByRole("textbox", { name: "¿A cuánto lo vendes?" }).fill("12,5");
    await page.getByRole("textbox", { name: "¿Cuánto te cuesta?" }).fill("8000");
    await page.getByText("Escribe pesos enteros, sin decimales ni comas.").waitFor();
    await screenshot(page, "product-creation-1024x700");
    await page.getByRole("button", { name: "Más detalles (opcional)" }).click();
    await page.getByRole("button", { name: "+ Agregar lista de precios" }).click();
    await page.getByRole("combobox", { name: "Grupo del producto" }).selectOption({ label: "＋ Crear nuevo grupo" });
    await page.getByRole("textbox", { name: "Nombre del nuevo grupo" }).fill("Chorizos");
    await page.getByRole("button", { name: "Guardar grupo" }).click();
    await page.getByRole("combobox", { name: "Grupo del producto" }).locator("option:checked", { hasText: "Chorizos" }).waitFor({ state: "attached" });
    await page.getByRole("button", { name: "Eliminar lista de precios 1" }).scrollIntoViewIfNeeded();
    await screenshot(page, "product-creation-details-1024x700");
    await context.close();
  });
});
