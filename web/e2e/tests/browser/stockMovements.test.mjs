// Entries and transfers in the browser: the owner receives two products,
// finds the entry in its report, and moves goods between the demo warehouses.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { MM, printedWidth, screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

async function openTask(page, label) {
  await sidebar(page).getByRole("button", { name: label, exact: true }).click();
}

async function addByCode(page, code) {
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  await search.fill(code);
  await search.press("Enter");
}

for (const viewport of [
  { width: 1440, height: 900 },
  { width: 1024, height: 700 },
]) {
  const size = `${viewport.width}x${viewport.height}`;
  describe(`stock movements at ${size}`, () => {
    it("records an entry of two products and finds it in the entry report", async () => {
      const { context, page } = await counter.launch(viewport);
      await signIn(page, "dueno");
      await waitForShell(page);
      await openTask(page, "Entrada de productos");
      await page.getByRole("heading", { name: "Entrada de productos" }).waitFor();
      await addByCode(page, "7702001000011");
      await addByCode(page, "DES-008");
      await page.getByRole("textbox", { name: "Cantidad de Arroz blanco 1 kg" }).fill("12,5");
      await page.getByRole("textbox", { name: "Factura" }).fill(`FV-${viewport.width}`);
      await screenshot(page, `stock-entry-capture-${size}`);

      await page.getByRole("button", { name: "Ingresar al inventario · F2" }).click();
      const confirm = page.getByRole("dialog", { name: "¿Registrar esta entrada de productos?" });
      await confirm.getByRole("textbox", { name: "Nota opcional" }).fill("Mercancía recibida completa");
      await screenshot(page, `stock-entry-confirm-${size}`);
      await confirm.getByRole("button", { name: "Confirmar movimiento" }).click();

      const document = page.getByRole("dialog", { name: /^Entrada de productos ENT-/ });
      await document.waitFor();
      const title = await document.getByRole("heading").first().textContent();
      const number = title.replace("Entrada de productos ", "").trim();
      await page.getByText(`${number} listo. Inventario actualizado y trazabilidad al día.`).waitFor();
      await screenshot(page, `stock-entry-document-${size}`);
      await document.getByRole("button", { name: "Cerrar documento" }).click();

      await openTask(page, "Reporte de entradas");
      await page.getByRole("heading", { name: "Reporte de entradas" }).waitFor();
      await page.getByRole("searchbox", { name: "Buscar movimiento" }).fill(number);
      const row = page.getByRole("button", { name: `Abrir documento ${number}` });
      await row.waitFor();
      const reportRow = page.getByRole("row").filter({ hasText: number });
      await reportRow.getByText(`FV-${viewport.width}`).waitFor();
      await reportRow.getByText("Mercancía recibida completa").waitFor();
      await screenshot(page, `stock-entry-report-${size}`);
      await context.close();
    });

    it("moves goods from the main warehouse to the north one", async () => {
      const { context, page } = await counter.launch(viewport);
      await signIn(page, "dueno");
      await waitForShell(page);
      await openTask(page, "Traslados entre bodegas");
      await page.getByRole("heading", { name: "Traslados entre bodegas" }).waitFor();
      const origin = page.getByRole("combobox", { name: "Bodega de origen" });
      assert.equal(await origin.locator("option:checked").textContent(), "Bodega principal");
      await page.getByRole("combobox", { name: "Bodega de destino" }).selectOption({ label: "Bodega Norte" });

      const search = page.getByRole("combobox", { name: "Buscar producto" });
      await search.fill("7702002000010");
      await search.press("Enter");
      const quantity = page.getByRole("textbox", { name: "Cantidad", exact: true });
      await quantity.fill("6");
      await quantity.press("Enter");
      await page.getByRole("textbox", { name: "Cantidad de Gaseosa cola 1,5 L" }).waitFor();
      await screenshot(page, `stock-transfer-capture-${size}`);

      await page.getByRole("button", { name: "Revisar traslado [F2]" }).click();
      await page.getByRole("button", { name: "Confirmar traslado [F2]" }).click();
      const voucher = page.getByRole("dialog", { name: /^Traslado entre bodegas TRS-/ });
      await voucher.waitFor();
      await voucher.getByText("6 unidades").first().waitFor();
      await voucher.getByText(/^Destino: \d+ → \d+$/).waitFor();
      await screenshot(page, `stock-transfer-voucher-${size}`);
      const width = await printedWidth(page, voucher, "Imprimir ticket");
      assert.ok(Math.abs(width - 74 * MM) < 1, `transfer voucher printed ${width}px wide, expected 74 mm`);
      await page.keyboard.press("Escape");
      await page.getByText(/^Traslado TRS-\d{6} guardado\. El inventario total no cambió\.$/).waitFor();

      await page.getByRole("button", { name: "Reporte de traslados" }).click();
      await page.getByRole("heading", { name: "Reporte de traslados" }).waitFor();
      await page.getByRole("button", { name: "Ver comprobante" }).first().waitFor();
      await screenshot(page, `stock-transfer-report-${size}`);
      await context.close();
    });
  });
}

describe("an entry cost of 15.000", () => {
  it("is typed key by key, shown grouped and recorded as 15 000 pesos", async () => {
    const { context, page } = await counter.launch({ width: 1440, height: 900 });
    await signIn(page, "dueno");
    await waitForShell(page);
    await openTask(page, "Entrada de productos");
    await page.getByRole("heading", { name: "Entrada de productos" }).waitFor();
    await addByCode(page, "DES-008");
    const cost = page.getByRole("textbox", { name: "Costo de Café molido 250 g" });
    await cost.fill("");
    await cost.pressSequentially("15000");
    assert.equal(await cost.inputValue(), "15.000");
    await page.getByRole("textbox", { name: "Cantidad de Café molido 250 g" }).fill("2");
    await page.getByRole("region", { name: "Totales del movimiento" }).getByText("$ 30.000").waitFor();
    await screenshot(page, "stock-entry-cost-15000-1440x900");
    await page.getByRole("button", { name: "Ingresar al inventario · F2" }).click();
    await page.getByRole("dialog", { name: "¿Registrar esta entrada de productos?" }).getByRole("button", { name: "Confirmar movimiento" }).click();
    const document = page.getByRole("dialog", { name: /^Entrada de productos ENT-/ });
    await document.waitFor();
    const number = (await document.getByRole("heading").first().textContent()).replace("Entrada de productos ", "").trim();

    const movements = await page.evaluate(async () => {
      const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
      const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
      const token = JSON.parse(localStorage.getItem(tokenKey)).access_token;
      const answer = await fetch("/v1/inventory/movements?limit=20", { headers: { Authorization: `Bearer ${token}`, "x-tenant-id": sessionStorage.getItem(tenantKey) } });
      return (await answer.json()).movements;
    });
    const saved = movements.find((m) => m.number === number);
    assert.ok(saved, `the service lists ${number}`);
    assert.deepEqual(saved.lines.map((l) => [l.quantity, l.unitCostCop]), [[2, 15000]]);
    await context.close();
  });
});
