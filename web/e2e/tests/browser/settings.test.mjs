// The settings page in the browser: the owner hides a module from operators
// and gives a new operator an access; that operator then signs in without it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { animationsDone, screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";
import { fillOperatorForm, openSection, openSettings } from "./settingsFixture.mjs";

const counter = useCounter();
const OPERATOR_PASSWORD = "caja-nueva-42";

describe("the settings page", () => {
  it("hides a module from operators and creates an operator who signs in without it", async () => {
    const owner = await counter.launch();
    await signIn(owner.page, "dueno");
    await waitForShell(owner.page);
    await openSettings(owner.page);
    await screenshot(owner.page, "settings-closed-1440x900");

    const permissions = await openSection(owner.page, "Permisos");
    const cash = permissions.getByRole("switch", { name: /^Cuadre de caja/ });
    await cash.waitFor({ state: "attached" });
    assert.equal(await cash.isChecked(), true);
    await permissions.getByText("Cuadre de caja", { exact: true }).click();
    assert.equal(await cash.isChecked(), false);
    await permissions.getByRole("button", { name: "Guardar módulos del equipo" }).click();
    await permissions.getByText("Módulos del equipo guardados. Dirección conserva acceso completo.").waitFor();
    await screenshot(owner.page, "settings-permissions-1440x900");

    const accesses = await openSection(owner.page, "Accesos de operadores");
    await accesses.getByText("Caja Principal").waitFor();
    const form = await fillOperatorForm(accesses, { name: "Laura Gómez", username: "Laura.Caja", email: "laura.caja@demo.local", password: OPERATOR_PASSWORD });
    await screenshot(owner.page, "settings-create-operator-1440x900");
    await form.getByRole("button", { name: "Crear acceso" }).click();
    await accesses.getByText("Laura Gómez ya puede ingresar al POS. ¡Equipo listo para vender!").waitFor();
    await accesses.getByText("Usuario: laura.caja").waitFor();
    await screenshot(owner.page, "settings-operators-1440x900");
    // The owner keeps full access whatever the operators see.
    assert.equal(await sidebar(owner.page).getByRole("button", { name: "Cuadre de caja" }).count(), 1);
    await owner.context.close();

    const operator = await counter.launch();
    await signIn(operator.page, "laura.caja", OPERATOR_PASSWORD);
    await waitForShell(operator.page);
    const nav = sidebar(operator.page);
    await nav.getByRole("button", { name: "Nueva venta" }).waitFor();
    assert.equal(await nav.getByRole("button", { name: "Cuadre de caja" }).count(), 0);
    assert.equal(await operator.page.getByRole("button", { name: "Configuración", exact: true }).count(), 0);
    await screenshot(operator.page, "settings-operator-shell-1440x900");
    await operator.context.close();
  });

  it("fits a small window", async () => {
    const { context, page } = await counter.launch({ width: 1024, height: 700 });
    await signIn(page, "dueno");
    await waitForShell(page);
    await openSettings(page);
    await screenshot(page, "settings-closed-1024x700");
    const permissions = await openSection(page, "Permisos");
    await permissions.getByRole("button", { name: "Guardar permisos" }).waitFor();
    // Team sales on with other branches off asks for each operator's branches.
    await permissions.getByText("Ver ventas de otros operadores en reportes").click();
    await permissions.getByRole("group", { name: "Caja Principal" }).getByText("Sede Norte").waitFor();
    await animationsDone(page);
    await screenshot(page, "settings-permissions-1024x700");
    await openSection(page, "Permisos");
    const accesses = await openSection(page, "Accesos de operadores");
    await accesses.getByRole("button", { name: "Administrar acceso de Caja Principal" }).click();
    await accesses.getByRole("region", { name: "Caja Principal" }).waitFor();
    await screenshot(page, "settings-manage-operator-1024x700");
    await context.close();
  });
});
