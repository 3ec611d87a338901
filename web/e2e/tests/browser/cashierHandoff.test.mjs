// A cashier arriving at a register another cashier opened, with "Cerrar al
// cambiar de cajero" on: the cash page says whose shift it is and offers no
// note form for it; the newcomer counts and closes that shift, opens their
// own and writes notes in it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { sidebar, signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";
import { createOperator, openSection, openSettings } from "./settingsFixture.mjs";

const counter = useCounter();
const PEDRO = { name: "Pedro Ruiz", username: "pedro.caja", email: "pedro.caja@demo.local", password: "pedro-clave-7" };

async function openCashPage(page) {
  await sidebar(page).getByRole("button", { name: "Cuadre de caja" }).click();
  await page.getByRole("heading", { name: /^Caja (sin abrir|abierta|cerrada)$/ }).waitFor();
}

// Opens the register with two bills of 50 000 under `responsible`; the shell
// then goes to the sale screen, and the cash tab is brought back.
async function openRegister(page, responsible) {
  await page.getByLabel("¿Quién queda a cargo de esta caja?").fill(responsible);
  await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
  await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
  await page.getByText("Base lista para empezar").waitFor();
  await page.getByRole("button", { name: "Abrir caja y empezar a vender" }).click();
  await page.getByRole("tab", { name: "Facturación", selected: true }).waitFor();
  await page.getByRole("tab", { name: "Cuadre de caja" }).click();
  await page.getByRole("heading", { name: "Caja abierta" }).waitFor();
}

const journal = (page) => page.getByRole("region", { name: "Anotaciones del turno" });

async function writeNote(page, kind, concept, amount) {
  await journal(page).getByLabel("Qué ocurrió").selectOption({ label: kind });
  await journal(page).getByLabel("Concepto").fill(concept);
  if (amount) await journal(page).getByLabel("Valor en efectivo").fill(amount);
  await journal(page).getByRole("button", { name: "Guardar anotación" }).click();
  await journal(page).getByText("Guardado. Tu caja sigue abierta: sigue vendiendo con tranquilidad.").waitFor();
}

describe("cashier handoff", () => {
  it("has the next cashier count and close the open shift before opening their own", async () => {
    // The owner keeps the rule on, authorises the opening balance and gives
    // a second cashier an access.
    const owner = await counter.launch({ width: 1440, height: 900 });
    await signIn(owner.page, "dueno");
    await waitForShell(owner.page);
    await openSettings(owner.page);
    const rules = await openSection(owner.page, "Reglas de caja");
    const handoff = rules.getByRole("checkbox", { name: /^Cerrar al cambiar de cajero/ });
    await handoff.check();
    await rules.getByRole("button", { name: "Guardar reglas de caja" }).click();
    await rules.getByText("Reglas de caja guardadas. Cada turno quedará bien separado.").waitFor();
    await rules.getByLabel("Saldo inicial configurado").fill("100000");
    await rules.getByRole("button", { name: "Autorizar saldo inicial" }).click();
    await rules.getByText("Saldo inicial guardado por Dirección. El cambio quedó auditado.").waitFor();
    await openSection(owner.page, "Reglas de caja");
    await createOperator(await openSection(owner.page, "Accesos de operadores"), PEDRO);
    await owner.context.close();

    // The demo cashier opens the register and leaves a note in the shift.
    const first = await counter.launch({ width: 1440, height: 900 });
    await signIn(first.page, "cajero");
    await waitForShell(first.page);
    await openCashPage(first.page);
    await openRegister(first.page, "Laura Gómez");
    await writeNote(first.page, "Solo una nota", "Entrego el turno a Pedro");
    await first.context.close();

    // Pedro finds Laura's shift: the rule's banner, her note, no form.
    const next = await counter.launch({ width: 1440, height: 900 });
    const { page } = next;
    await signIn(page, PEDRO.username, PEDRO.password);
    await waitForShell(page);
    await openCashPage(page);
    const banner = page.getByRole("note", { name: "Cerrar al cambiar de cajero" });
    await banner.getByText("Este turno está a cargo de Laura Gómez. Cuenta el efectivo y ciérralo para abrir el tuyo; mientras tanto puedes seguir vendiendo.").waitFor();
    await journal(page).getByText("Estas anotaciones son de Laura Gómez. Registra las tuyas en tu propio turno.").waitFor();
    await journal(page).getByText("Entrego el turno a Pedro").waitFor();
    for (const control of ["Guardar anotación", "Anular"]) assert.equal(await journal(page).getByRole("button", { name: control }).count(), 0, control);
    await screenshot(page, "cash-handoff-1440x900");

    // He counts the drawer and closes her shift.
    await page.getByText("Paso 1 de 3 · Cerrar caja").waitFor();
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByRole("button", { name: "Agregar uno de $50 mil" }).click();
    await page.getByRole("button", { name: "Continuar" }).click();
    await page.getByText("Lo que registró el POS").waitFor();
    await page.getByRole("button", { name: "Continuar" }).click();
    await page.getByRole("button", { name: "Cerrar caja · F2" }).click();
    const confirm = page.getByRole("dialog", { name: "Cerrar caja de Sede Centro" });
    await confirm.getByRole("button", { name: "Sí, cerrar caja" }).click();
    await page.getByText("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.").waitFor();

    // His own shift takes his notes, and the banner is gone.
    await page.getByRole("button", { name: "Abrir un nuevo turno de caja" }).click();
    await openRegister(page, "Pedro Ruiz");
    await page.getByText("Pedro Ruiz · Sede Centro · Turno 2 · 0 ventas").waitFor();
    await writeNote(page, "Salida de efectivo", "Pago de transporte", "5.000");
    await journal(page).getByText("Pago de transporte").waitFor();
    await journal(page).getByText("Entradas: $ 0 · Salidas: $ 5.000. Se incluyen una sola vez en el cierre.").waitFor();
    assert.equal(await banner.count(), 0, "no banner in his own shift");
    await screenshot(page, "cash-own-shift-after-handoff-1440x900");
    await next.context.close();
  });
});
