// Commercial settings reach the counter through the local service: the owner
// turns own credit on with at most two open credit sales, and the operator
// sells on credit twice at the sale screen and is refused the third time; the
// owner takes opening and closing away from cashiers and the operator can no
// longer open the register, while the sale screen keeps selling.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";
import { openSection, openSettings } from "./settingsFixture.mjs";

const counter = useCounter();

// One unit of rice sold at the sale screen to Carlos Andrés Pérez on own
// credit. Answers the saved document's number, or the refusal the dialog shows.
async function sellOnCredit(page) {
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  await search.fill("Arroz blanco 1 kg");
  await page.getByRole("option").filter({ hasText: "Arroz blanco 1 kg" }).getByRole("button").click();
  await page.getByRole("button", { name: "Agregar" }).click();
  await search.and(page.locator(":focus")).waitFor();
  await page.getByRole("button", { name: /Buscar o crear cliente/ }).click();
  const chooser = page.getByRole("dialog", { name: "Encuentra un cliente" });
  await chooser.getByRole("list", { name: "Clientes encontrados" }).getByRole("button", { name: /Carlos Andrés Pérez/ }).click();
  await chooser.waitFor({ state: "detached" });
  await page.keyboard.press("F2");
  const dialog = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
  await dialog.getByText("Otro medio", { exact: true }).click();
  await dialog.getByRole("combobox", { name: "Selecciona el medio" }).selectOption({ label: "Crédito propio" });
  await dialog.getByText(/Vence en 30 días · un solo pago · sin interés/).waitFor();
  await dialog.getByRole("button", { name: "Guardar venta y preparar · F2" }).click();
  const document = page.getByRole("dialog", { name: "Remisión" });
  const refusal = dialog.getByRole("alert");
  await document.or(refusal).first().waitFor({ timeout: 15_000 });
  if (await refusal.isVisible()) return { refusal: (await refusal.textContent()).trim(), dialog };
  const number = (await document.locator(".sale-document__number").textContent()).trim();
  await document.getByRole("button", { name: "Cerrar" }).click();
  await dialog.getByRole("button", { name: "Volver" }).click();
  await page.getByText(`¡Venta ${number} guardada! Gran trabajo: una venta más que impulsa el negocio.`).waitFor();
  return { number };
}

describe("commercial settings at the counter", () => {
  it("limits open credit sales and takes the register away from cashiers", async () => {
    const owner = await counter.launch({ width: 1440, height: 900 });
    await signIn(owner.page, "dueno");
    await waitForShell(owner.page);
    await openSettings(owner.page);
    const cash = await openSection(owner.page, "Reglas de caja");

    // The demo sells on credit already: the owner switches it off first, then
    // on again with the limit.
    const credit = await openSection(owner.page, "Ventas a crédito");
    const onOff = credit.locator("label", { has: owner.page.getByRole("switch") });
    await onOff.click();
    assert.equal(await credit.getByRole("switch").isChecked(), false);
    await credit.getByRole("button", { name: "Guardar Crédito propio" }).click();
    await credit.getByText("Crédito propio quedó desactivado para nuevas ventas.").waitFor();
    await onOff.click();
    assert.equal(await credit.getByRole("switch").isChecked(), true);
    await credit.getByText("Limitar créditos activos por cliente").click();
    await credit.getByLabel("Máximo de facturas a crédito pendientes").selectOption("2");
    await credit.getByRole("button", { name: "Guardar Crédito propio" }).click();
    await credit.getByText("Crédito propio quedó listo. Cartera ya está disponible en Mis clientes.").waitFor();
    await screenshot(owner.page, "settings-credit-1440x900");

    await cash.getByRole("button", { name: "Autorizar saldo inicial" }).waitFor();
    await cash.getByLabel("Saldo inicial configurado").fill("100000");
    await cash.getByRole("button", { name: "Autorizar saldo inicial" }).click();
    await cash.getByText("Saldo inicial guardado por Dirección. El cambio quedó auditado.").waitFor();
    await cash.getByText("El cajero puede abrir y cerrar").click();
    await cash.getByRole("button", { name: "Guardar reglas de caja" }).click();
    await cash.getByText("Reglas de caja guardadas. Cada turno quedará bien separado.").waitFor();
    await screenshot(owner.page, "settings-cash-rules-1440x900");

    // The other sections as the owner finds them, at both window sizes.
    const sections = [
      ["Presentación y datos de factura", "settings-billing"],
      ["Productos repetidos", "settings-repeated"],
      ["Reglas de facturación", "settings-price-rules"],
      ["Medios de pago", "settings-payment-methods"],
    ];
    for (const [title, name] of sections) {
      const region = await openSection(owner.page, title);
      await region.waitFor();
      await region.scrollIntoViewIfNeeded();
      await screenshot(owner.page, `${name}-1440x900`);
      await owner.page.setViewportSize({ width: 1024, height: 700 });
      await region.scrollIntoViewIfNeeded();
      await screenshot(owner.page, `${name}-1024x700`);
      await owner.page.setViewportSize({ width: 1440, height: 900 });
      await openSection(owner.page, title);
    }
    await owner.context.close();

    const operator = await counter.launch({ width: 1440, height: 900 });
    await signIn(operator.page, "cajero");
    await waitForShell(operator.page);
    // Billing never waits for the register, which cashiers may no longer open.
    const search = operator.page.getByRole("textbox", { name: "Buscar producto" });
    const gate = operator.page.getByRole("button", { name: "Continuar por ahora" });
    await search.or(gate).first().waitFor({ timeout: 20_000 });
    if (await gate.isVisible()) await gate.click();
    const first = await sellOnCredit(operator.page);
    const second = await sellOnCredit(operator.page);
    assert.match(first.number ?? first.refusal, /^REM-\d+$/);
    assert.match(second.number ?? second.refusal, /^REM-\d+$/);
    const third = await sellOnCredit(operator.page);
    assert.equal(third.refusal, "El cliente ya tiene 2 facturas pendientes a crédito. Máximo permitido: 2.");
    await screenshot(operator.page, "sale-credit-limit-1440x900");
    await third.dialog.getByRole("button", { name: "Volver" }).click();

    await sidebar(operator.page).getByRole("button", { name: "Cuadre de caja" }).click();
    await operator.page.getByLabel("¿Quién queda a cargo de esta caja?").fill("Caja Principal");
    await operator.page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await operator.page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await operator.page.getByRole("button", { name: "Abrir caja y empezar a vender" }).click();
    await operator.page.getByText("Dirección no permite que el cajero abra o cierre esta caja.", { exact: false }).waitFor();
    await screenshot(operator.page, "cash-open-refused-1440x900");
    await operator.context.close();
  });
});
