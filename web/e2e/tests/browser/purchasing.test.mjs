// The owner receives a supplier invoice of two products with a withholding
// and a split payment, finds it in the purchases summary and sees the stock of
// the receiving warehouse rise. Screenshots at the counter's two sizes.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { MM, printedWidth, screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

// The page's own credentials, taken from its first purchasing request, to read
// the inventory bootstrap the way the inventory screen does.
async function openPurchasing(page) {
  const bootstrap = page.waitForRequest((r) => r.url().endsWith("/v1/purchasing/bootstrap"));
  await sidebar(page).getByRole("button", { name: "Compras", exact: true }).click();
  const request = await bootstrap;
  await page.getByRole("heading", { name: "Compras", exact: true, level: 1 }).waitFor();
  const headers = request.headers();
  return { authorization: headers.authorization, "x-tenant-id": headers["x-tenant-id"] };
}

async function stockOf(page, headers, reference) {
  const response = await page.request.get(`${counter.url}/v1/inventory/bootstrap`, { headers });
  assert.equal(response.status(), 200);
  const doc = await response.json();
  const main = doc.locations.find((l) => l.name === "Bodega principal");
  const product = doc.products.find((p) => p.reference === reference);
  return product.locationStock[main.id] ?? 0;
}

async function addProduct(page, search, quantity, { vat = false } = {}) {
  const box = page.getByRole("combobox", { name: "Producto" });
  await box.fill(search);
  await box.press("Enter");
  await page.getByRole("textbox", { name: "Cantidad", exact: true }).fill(String(quantity));
  // The VAT box starts from the product's rate; set it as the case asks.
  await page.getByRole("checkbox", { name: "IVA", exact: true }).setChecked(vat);
  await page.getByRole("button", { name: "+ Agregar" }).click();
}

async function fillCapture(page, invoice) {
  await page.getByRole("button", { name: "Proveedor", exact: true }).click();
  await page.getByRole("textbox", { name: "Buscar proveedor" }).fill("andina");
  await page.getByRole("button", { name: /Distribuidora Andina de Alimentos/ }).click();
  await page.getByRole("textbox", { name: "Factura del proveedor" }).fill(invoice);
  await addProduct(page, "DES-003", 10, { vat: true });
  await addProduct(page, "DES-004", 20);
}

describe("purchasing", () => {
  it("receives a purchase with a withholding and a split payment at 1440x900", async () => {
    const { context, page } = await counter.launch({ width: 1440, height: 900 });
    await signIn(page, "dueno");
    await waitForShell(page);
    const headers = await openPurchasing(page);
    const oilBefore = await stockOf(page, headers, "DES-003");
    const lentilsBefore = await stockOf(page, headers, "DES-004");

    await fillCapture(page, "FV-E2E-1");
    await screenshot(page, "purchasing-capture-1440x900");
    await page.keyboard.press("F2");
    const dialog = page.getByRole("dialog", { name: "Todo listo para recibir tu compra" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: /Retenciones opcionales/ }).click();
    await dialog.getByRole("button", { name: /Productos · 2,5%/ }).click();
    // 157 910 − 3 525 = 154 385: 100 000 in cash and the rest by transfer.
    // The payment starts at the new net once the withholding is taken; typing
    // before that would be overwritten by it.
    await dialog.getByText("¡Pago completo!").waitFor();
    await dialog.getByRole("textbox", { name: "Valor del pago 1" }).fill("100.000");
    await dialog.getByText(/^Faltan/).waitFor();
    await dialog.getByRole("button", { name: "+ Otro medio de pago" }).click();
    await dialog.getByRole("combobox", { name: "Medio de pago 2" }).selectOption({ label: "Transferencia" });
    await dialog.getByText("¡Pago completo!").waitFor();
    await screenshot(page, "purchasing-confirm-1440x900");
    await dialog.getByRole("button", { name: /Guardar y actualizar inventario/ }).click();

    const receipt = page.getByRole("dialog", { name: "Comprobante de compra CP-1" });
    await receipt.waitFor();
    await screenshot(page, "purchasing-receipt-1440x900");
    assert.match(await receipt.textContent(), /Compra de productos · proveedor declarante · 2,5%: −\$\s3\.525/);
    await receipt.getByRole("button", { name: "Cerrar comprobante" }).click();
    await page.getByText("¡Compra CP-1 lista! El inventario sumó 30 unidad(es). El pago quedó registrado.").waitFor();

    assert.equal(await stockOf(page, headers, "DES-003"), oilBefore + 10);
    assert.equal(await stockOf(page, headers, "DES-004"), lentilsBefore + 20);

    await sidebar(page).getByRole("button", { name: "Resumen de compras", exact: true }).click();
    const table = page.getByRole("table", { name: "Compras del periodo" });
    await table.waitFor();
    const row = table.getByRole("row", { name: /CP-1/ });
    assert.match(await row.textContent(), /Distribuidora Andina de Alimentos S\.A\.S\.FV-E2E-12\$\s157\.910\$\s154\.385Registrada/);
    await page.getByText("Revisar retenciones · CP-1").click();
    await screenshot(page, "purchasing-summary-1440x900");
    await context.close();
  });

  it("fits the capture and its confirmation at 1024x700", async () => {
    const { context, page } = await counter.launch({ width: 1024, height: 700 });
    await signIn(page, "dueno");
    await waitForShell(page);
    await openPurchasing(page);
    await fillCapture(page, "FV-E2E-2");
    await screenshot(page, "purchasing-capture-1024x700");
    await page.getByRole("button", { name: "Validar compra · F2" }).click();
    const dialog = page.getByRole("dialog", { name: "Todo listo para recibir tu compra" });
    await dialog.waitFor();
    await screenshot(page, "purchasing-confirm-1024x700");
    await dialog.getByRole("button", { name: "Cerrar validación de compra" }).click();
    await sidebar(page).getByRole("button", { name: "Resumen de compras", exact: true }).click();
    await page.getByRole("table", { name: "Compras del periodo" }).waitFor();
    await screenshot(page, "purchasing-summary-1024x700");
    await context.close();
  });

  // The stock documents' print rules stay loaded once one was opened; a
  // purchase voucher printed afterwards keeps its own width: 74 mm of the
  // 80 mm roll for the ticket, the page's width for the letter.
  it("prints a purchase voucher at its own width after a stock ticket was opened", async () => {
    const { context, page } = await counter.launch({ width: 1440, height: 900 });
    await signIn(page, "dueno");
    await waitForShell(page);
    await sidebar(page).getByRole("button", { name: "Inventario", exact: true }).click();
    await page.getByRole("button", { name: "Abrir documento ENT-0001" }).click();
    const entryDocument = page.getByRole("dialog", { name: "Entrada de productos ENT-0001" });
    await entryDocument.getByRole("button", { name: "Cerrar documento" }).click();

    await openPurchasing(page);
    await fillCapture(page, "FV-E2E-3");
    await page.keyboard.press("F2");
    const dialog = page.getByRole("dialog", { name: "Todo listo para recibir tu compra" });
    await dialog.getByText("¡Pago completo!").waitFor();
    await dialog.getByRole("button", { name: /Guardar y actualizar inventario/ }).click();
    const receipt = page.getByRole("dialog", { name: /^Comprobante de compra CP-\d+$/ });
    await receipt.waitFor();

    const ticket = await printedWidth(page, receipt, "Imprimir ticket");
    assert.ok(Math.abs(ticket - 74 * MM) < 1, `ticket ${ticket}px, expected 74 mm`);
    await receipt.getByRole("button", { name: "Carta" }).click();
    const letter = await printedWidth(page, receipt, "Imprimir carta");
    assert.ok(letter > 150 * MM, `letter ${letter}px, expected the page's width`);
    await context.close();
  });
});
