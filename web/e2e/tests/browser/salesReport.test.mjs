// The sales report in the browser: the cashier sells twice and returns one
// unit, the owner reads the net figures with costs and exports the workbook,
// and the cashier, without the report turned on, is refused by the service.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";
import { saleScreen, sell } from "./remittanceFixture.mjs";

const counter = useCounter();

async function signedIn(who, viewport) {
  const opened = await counter.launch(viewport);
  await signIn(opened.page, who);
  await waitForShell(opened.page);
  return opened;
}

async function returnOne(page, sold, product) {
  await sidebar(page).getByRole("button", { name: "Devoluciones", exact: true }).click();
  await page.getByRole("button", { name: "Sí, tengo la factura" }).click();
  await page.getByRole("textbox", { name: "Número de factura o remisión" }).fill(sold);
  await page.getByRole("button", { name: "Buscar factura" }).click();
  await page.getByText(`${sold} encontrada`).waitFor();
  await page.getByRole("spinbutton", { name: `Cantidad de ${product}` }).fill("1");
  await page.keyboard.press("F2");
  const check = page.getByRole("dialog", { name: "Todo claro antes de devolver" });
  await check.getByRole("combobox", { name: "Motivo" }).selectOption({ label: "Producto defectuoso" });
  await page.keyboard.press("F2");
  const ticket = page.getByRole("dialog", { name: "Inventario actualizado. Cuenta clara." });
  await ticket.waitFor({ timeout: 15_000 });
  await ticket.getByRole("button", { name: "Cerrar" }).first().click();
}

// The service's answer to a direct call with the page's own session.
function directReport(page) {
  return page.evaluate(async () => {
    const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
    const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
    const headers = { Authorization: `Bearer ${JSON.parse(localStorage.getItem(tokenKey)).access_token}`, "x-tenant-id": sessionStorage.getItem(tenantKey) };
    const answer = await fetch("/v1/reports/sales", { headers });
    return { status: answer.status, body: await answer.text() };
  });
}

const tile = (page, label) => page.locator(".sales-report-tile").filter({ has: page.getByText(label, { exact: true }) }).locator(".sales-report-tile__value");

describe("sales report", () => {
  it("nets a return out of the day's sales, shows the owner the costs and exports the workbook", async () => {
    const cashier = await signedIn("cajero");
    await saleScreen(cashier.page);
    const rice = await sell(cashier.page, "Arroz blanco 1 kg", "2"); // 9 000, cost 6 400
    await sell(cashier.page, "Aceite de girasol 1 L"); // 12 900, cost 8 900
    await returnOne(cashier.page, rice, "Arroz blanco 1 kg"); // 4 500 back, cost 3 200 back
    assert.equal(await sidebar(cashier.page).getByRole("button", { name: "Reporte de ventas" }).count(), 0, "off for operators by default");
    const refused = await directReport(cashier.page);
    assert.equal(refused.status, 403);
    assert.doesNotMatch(refused.body, /costCop/);
    await cashier.context.close();

    const owner = await signedIn("dueno");
    const { page } = owner;
    await sidebar(page).getByRole("button", { name: "Reporte de ventas" }).click();
    await page.getByText("2 tickets · 3 unidades").waitFor({ timeout: 15_000 });
    assert.equal(await tile(page, "Ventas netas").textContent(), "$ 17.400");
    assert.equal(await tile(page, "Costo").textContent(), "$ 12.100");
    assert.equal(await tile(page, "Utilidad bruta").textContent(), "$ 5.300");
    assert.equal(await tile(page, "Margen bruto").textContent(), "30%");
    await page.getByText(`Devolución · ${rice}`).waitFor();
    await page.getByText("Stock actual, no histórico del período.").or(page.getByText("Próximos a vencer: no disponible.", { exact: false })).first().waitFor();
    await screenshot(page, "sales-report-1440x900");
    await page.locator(".sales-report__insights").evaluate((el) => el.scrollIntoView({ block: "start" }));
    await screenshot(page, "sales-report-insights-1440x900");

    const download = page.waitForEvent("download");
    await page.getByRole("button", { name: "↓ Descargar Excel" }).click();
    const file = await download;
    assert.match(file.suggestedFilename(), /^reporte-ventas-\d{4}-\d{2}-\d{2}-\d{4}-\d{2}-\d{2}\.xlsx$/);
    // The workbook's parts are stored uncompressed: its sheets read as text.
    const workbook = readFileSync(await file.path()).toString("utf8");
    for (const sheet of ["Resumen", "Remisiones", "Facturas electrónicas", "Devoluciones", "Productos vendidos"]) assert.ok(workbook.includes(`name="${sheet}"`), sheet);
    assert.ok(workbook.includes(">Costo reintegrado<"), "the owner's workbook carries the costs");
    assert.ok(workbook.includes("<v>17400</v>"), "net sales in the summary");
    const answer = await directReport(page);
    assert.equal(answer.status, 200);
    assert.equal(JSON.parse(answer.body).summary.netSalesCop, 17400);

    await page.getByRole("button", { name: rice }).click();
    const detail = page.getByRole("dialog", { name: rice });
    await detail.getByText("Venta registrada").waitFor();
    await screenshot(page, "sales-report-detail-1440x900");
    await detail.getByRole("button", { name: "Ver e imprimir remisión" }).click();
    const printed = page.getByRole("dialog", { name: "Remisión" });
    await printed.locator(".sale-document__number").filter({ hasText: rice }).waitFor();
    await printed.getByRole("button", { name: "Cerrar" }).first().click();
    await detail.getByRole("button", { name: "Cerrar factura", exact: true }).click();

    // The owner turns the report on for operators.
    await page.getByRole("button", { name: "Configuración", exact: true }).click();
    await page.getByRole("button", { name: "Abrir o cerrar configuración: Permisos" }).click();
    const permissions = page.getByRole("region", { name: "Permisos" });
    const reportSwitch = permissions.getByRole("switch", { name: /^Reporte de ventas/ });
    await reportSwitch.waitFor({ state: "attached" });
    if (!(await reportSwitch.isChecked())) await permissions.getByText("Reporte de ventas", { exact: true }).click();
    await permissions.getByRole("button", { name: "Guardar módulos del equipo" }).click();
    await permissions.getByText("Módulos del equipo guardados. Dirección conserva acceso completo.").waitFor();
    await owner.context.close();

    // The cashier now reads the report, without a cost on the page or in the answer.
    const again = await signedIn("cajero");
    await sidebar(again.page).getByRole("button", { name: "Reporte de ventas" }).click();
    await again.page.getByText("2 tickets · 3 unidades").waitFor({ timeout: 15_000 });
    assert.equal(await tile(again.page, "Ventas netas").textContent(), "$ 17.400");
    assert.equal(await again.page.locator(".sales-report-tile").filter({ hasText: "Costo" }).count(), 0);
    assert.equal(await again.page.getByRole("columnheader", { name: "Utilidad" }).count(), 0);
    const seen = await directReport(again.page);
    assert.equal(seen.status, 200);
    assert.doesNotMatch(seen.body, /costCop|profitCop|lineCostCop|grossProfitCop/);
    await screenshot(again.page, "sales-report-operator-1440x900");
    await again.context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await signedIn("dueno", { width: 1024, height: 700 });
    await sidebar(page).getByRole("button", { name: "Reporte de ventas" }).click();
    await page.getByText("Mostrando las ventas de hoy.").waitFor();
    await page.locator(".sales-report__count").filter({ hasText: "ticket" }).waitFor({ timeout: 15_000 });
    await screenshot(page, "sales-report-1024x700");
    await page.getByRole("button", { name: "Ver desglose →" }).click();
    await page.locator(".sales-report__tiles-card").evaluate((el) => el.scrollIntoView({ block: "start" }));
    await screenshot(page, "sales-report-breakdown-1024x700");
    await page.locator(".sales-report__table-wrap").evaluate((el) => el.scrollIntoView({ block: "start" }));
    await screenshot(page, "sales-report-list-1024x700");
    await page.locator(".sales-report__insights").evaluate((el) => el.scrollIntoView({ block: "start" }));
    await screenshot(page, "sales-report-insights-1024x700");
    await context.close();
  });
});
