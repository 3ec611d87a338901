// Runs inside a network namespace that has only the loopback interface, with
// the driver and the shell beside it: the page reports itself offline.
import { waitFor } from "../../lib/webdriver.mjs";
import { runPhase, startShell } from "./shellKit.mjs";

const WRONG_PASSWORD_TEXT = "La clave no coincide con la guardada en este equipo. Revisa e intenta de nuevo.";

runPhase(async () => {
  const session = await startShell();
  try {
    await session.waitForText("Desbloquea este equipo", 60_000);
    const online = await session.script("return navigator.onLine;");
    if (online !== false) throw new Error(`navigator.onLine is ${online}`);
    await session.screenshot("desktop-offline-unlock");

    await session.type('input[autocomplete="username"]', "dueno");
    await session.type('input[autocomplete="current-password"]', "no-es-la-clave");
    await session.click('button[type="submit"]');
    const alert = await waitFor("the unlock error", () => session.script("const a = document.querySelector('[role=alert]'); return a ? a.textContent : null;"), 30_000);
    if (alert !== WRONG_PASSWORD_TEXT) throw new Error(`unlock error was "${alert}"`);
    await session.screenshot("desktop-offline-unlock-refused");

    await session.type('input[autocomplete="current-password"]', "demo1234");
    await session.click('button[type="submit"]');
    await waitFor("the offline shell", () => session.script("return !!document.querySelector('nav[aria-label=\"Módulos del punto de venta\"]');"), 30_000);
    const sync = await waitFor("the sync indicator", () => session.script("const s = document.querySelector('.sync-indicator'); return s ? s.getAttribute('aria-label') : null;"));
    if (!sync.startsWith("Sincronización: Sin conexión.")) throw new Error(`sync indicator reads "${sync}"`);
    await session.screenshot("desktop-offline-shell");
  } finally {
    await session.close();
  }
});
