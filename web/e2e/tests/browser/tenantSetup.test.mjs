// The tenant setup in the browser: a new shop goes through the nine steps,
// reading its RUT from a PDF made here with groff, creates its business
// against the local service, lands in its own application signed in and
// sells once.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

// The numbered boxes of the tax registration form, as a one-page PDF.
const RUT_TEXT = [
  "Formulario del Registro Único Tributario Hoja Principal",
  "5. Número de Identificación Tributaria (NIT) 9 0 1 2 3 4 5 6 7 6. DV 7 12. Dirección seccional Medellín",
  "24. Tipo de contribuyente Persona jurídica 25. Tipo de documento NIT 26. Número de Identificación 901234567",
  "35. Razón social PANADERÍA DOÑA ANA S.A.S. 36. Nombre comercial Panadería Doña Ana 37. Sigla",
  "39. Departamento Antioquia 40. Ciudad/Municipio Medellín 41. Dirección principal CL 10 5 20",
  "42. Correo electrónico contacto@panaderia.co 43. Código postal 050021 44. Teléfono 1 3001234567 45. Teléfono 2",
  "46. Código 1081 47. Fecha inicio actividad 20190301",
].join("\n");

const folder = mkdtempSync(path.join(tmpdir(), "qpos-rut-"));
after(() => rmSync(folder, { recursive: true, force: true }));

function rutPdf() {
  const source = path.join(folder, "rut.tr");
  writeFileSync(source, `.ll 7.5i\n.nf\n${RUT_TEXT}\n`);
  const file = path.join(folder, "RUT Panadería.pdf");
  writeFileSync(file, execFileSync("groff", ["-Kutf8", "-Tpdf", source]));
  return file;
}

async function next(page) {
  await page.getByText("Bien. Este paso ya está listo.").waitFor();
  await page.getByRole("button", { name: "Guardar y continuar →" }).click();
}

// A product with stock in the new tenant, through the service with the
// session the setup installed (the new shop has no catalogue yet).
async function seedProduct(page) {
  return page.evaluate(async () => {
    const tokenKey = Object.keys(localStorage).find((k) => /^sb-.*-auth-token$/.test(k));
    const tenantKey = Object.keys(sessionStorage).find((k) => k.startsWith("quarvel-pos:v1:tenant:"));
    const headers = {
      Authorization: `Bearer ${JSON.parse(localStorage.getItem(tokenKey)).access_token}`,
      "x-tenant-id": sessionStorage.getItem(tenantKey),
      "Content-Type": "application/json",
    };
    const boot = await (await fetch("/v1/inventory/bootstrap", { headers })).json();
    const created = await fetch("/v1/products", {
      method: "POST",
      headers,
      body: JSON.stringify({
        name: "Pan de bono",
        salePriceCop: 2500,
        salePriceIncludesTax: true,
        costPriceCop: 1200,
        costPriceIncludesTax: true,
        taxRate: 0,
        lowStockThreshold: 5,
        priceLists: [],
        initialStock: 40,
        locationId: boot.locations[0].id,
      }),
    });
    return { status: created.status, warehouse: boot.locations[0].name };
  });
}

describe("the tenant setup", () => {
  it("creates a business from its RUT and sells in it", async () => {
    const { context, page } = await counter.newPage();
    await page.goto("/setup");
    await page.getByRole("heading", { name: "Crea los accesos de tu tenant" }).waitFor();

    await page.getByLabel("Nombre *", { exact: true }).fill("Ana Restrepo");
    await page.getByLabel("Nombre de usuario *").fill("ana.panaderia");
    await page.getByLabel("Correo *").fill("ana@panaderia.co");
    await page.getByLabel("Contraseña *").fill("secreto-ana-1");
    await screenshot(page, "setup-users-1440x900");
    await next(page);
    const stored = await page.evaluate(() => localStorage.getItem("quarvel-pos-tenant-setup-staging-v1"));
    assert.match(stored, /ana\.panaderia/);
    assert.doesNotMatch(stored, /secreto-ana-1/, "the stored draft never holds a password");

    await page.getByRole("heading", { name: "Cuéntanos de tu negocio" }).waitFor();
    await page.getByLabel("Seleccionar archivo RUT").setInputFiles(rutPdf());
    await page.getByText("✓ ¡Listo! Revisa los datos antes de continuar.").waitFor({ timeout: 30_000 });
    assert.equal(await page.getByLabel("NIT o cédula del negocio *").inputValue(), "901234567");
    assert.equal(await page.getByLabel("Dígito de verificación").inputValue(), "7");
    assert.equal(await page.getByLabel("Nombre de tu negocio *").inputValue(), "Panadería Doña Ana");
    assert.equal(await page.getByLabel("Correo del negocio *").inputValue(), "contacto@panaderia.co");
    assert.equal(await page.getByLabel("Ciudad *").inputValue(), "Medellín");
    await screenshot(page, "setup-business-rut-1440x900");
    await next(page);

    for (const heading of ["Así trabajas cada día", "¿Cómo recibes el dinero?", "Dejemos lista la caja", "Haz tuyos los documentos", "¿En qué punto estás con la DIAN?"]) {
      await page.getByRole("heading", { name: heading }).waitFor();
      await next(page);
    }
    await page.getByRole("heading", { name: "Revisa tu Quarvel POS" }).waitFor();
    await page.getByText("Medellín · 3001234567").waitFor();
    await screenshot(page, "setup-review-1440x900");
    await next(page);

    await page.getByRole("button", { name: "Crear mi POS y vender →" }).click();
    await page.getByRole("heading", { name: "Tu POS está listo" }).waitFor({ timeout: 30_000 });
    await page.getByText("Creamos 1 usuario y activamos Dirección con Torvane BETA.").waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("quarvel-pos-tenant-setup-staging-v1")), null);
    await screenshot(page, "setup-done-1440x900");

    const seeded = await seedProduct(page);
    assert.equal(seeded.status, 201);

    await page.getByRole("link", { name: "Entrar a mi Quarvel POS" }).click();
    await waitForShell(page);
    await page.getByRole("button", { name: /Abrir Mi cuenta/ }).getByText("Panadería Doña Ana").waitFor();

    const search = page.getByRole("textbox", { name: "Buscar producto" });
    const gate = page.getByRole("button", { name: "Continuar por ahora" });
    await search.or(gate).first().waitFor({ timeout: 20_000 });
    if (await gate.isVisible()) await gate.click();
    await search.fill("Pan de bono");
    await page.getByRole("option").filter({ hasText: "Pan de bono" }).getByRole("button").click();
    await page.getByRole("textbox", { name: "Cantidad" }).fill("3");
    await page.getByRole("button", { name: "Agregar" }).click();
    await search.and(page.locator(":focus")).waitFor();
    await page.getByRole("cell", { name: /^Pan de bono/ }).waitFor();
    await screenshot(page, "setup-first-cart-1440x900");
    await page.getByRole("button", { name: "Validar factura · F2" }).click();
    const dialog = page.getByRole("dialog", { name: "Verifica los datos de la factura" });
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "Guardar venta y preparar · F2" }).click();
    const document = page.getByRole("dialog", { name: "Remisión" });
    await document.waitFor({ timeout: 15_000 });
    const number = (await document.locator(".sale-document__number").textContent()).trim();
    assert.match(number, /^REM-\d+$/);
    await document.getByText("Panadería Doña Ana").first().waitFor();
    await screenshot(page, "setup-first-sale-1440x900");
    await context.close();
  });
});
