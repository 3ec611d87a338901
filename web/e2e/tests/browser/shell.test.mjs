// The shell in the browser: the owner's tenant switcher and the question
// asked before a task opens twice.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, tabNames, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

describe("the shell", () => {
  it("rebuilds itself when the owner switches tenants", async () => {
    const { context, page } = await counter.launch();
    await signIn(page, "dueno");
    await waitForShell(page);
    await sidebar(page).getByRole("button", { name: "Cuadre de caja" }).click();
    assert.deepEqual(await tabNames(page), ["Facturación", "Cuadre de caja"]);
    await page.getByRole("combobox", { name: "Empresa activa" }).selectOption({ label: "Tienda Demo Norte" });
    await page.getByRole("button", { name: "Abrir Mi cuenta" }).getByText("Tienda Demo Norte").waitFor();
    assert.deepEqual(await tabNames(page), ["Facturación"]);
    // The choice holds for this window session.
    await page.reload();
    await waitForShell(page);
    await page.getByRole("button", { name: "Abrir Mi cuenta" }).getByText("Tienda Demo Norte").waitFor();
    await context.close();
  });

  it("asks before opening a task twice and honours each answer", async () => {
    const { context, page } = await counter.launch();
    await signIn(page, "dueno");
    await waitForShell(page);
    const newSale = sidebar(page).getByRole("button", { name: "Nueva venta" });
    const dialog = page.getByRole("dialog", { name: "¿Cómo quieres continuar?" });

    await newSale.click();
    await dialog.waitFor();
    await screenshot(page, "shell-duplicate-tab-dialog");
    await dialog.getByRole("button", { name: "Abrir nueva pestaña" }).click();
    assert.deepEqual(await tabNames(page), ["Facturación 1", "Facturación 2"]);

    await page.getByRole("tab", { name: "Facturación 1" }).click();
    await newSale.click();
    await dialog.getByRole("button", { name: "Seguir en la abierta" }).click();
    assert.equal(await page.getByRole("tab", { selected: true }).textContent(), "Facturación 2");

    await newSale.click();
    await dialog.getByRole("button", { name: "Cancelar" }).click();
    await newSale.click();
    await page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 0);
    assert.deepEqual(await tabNames(page), ["Facturación 1", "Facturación 2"]);

    await page.getByRole("button", { name: "Cerrar Facturación 1" }).click();
    assert.deepEqual(await tabNames(page), ["Facturación"]);
    await context.close();
  });
});
