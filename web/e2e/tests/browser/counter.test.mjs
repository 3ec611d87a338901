// The counter in an ordinary browser against the local service with its demo
// business: sign-in, tenant choice, the shell's tabs and sign-out.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { newPage, screenshot } from "../../lib/browser.mjs";
import { DEMO_PASSWORD, sidebar, signIn, startCounter, tabNames, waitForShell } from "../../lib/counterHarness.mjs";

let counter;

before(async () => {
  counter = await startCounter();
});

after(async () => {
  await counter?.stop();
});

// Every test is a fresh launch: a new browser context has no window session.
async function launch(viewport) {
  const opened = await newPage(counter.browser, counter.url, viewport);
  await opened.page.goto("/");
  await opened.page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
  return opened;
}

describe("sign-in", () => {
  it("signs the owner in by user name and keeps the session on reload only", async () => {
    const { context, page } = await launch();
    await screenshot(page, "sign-in-1440x900");
    await signIn(page, "dueno");
    await waitForShell(page);
    assert.equal(await page.getByRole("button", { name: "Abrir Mi cuenta" }).getByText("Tienda Demo", { exact: true }).count(), 1);
    assert.deepEqual(await tabNames(page), ["Facturación"]);
    await screenshot(page, "shell-owner-1440x900");

    await page.reload();
    await waitForShell(page);

    // Another window of the same browser is a fresh launch: the stored
    // hosted session is there, but the password is asked again.
    const second = await context.newPage();
    await second.goto("/");
    await second.getByRole("heading", { name: "Abre tu caja" }).waitFor();
    await context.close();
  });

  it("signs the operator in by e-mail and shows only the default modules", async () => {
    const { context, page } = await launch();
    await signIn(page, "  Cajero@Demo.Local ");
    await waitForShell(page);
    const entries = await sidebar(page).getByRole("button").allTextContents();
    assert.deepEqual(entries, ["Ventas", "Facturación", "Nueva venta", "Pedidos y rutas", "Devoluciones", "Todos los días", "Mis clientes", "Ranking de clientes", "Cartera", "Anticipos", "Cuadre de caja"]);
    assert.equal(await page.getByRole("button", { name: "Configuración" }).count(), 0);
    await page.getByRole("button", { name: "Abrir otra tarea" }).click();
    const menu = await page.getByRole("menu", { name: "Abrir tarea" }).getByRole("menuitem").allTextContents();
    assert.deepEqual(menu, ["×", "Facturación Abierta", "Pedidos y rutas", "Devoluciones", "Mis clientes", "Cartera", "Anticipos", "Cuadre de caja"]);
    await screenshot(page, "shell-operator-menu-1440x900");
    await context.close();
  });

  it("refuses a wrong password with its message", async () => {
    const { context, page } = await launch();
    await signIn(page, "dueno", "no-es-la-clave");
    await page.getByRole("alert").filter({ hasText: "Usuario o contraseña incorrectos. Revisa e intenta de nuevo." }).waitFor();
    await screenshot(page, "sign-in-wrong-password");
    await signIn(page, "dueno@demo.local", "tampoco-es");
    await page.getByRole("alert").filter({ hasText: "Usuario o contraseña incorrectos. Revisa e intenta de nuevo." }).waitFor();
    assert.equal(await sidebar(page).count(), 0);
    await context.close();
  });

  it("remembers the login on this device and signs out to the sign-in form", async () => {
    const { context, page } = await launch();
    await signIn(page, "dueno");
    await waitForShell(page);
    await page.getByRole("button", { name: "Cerrar sesión" }).click();
    await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
    assert.equal(await page.getByRole("textbox", { name: "USUARIO" }).inputValue(), "dueno");
    // Signed out for good: a reload does not bring the shell back.
    await page.reload();
    await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();

    await page.getByRole("checkbox", { name: "Recordar mi usuario en este equipo" }).uncheck();
    await signIn(page, "dueno");
    await waitForShell(page);
    await page.getByRole("button", { name: "Cerrar sesión" }).click();
    await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
    assert.equal(await page.getByRole("textbox", { name: "USUARIO" }).inputValue(), "");
    await context.close();
  });
});

describe("the shell", () => {
  it("rebuilds itself when the owner switches tenants", async () => {
    const { context, page } = await launch();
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
    const { context, page } = await launch();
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

describe("screens at the counter's sizes", () => {
  for (const viewport of [
    { width: 1440, height: 900 },
    { width: 1024, height: 700 },
  ]) {
    const size = `${viewport.width}x${viewport.height}`;

    it(`shows every screen at ${size}`, async () => {
      const { context, page } = await launch(viewport);
      await screenshot(page, `sign-in-${size}`);
      await page.getByRole("button", { name: "¿La olvidaste?" }).click();
      await page.getByRole("heading", { name: "Volvamos a vender" }).waitFor();
      await screenshot(page, `recovery-request-${size}`);
      await page.getByRole("button", { name: "Volver al inicio de sesión" }).click();

      await signIn(page, "dueno");
      await waitForShell(page);
      await sidebar(page).getByRole("button", { name: "Ranking de clientes" }).click();
      await page.getByRole("heading", { name: "Este módulo todavía no está disponible" }).waitFor();
      await screenshot(page, `shell-default-palette-${size}`);
      await page.getByRole("button", { name: "Abrir otra tarea" }).click();
      await screenshot(page, `shell-task-menu-${size}`);
      await page.getByRole("menuitem", { name: "Ocultar menú de tareas" }).click();
      await page.getByRole("button", { name: "Abrir Mi cuenta" }).click();
      await page.getByRole("dialog").getByRole("textbox", { name: "Usuario" }).waitFor();
      await page.getByRole("dialog").getByDisplayValue?.("dueno");
      await page.waitForFunction(() => document.querySelector(".account-dialog input")?.value === "dueno");
      await screenshot(page, `account-dialog-${size}`);
      await page.getByRole("button", { name: "Cerrar", exact: true }).click();
      await context.close();
    });

    it(`shows the launch tenant's palette at ${size}`, async () => {
      const opened = await newPage(counter.browser, counter.url, viewport);
      const { context, page } = opened;
      // The demo business has no launch tenant; its name is given to the
      // first demo tenant on the way to the page.
      await page.route("**/rest/v1/tenant_memberships**", async (route) => {
        const response = await route.fetch();
        const rows = await response.json();
        for (const row of rows) if (row.tenants?.display_name === "Tienda Demo") row.tenants.display_name = "Zelvarín Distribuciones";
        await route.fulfill({ response, json: rows });
      });
      await page.goto("/");
      await signIn(page, "dueno");
      await waitForShell(page);
      await page.getByRole("img", { name: "Logo de Zelvarín Distribuciones" }).waitFor();
      const accent = await page.locator(".app-shell").evaluate((el) => el.style.getPropertyValue("--color-accent"));
      assert.equal(accent, "#C4262C");
      await screenshot(page, `shell-launch-palette-${size}`);
      await context.close();
    });

    it(`shows the offline, setup and waiting screens at ${size}`, async () => {
      const { context, page } = await newPage(counter.browser, counter.url, viewport);
      await page.goto("/setup");
      await page.getByRole("heading", { name: "La creación de negocios todavía no está disponible" }).waitFor();
      assert.equal(await page.evaluate(() => document.body.classList.contains("tenant-setup-route")), true);
      await screenshot(page, `setup-pending-${size}`);
      await page.goto("/");
      await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
      await context.setOffline(true);
      await page.reload().catch(() => undefined);
      await page.getByRole("heading", { name: "Desbloquea este equipo" }).waitFor();
      await screenshot(page, `offline-unlock-${size}`);
      await context.close();
    });
  }
});

describe("account", () => {
  it("loads the owner's login identity in Mi cuenta", async () => {
    const { context, page } = await launch();
    await signIn(page, "dueno");
    await waitForShell(page);
    await page.getByRole("button", { name: "Abrir Mi cuenta" }).click();
    const dialog = page.getByRole("dialog", { name: "Tienda Demo" });
    await page.waitForFunction(() => document.querySelector(".account-dialog input")?.value === "dueno");
    assert.equal(await dialog.getByRole("textbox", { name: "Correo" }).inputValue(), "dueno@demo.local");
    assert.match(await dialog.textContent(), /Rol: Dirección/);
    await dialog.getByLabel("Clave actual").fill("no-es");
    await dialog.getByRole("button", { name: "Guardar datos de acceso" }).click();
    await dialog.getByRole("alert").waitFor();
    assert.equal(await dialog.getByLabel("Clave actual").inputValue(), "");
    void DEMO_PASSWORD;
    await context.close();
  });
});
