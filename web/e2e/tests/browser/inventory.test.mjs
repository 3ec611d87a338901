// The stock view in the browser: the demo owner filters and searches the
// catalogue, corrects a product's name and still sees it after a reload, and
// opens an entry document ready to print.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { MM, printedWidth, screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

async function openInventory(page) {
  await sidebar(page).getByRole("button", { name: "Inventario", exact: true }).click();
  await page.getByRole("heading", { name: "Control de inventario y listas de precios" }).waitFor({ timeout: 20_000 });
  await page.getByText("30 referencias").waitFor();
}

async function signedIn(viewport) {
  const opened = await counter.launch(viewport);
  await signIn(opened.page, "dueno");
  await waitForShell(opened.page);
  await openInventory(opened.page);
  return opened;
}

describe("the inventory stock view", () => {
  it("filters, searches and keeps a corrected name after a reload", async () => {
    const { context, page } = await signedIn();
    await screenshot(page, "inventory-1440x900");
    const search = page.getByRole("searchbox", { name: "Buscar producto" });

    // The demo entry left two dairy lots about to expire.
    await page.getByRole("button", { name: /^Por vencer 2$/ }).click();
    await page.getByText("2 referencias").waitFor();
    await page.getByRole("button", { name: "Editar nombre de Yogur de fresa 1 L" }).waitFor();
    await page.getByRole("button", { name: "Editar nombre de Queso campesino 500 g" }).waitFor();
    await page.getByRole("button", { name: /^Todo el catálogo/ }).click();

    await page.getByRole("combobox", { name: "Grupo" }).selectOption({ label: "Bebidas" });
    await page.getByText("6 referencias").waitFor();
    await page.getByRole("button", { name: /^Para pedir 1$/ }).click();
    await page.getByText("1 referencias").waitFor();
    await page.getByRole("button", { name: "Editar nombre de Bolsa de hielo 2 kg" }).waitFor();
    await screenshot(page, "inventory-filtered-1440x900");
    await page.getByRole("button", { name: /^Todo el catálogo/ }).click();
    await page.getByRole("combobox", { name: "Grupo" }).selectOption({ label: "Todos los grupos" });

    await search.fill("cafe molido");
    await page.getByText("1 referencias").waitFor();
    await search.fill("7702001000073");
    await page.getByText("1 referencias").waitFor();
    await page.getByRole("button", { name: "Editar nombre de Sal refinada 500 g" }).click();
    const dialog = page.getByRole("dialog", { name: "Cambiar nombre del producto" });
    await dialog.getByRole("textbox", { name: "Nuevo nombre" }).fill("Sal marina 500 g");
    await screenshot(page, "inventory-edit-name-1440x900");
    await dialog.getByRole("button", { name: "Guardar cambio" }).click();
    await page.getByText("Nombre del producto actualizado y registrado en auditoría.").waitFor();
    await page.getByRole("button", { name: "Editar nombre de Sal marina 500 g" }).waitFor();

    await page.reload();
    if (await page.getByRole("heading", { name: "Abre tu caja" }).isVisible().catch(() => false)) {
      await signIn(page, "dueno");
    }
    await waitForShell(page);
    await openInventory(page);
    await page.getByRole("searchbox", { name: "Buscar producto" }).fill("sal marina");
    await page.getByText("1 referencias").waitFor();
    await page.getByRole("button", { name: "Editar nombre de Sal marina 500 g" }).waitFor();
    assert.equal(await page.getByRole("button", { name: "Editar nombre de Sal refinada 500 g" }).count(), 0);

    await page.getByRole("button", { name: "Abrir documento ENT-0001" }).click();
    const entryDocument = page.getByRole("dialog", { name: "Entrada de productos ENT-0001" });
    await entryDocument.getByText("Factura relacionada").waitFor();
    await entryDocument.getByText("Movimiento registrado en Quarvel POS.").waitFor();
    await screenshot(page, "inventory-document-1440x900");

    // What the print routine marks is all that prints: the ticket, not the page behind it.
    // The marks are set by hand, as printDocument sets them, so that they stay for the screenshot.
    await page.evaluate(() => {
      const ticket = document.querySelector("[role='dialog'] .print-document");
      document.body.setAttribute("data-quarvel-print-scope", "single");
      document.body.style.setProperty("--quarvel-print-width", ticket?.getAttribute("data-quarvel-print-width") ?? "");
      ticket?.setAttribute("data-quarvel-print-target", "true");
    });
    await page.emulateMedia({ media: "print" });
    await screenshot(page, "inventory-ticket-print-1440x900");
    // Hidden ancestors leave the accessibility tree, so these are found by their markup.
    assert.equal(await page.locator(".print-toolbar").isVisible(), false);
    assert.equal(await page.locator(".inventory-catalogue__title").isVisible(), false);
    assert.equal(await page.locator("[data-quarvel-print-target='true']").isVisible(), true);
    await page.emulateMedia({ media: "screen" });
    await page.evaluate(() => {
      document.body.removeAttribute("data-quarvel-print-scope");
      document.body.style.removeProperty("--quarvel-print-width");
      document.querySelector("[data-quarvel-print-target]")?.removeAttribute("data-quarvel-print-target");
    });

    // The ticket prints 74 mm wide (the 80 mm roll less its margins), also with its preview hidden.
    for (const preview of ["shown", "hidden"]) {
      if (preview === "hidden") await entryDocument.getByRole("button", { name: "Ocultar vista previa" }).click();
      const width = await printedWidth(page, entryDocument, "Imprimir ticket");
      assert.ok(Math.abs(width - 74 * MM) < 1, `preview ${preview}: ${width}px, expected 74 mm`);
    }
    await entryDocument.getByRole("button", { name: "Cerrar documento" }).click();
    await context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await signedIn({ width: 1024, height: 700 });
    await screenshot(page, "inventory-1024x700");
    await page.getByRole("button", { name: "Abrir documento SAL-0001" }).scrollIntoViewIfNeeded();
    await screenshot(page, "inventory-ledger-1024x700");
    await page.getByRole("button", { name: "Abrir documento SAL-0001" }).click();
    await page.getByRole("dialog", { name: "Salida de productos SAL-0001" }).getByText("Merma").first().waitFor();
    await screenshot(page, "inventory-document-1024x700");
    await context.close();
  });
});
