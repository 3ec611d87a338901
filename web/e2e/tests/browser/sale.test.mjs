// The sale screen in the browser: the demo cashier sells two products paid
// with cash and a transfer, sees the saved document with its number, and the
// service lists the sale with both payments and the change of its cash part.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { MM, printedWidth, screenshot } from "../../lib/browser.mjs";
import { signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

async function saleScreen(viewport) {
  const opened = await counter.launch(viewport);
  const { page } = opened;
  await signIn(page, "cajero");
  await waitForShell(page);
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  const gate = page.getByRole("button", { name: "Continuar por ahora" });
  await search.or(gate).first().waitFor({ timeout: 20_000 });
  if (await gate.isVisible()) await gate.click();
  await search.waitFor();
  return opened;
}

async function addProduct(page, query, quantity) {
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  await search.fill(query);
  await page.getByRole("option").filter({ hasText: query }).getByRole("button").click();
  if (quantity) await page.getByRole("textbox", { name: "Cantidad" }).fill(quantity);
  await page.getByRole("button", { name: "Agregar" }).click();
  await search.and(page.locator(":focus")).waitFor();
}

// The signed-in session's token and tenant, to ask the service directly.
async function serviceSales(page) {
  return page.evaluate(async () => {
    const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
    const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
    const token = JSON.parse(localStorage.getItem(tokenKey)).access_token;
    const tenant = sessionStorage.getItem(tenantKey);
    const answer = await fetch("/v1/sales?limit=5", { headers: { Authorization: `Bearer ${token}`, "x-tenant-id": tenant } });
    return { status: answer.status, body: await answer.json() };
  });
}

describe("the sale screen", () => {
  it("sells two products with cash and a transfer", async () => {
    const { context, page } = await saleScreen();
    await addProduct(page, "Arroz blanco 1 kg", "2");
    await addProduct(page, "Aceite de girasol 1 L");
    await page.getByRole("cell", { name: /^Aceite de girasol 1 L DES-003/ }).waitFor();
    await screenshot(page, "sale-cart-1440x900");

    await page.keyboard.press("F2");
    const dialog = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
    await dialog.waitFor();
    await dialog.getByText("Combinar pagos").click();
    await dialog.getByRole("group", { name: "Pago 1" }).getByRole("textbox", { name: "Valor" }).fill("10000");
    await dialog.getByText("Faltan $ 11.900").waitFor();
    await dialog.getByRole("button", { name: "+ Otro pago" }).click();
    await dialog.getByRole("group", { name: "Pago 2" }).getByRole("combobox", { name: "Medio" }).selectOption({ label: "Transferencia" });
    await dialog.getByText("¡Total completo!").waitFor();
    // The cash handed over starts at the cash part, not at the whole total.
    const cashReceived = dialog.getByRole("textbox", { name: "Efectivo recibido (para calcular cambio)" });
    assert.match(await cashReceived.inputValue(), /^10\.?000$/);
    await cashReceived.fill("20000");
    await screenshot(page, "sale-payment-1440x900");
    await dialog.getByRole("button", { name: "Guardar venta y preparar · F2" }).click();

    const document = page.getByRole("dialog", { name: "Remisión" });
    await document.waitFor({ timeout: 15_000 });
    const number = (await document.locator(".sale-document__number").textContent()).trim();
    assert.match(number, /^REM-\d+$/);
    await screenshot(page, "sale-document-1440x900");
    // Each format prints at its own width, whatever other documents' print rules are loaded.
    for (const [format, button, fits] of [
      ["ticket", "Imprimir ticket", (width) => Math.abs(width - 74 * MM) < 1],
      ["letter", "Imprimir carta", (width) => width > 150 * MM],
    ]) {
      await document.getByRole("combobox", { name: "Formato" }).selectOption(format);
      const width = await printedWidth(page, document, button);
      assert.ok(fits(width), `${format} printed ${width}px wide`);
    }
    await document.getByRole("button", { name: "Cerrar" }).click();
    await dialog.getByRole("button", { name: "Volver" }).click();
    await page.getByText(`¡Venta ${number} guardada! Gran trabajo: una venta más que impulsa el negocio.`).waitFor();

    const { status, body } = await serviceSales(page);
    assert.equal(status, 200);
    const sale = body.sales.find((s) => s.number === number);
    assert.ok(sale, `the service lists ${number}`);
    assert.equal(sale.totalCop, 21900);
    assert.deepEqual(
      sale.payments.map((p) => [p.paymentMethodName, p.amountCop]),
      [["Efectivo", 10000], ["Transferencia", 11900]],
    );
    // 20 000 handed over for a cash part of 10 000: the change is 10 000.
    assert.deepEqual([sale.receivedCop, sale.changeCop], [21900 + 10000, 10000]);
    assert.deepEqual(sale.lines.map((l) => [l.productName, l.quantity]), [["Arroz blanco 1 kg", 2], ["Aceite de girasol 1 L", 1]]);
    await context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await saleScreen({ width: 1024, height: 700 });
    await addProduct(page, "Café molido 250 g");
    await page.getByRole("button", { name: "Validar factura · F2" }).waitFor();
    await screenshot(page, "sale-cart-1024x700");
    await page.keyboard.press("F2");
    const dialog = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
    await dialog.getByText("Combinar pagos").click();
    await dialog.getByText("¡Total completo!").waitFor();
    await screenshot(page, "sale-payment-1024x700");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await context.close();
  });
});
