// Every screen of the sign-in and the shell at the counter's two window
// sizes, with the default palette and the launch tenant's, kept as
// screenshots under artifacts/.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const counter = useCounter();

describe("screens at the counter's sizes", () => {
  for (const viewport of [
    { width: 1440, height: 900 },
    { width: 1024, height: 700 },
  ]) {
    const size = `${viewport.width}x${viewport.height}`;

    it(`shows every screen at ${size}`, async () => {
      const { context, page } = await counter.launch(viewport);
      await screenshot(page, `sign-in-${size}`);
      await page.getByRole("button", { name: "¿La olvidaste?" }).click();
      await page.getByRole("heading", { name: "Volvamos a vender" }).waitFor();
      await screenshot(page, `recovery-request-${size}`);
      await page.getByRole("button", { name: "Volver al inicio de sesión" }).click();

      await signIn(page, "dueno");
      await waitForShell(page);
      await sidebar(page).getByRole("button", { name: "Ranking de clientes" }).click();
      await page.getByRole("heading", { name: "Mis clientes", exact: true }).waitFor({ timeout: 20_000 });
      await screenshot(page, `shell-default-palette-${size}`);
      await page.getByRole("button", { name: "Abrir otra tarea" }).click();
      await screenshot(page, `shell-task-menu-${size}`);
      await page.getByRole("menuitem", { name: "Ocultar menú de tareas" }).click();
      await page.getByRole("button", { name: "Abrir Mi cuenta" }).click();
      await page.getByRole("dialog").getByRole("textbox", { name: "Usuario" }).waitFor();
      await page.waitForFunction(() => document.querySelector(".account-dialog input")?.value === "dueno");
      await screenshot(page, `account-dialog-${size}`);
      await page.getByRole("button", { name: "Cerrar", exact: true }).click();

      // Where a recovery link lands, with the session it brings.
      await page.goto("/?password-recovery=1");
      await page.getByRole("heading", { name: "Define tu nueva clave" }).waitFor();
      await screenshot(page, `new-password-${size}`);
      await page.getByRole("button", { name: "Cancelar y volver" }).click();
      await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
      assert.equal(new URL(page.url()).search, "");
      await context.close();
    });

    it(`shows the launch tenant's palette at ${size}`, async () => {
      const opened = await counter.newPage(viewport);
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
      const { context, page } = await counter.newPage(viewport);
      await page.goto("/setup");
      await page.getByRole("heading", { name: "Crea los accesos de tu tenant" }).waitFor();
      assert.equal(await page.evaluate(() => document.body.classList.contains("tenant-setup-route")), true);
      await screenshot(page, `setup-${size}`);
      await page.goto("/");
      await page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
      // A browser that reports itself offline from the start of the page.
      await page.addInitScript(() => Object.defineProperty(Navigator.prototype, "onLine", { configurable: true, get: () => false }));
      await page.reload();
      await page.getByRole("heading", { name: "Desbloquea este equipo" }).waitFor();
      await screenshot(page, `offline-unlock-${size}`);
      await context.close();
    });
  }
});
