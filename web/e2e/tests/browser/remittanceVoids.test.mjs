// Voiding a remittance in the browser: the owner sells, opens the document in
// "Gestionar facturas", hands the money back by transfer and sees it ANULADA.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { useCounter } from "../../lib/counterHarness.mjs";
import { openInManager, sellRemittance } from "./remittanceFixture.mjs";

const counter = useCounter();

describe("remittance voids", () => {
  for (const viewport of [{ width: 1440, height: 900 }, { width: 1024, height: 700 }]) {
    const size = `${viewport.width}x${viewport.height}`;
    it(`voids a remittance with a refund plan at ${size}`, async () => {
      const { context, page } = await counter.launch(viewport);
      const number = await sellRemittance(page, "Café molido 250 g");

      await openInManager(page, number);
      await page.getByRole("button", { name: "Anular factura" }).click();
      const plan = page.getByRole("combobox", { name: "Medio de devolución 1" });
      await plan.selectOption({ label: "Transferencia" });
      await page.getByRole("textbox", { name: "Nota interna obligatoria" }).fill("El cliente devolvió todo el pedido");
      await page.getByRole("checkbox", { name: /Confirmo que los productos están de regreso/ }).check();
      await screenshot(page, `remittance-void-${size}`);
      await page.getByRole("button", { name: "Confirmar anulación" }).click();
      await page.getByText(`${number} ANULADA. El original y el historial se conservan.`).waitFor({ timeout: 15_000 });
      await page.getByText("ANULADA", { exact: true }).first().waitFor();
      await page.getByText(/^Devolución: Transferencia · \$ /).waitFor();
      await screenshot(page, `remittance-voided-${size}`);
      assert.equal(await page.getByRole("button", { name: "Anular factura" }).count(), 0, "a voided document cannot be voided again");
      await context.close();
    });
  }
});
