// The remittance the correction and void tests start from: the owner signed in
// sells one unit of a product paid by another method than cash, and opens the
// remittance in "Gestionar facturas". The sales report's and the assistant's
// tests sell through the same steps.
import { sidebar, signIn, waitForShell } from "../../lib/counterHarness.mjs";

// Signs the owner in on `page`, sells one `product` paid by "Otro medio" and
// answers the remittance's number, with the sale screen back and empty.
export async function sellRemittance(page, product) {
  await signIn(page, "dueno");
  await waitForShell(page);
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  const gate = page.getByRole("button", { name: "Continuar por ahora" });
  await search.or(gate).first().waitFor({ timeout: 20_000 });
  if (await gate.isVisible()) await gate.click();
  await search.fill(product);
  await page.getByRole("option").filter({ hasText: product }).getByRole("button").click();
  await page.getByRole("button", { name: "Agregar" }).click();
  await page.keyboard.press("F2");
  const payment = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
  await payment.waitFor();
  await payment.getByText("Otro medio").click();
  return saveRemittance(page, payment);
}

// Saves the sale of the open payment dialog `payment`, closes the remittance
// it shows and the dialog, and answers the remittance's number.
export async function saveRemittance(page, payment) {
  await payment.getByRole("button", { name: "Guardar venta y preparar · F2" }).click();
  const document = page.getByRole("dialog", { name: "Remisión" });
  await document.waitFor({ timeout: 15_000 });
  const number = (await document.locator(".sale-document__number").textContent()).trim();
  await document.getByRole("button", { name: "Cerrar" }).click();
  await payment.getByRole("button", { name: "Volver" }).click();
  return number;
}

// Waits for the sale screen, passing the cash gate's "Continuar por ahora"
// when the register is not open yet.
export async function saleScreen(page) {
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  const gate = page.getByRole("button", { name: "Continuar por ahora" });
  await search.or(gate).first().waitFor({ timeout: 20_000 });
  if (await gate.isVisible()) await gate.click();
  await search.waitFor();
}

// Sells `quantity` (default one) of `product` as a remittance paid in cash and
// answers its number, with the sale screen back and empty.
export async function sell(page, product, quantity) {
  const search = page.getByRole("textbox", { name: "Buscar producto" });
  await search.fill(product);
  await page.getByRole("option").filter({ hasText: product }).getByRole("button").click();
  if (quantity) await page.getByRole("textbox", { name: "Cantidad" }).fill(quantity);
  await page.getByRole("button", { name: "Agregar" }).click();
  await search.and(page.locator(":focus")).waitFor();
  await page.keyboard.press("F2");
  const payment = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
  await payment.waitFor();
  return saveRemittance(page, payment);
}

// Opens the document `number` in "Gestionar facturas".
export async function openInManager(page, number) {
  await sidebar(page).getByRole("button", { name: "Gestionar facturas", exact: true }).click();
  await page.getByRole("textbox", { name: "Número de factura o remisión" }).fill(number);
  await page.getByRole("button", { name: "Buscar", exact: true }).click();
}

// Reads each of `paths` from the service with the page's own session.
export function readService(page, paths) {
  return page.evaluate(async (list) => {
    const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
    const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
    const headers = { Authorization: `Bearer ${JSON.parse(localStorage.getItem(tokenKey)).access_token}`, "x-tenant-id": sessionStorage.getItem(tenantKey) };
    const out = [];
    for (const path of list) out.push(await (await fetch(path, { headers })).json());
    return out;
  }, paths);
}
