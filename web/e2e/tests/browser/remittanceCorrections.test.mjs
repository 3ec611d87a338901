// Correcting a remittance in the browser: the owner sells one product by
// transfer, opens the remittance in "Gestionar facturas", sells two of it in
// cash instead, and the service answers the corrected document, its payment,
// its revision and the stock.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { useCounter } from "../../lib/counterHarness.mjs";
import { openInManager, readService, sellRemittance } from "./remittanceFixture.mjs";

const counter = useCounter();
const PRODUCT = "Café molido 250 g";

async function stockOf(page, locationId) {
  const [inventory] = await readService(page, ["/v1/inventory/bootstrap"]);
  const product = inventory.products.find((p) => p.name === PRODUCT);
  return { id: product.id, stock: product.locationStock[locationId] };
}

describe("remittance corrections", () => {
  for (const viewport of [{ width: 1440, height: 900 }, { width: 1024, height: 700 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    it(`corrects a remittance's quantity and payment at ${size}`, async () => {
      const { context, page } = await counter.launch(viewport);
      const number = await sellRemittance(page, PRODUCT);

      const [found] = await readService(page, [`/v1/sales?limit=1&number=${encodeURIComponent(number)}`]);
      const sold = found.sales[0];
      const unit = sold.lines[0].unitPriceCop;
      const before = await stockOf(page, sold.locationId);

      await openInManager(page, number);
      const quantity = page.getByRole("spinbutton", { name: "Cantidad del producto 1" });
      await quantity.fill("2");
      const pesos = (n) => `$ ${new Intl.NumberFormat("es-CO").format(n)}`;
      await page.getByRole("group", { name: "Totales de la corrección" }).getByText(`Total ${pesos(2 * unit)}`, { exact: true }).waitFor();
      await screenshot(page, `remittance-correction-editor-${size}`);
      await page.keyboard.press("F2");
      const dialog = page.getByRole("dialog", { name: "Valida la corrección y sus pagos" });
      await dialog.waitFor();
      await dialog.getByText("Efectivo", { exact: true }).click();
      await dialog.getByRole("textbox", { name: "Nota interna obligatoria" }).fill("El cliente llevó dos unidades");
      await screenshot(page, `remittance-correction-dialog-${size}`);
      await dialog.getByRole("button", { name: "Guardar corrección · F2" }).click();
      await page.getByText(`Remisión ${number} actualizada. Inventario y total quedaron conciliados.`).waitFor({ timeout: 15_000 });
      const saved = page.getByRole("dialog", { name: "Remisión" });
      await saved.waitFor();
      await saved.getByRole("button", { name: "Cerrar" }).click();
      await page.getByText(/^#1 · /).waitFor();
      await screenshot(page, `remittance-corrected-${size}`);

      const [again, history] = await readService(page, [
        `/v1/sales?limit=1&number=${encodeURIComponent(number)}`,
        `/v1/sales/${sold.id}/corrections`,
      ]);
      const corrected = again.sales[0];
      assert.equal(corrected.id, sold.id, "a direct correction keeps the document");
      assert.equal(corrected.totalCop, 2 * unit);
      assert.deepEqual(
        corrected.payments.map((p) => [p.paymentMethodName, p.amountCop]),
        [["Efectivo", 2 * unit]],
      );
      assert.deepEqual(
        history.corrections.map((c) => [c.revision, c.internalNote]),
        [[1, "El cliente llevó dos unidades"]],
      );
      const after = await stockOf(page, sold.locationId);
      assert.equal(after.stock, before.stock - 1, "one more unit left the warehouse");
      await context.close();
    });
  }
});
