// A return in the browser: the cashier sells two units, returns one with the
// sale's number, prints the credit note and spends it in the next sale.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { MM, printedWidth, screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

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

// Saves the sale in the open payment dialog and answers its number.
async function saveSale(page, dialog) {
  await dialog.getByRole("button", { name: "Guardar venta y preparar · F2" }).click();
  const document = page.getByRole("dialog", { name: "Remisión" });
  await document.waitFor({ timeout: 15_000 });
  const number = (await document.locator(".sale-document__number").textContent()).trim();
  await document.getByRole("button", { name: "Cerrar" }).click();
  await dialog.getByRole("button", { name: "Volver" }).click();
  return number;
}

describe("sales returns", () => {
  it("returns part of a sale by its number and spends the credit note in a new sale", async () => {
    const { context, page } = await saleScreen();
    await addProduct(page, "Arroz blanco 1 kg", "2");
    await page.keyboard.press("F2");
    const payment = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
    await payment.waitFor();
    const sold = await saveSale(page, payment);

    await sidebar(page).getByRole("button", { name: "Devoluciones", exact: true }).click();
    await page.getByRole("button", { name: "Sí, tengo la factura" }).click();
    await page.getByRole("textbox", { name: "Número de factura o remisión" }).fill(sold.toLowerCase());
    await page.getByRole("button", { name: "Buscar factura" }).click();
    await page.getByText(`${sold} encontrada`).waitFor();
    const validate = page.getByRole("button", { name: "Validar devolución · F2" });
    assert.equal(await validate.isDisabled(), true, "every line starts at 0");
    await page.getByRole("spinbutton", { name: "Cantidad de Arroz blanco 1 kg" }).fill("1");
    await screenshot(page, "returns-known-1440x900");
    await page.keyboard.press("F2");
    const check = page.getByRole("dialog", { name: "Todo claro antes de devolver" });
    await check.getByText("La devolución quedará ligada a la factura original.").waitFor();
    await check.getByRole("combobox", { name: "Motivo" }).selectOption({ label: "Producto defectuoso" });
    await page.keyboard.press("F2");

    const ticket = page.getByRole("dialog", { name: "Inventario actualizado. Cuenta clara." });
    await ticket.waitFor({ timeout: 15_000 });
    await ticket.getByText(`Factura original: ${sold}`).waitFor();
    const note = (await ticket.locator(".ticket-header__number").textContent()).trim();
    assert.match(note, /^NC-\d+$/);
    await ticket.getByText("Motivo: Producto defectuoso").waitFor();
    await screenshot(page, "returns-credit-note-1440x900");
    // The browser's print dialog would block a headless run; count the call.
    await page.evaluate(() => {
      window.__prints = 0;
      window.print = () => {
        window.__prints += 1;
      };
    });
    await ticket.getByRole("button", { name: "Imprimir ticket" }).click();
    assert.equal(await page.evaluate(() => window.__prints), 1);
    const width = await printedWidth(page, ticket, "Imprimir ticket");
    assert.ok(Math.abs(width - 74 * MM) < 1, `credit note printed ${width}px wide, expected 74 mm`);
    await ticket.getByRole("button", { name: "Cerrar" }).first().click();
    await page.getByText("¿Conoces el número de la factura?").waitFor();

    // Oil (12 900): the note's 4 500 and the rest in cash.
    await page.getByRole("tab", { name: "Facturación" }).click();
    await addProduct(page, "Aceite de girasol 1 L");
    await page.keyboard.press("F2");
    await payment.waitFor();
    await payment.getByText("Combinar pagos").click();
    await payment.getByRole("group", { name: "Pago 1" }).getByRole("textbox", { name: "Valor" }).fill("8400");
    await payment.getByRole("button", { name: "+ Otro pago" }).click();
    const second = payment.getByRole("group", { name: "Pago 2" });
    await second.getByRole("combobox", { name: "Medio" }).selectOption({ label: "Nota crédito" });
    await second.getByRole("combobox", { name: "Nota disponible" }).selectOption({ value: note });
    await payment.getByText("¡Total completo!").waitFor();
    await payment.getByRole("textbox", { name: "Efectivo recibido (para calcular cambio)" }).fill("10000");
    await screenshot(page, "returns-note-spent-1440x900");
    const spentIn = await saveSale(page, payment);
    assert.notEqual(spentIn, sold);

    // The note is used up: the next sale no longer offers it.
    const left = await page.evaluate(async () => {
      const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
      const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
      const headers = { Authorization: `Bearer ${JSON.parse(localStorage.getItem(tokenKey)).access_token}`, "x-tenant-id": sessionStorage.getItem(tenantKey) };
      const sales = await (await fetch("/v1/sales?limit=1", { headers })).json();
      const customer = sales.sales[0].customerId;
      const notes = await (await fetch(`/v1/sales-credit-notes?customerId=${customer}`, { headers })).json();
      return { payments: sales.sales[0].payments.map((p) => [p.paymentMethodName, p.amountCop, p.reference]), notes: notes.creditNotes };
    });
    assert.deepEqual(left.payments, [["Efectivo", 8400, ""], ["Nota crédito", 4500, note]]);
    assert.deepEqual(left.notes, []);
    await context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await saleScreen({ width: 1024, height: 700 });
    await sidebar(page).getByRole("button", { name: "Devoluciones", exact: true }).click();
    await page.getByRole("button", { name: "No, devolver manualmente" }).click();
    await page.getByRole("textbox", { name: "Producto" }).fill("café");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Enter");
    // The shared money field reads "1.5" as grouped digits; a decimal comma stays pending.
    await page.getByRole("textbox", { name: "Valor unitario" }).fill("1,5");
    await page.getByText("El valor no se cambió: escribe pesos enteros, sin decimales ni comas.").waitFor();
    await screenshot(page, "returns-manual-1024x700");
    await context.close();
  });
});
