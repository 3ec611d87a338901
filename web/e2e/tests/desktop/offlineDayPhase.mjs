// The offline part of the day, run inside a network namespace with only the
// loopback interface, beside the driver and the shell. It talks to the test
// outside by lines: it prints "NEED_NETWORK" when it wants the network back and
// waits for "NETWORK_UP" on its input; its last line is "RESULT " + JSON.
import { waitFor } from "../../lib/webdriver.mjs";
import {
  SCREEN_SIZES,
  closeRegisterOffline,
  exitOffline,
  movementOffline,
  openRegisterOffline,
  payPortfolioOffline,
  saleScreen,
  sellOffline,
  stockShown,
  unlockOffline,
  waitForSync,
} from "./counterPage.mjs";
import { READ_SESSION, networkBack, phaseFailure, runPhase, startShell } from "./shellKit.mjs";


function killShell(session) {
  const pid = session.shellPid();
  if (!pid) throw new Error("the shell's process was not found");
  process.kill(pid, "SIGKILL");
  return pid;
}

runPhase(async () => {
  const result = {};
  let relay = null;
  let session = await startShell();
  try {
    await unlockOffline(session, "dueno", "demo1234");
    if ((await session.script("return navigator.onLine;")) !== false) throw new Error("the page is not offline");
    await waitForSync(session, "Sincronización: Sin conexión. Todo guardado");

    // The shift opens on the balance authorised while online: 100 000.
    await openRegisterOffline(session, { responsible: "Laura Gómez", bills: [["$50 mil", 2]] });
    await waitForSync(session, "Sincronización: Sin conexión. 1 operación pendiente");
    await saleScreen(session);
    // The stock the counter sells from, as the search shows it: before the
    // first sale, after it, and after the restart (with the entry of one).
    result.riceShown = [await stockShown(session, "Arroz blanco 1 kg")];
    await sellOffline(session, { products: [["Arroz blanco 1 kg", "2"]], shot: "desktop-offline-sale" });
    await waitForSync(session, "Sincronización: Sin conexión. 2 operaciones pendientes");
    result.riceShown.push(await stockShown(session, "Arroz blanco 1 kg"));
    await sellOffline(session, { products: [["Aceite de girasol 1 L"]], split: { cashCop: 5000, otherMethod: "Transferencia" } });
    await waitForSync(session, "Sincronización: Sin conexión. 3 operaciones pendientes");
    await sellOffline(session, { customer: "Carlos Andrés Pérez", products: [["Café molido 250 g"]], credit: "Crédito propio" });
    await waitForSync(session, "Sincronización: Sin conexión. 4 operaciones pendientes");
    await payPortfolioOffline(session, { customer: "María Fernanda Rojas", invoice: "SI-1", amountText: "36.000", method: "Efectivo" });
    await waitForSync(session, "Sincronización: Sin conexión. 5 operaciones pendientes");
    await exitOffline(session, "Aceite de girasol 1 L");
    await waitForSync(session, "Sincronización: Sin conexión. 6 operaciones pendientes");
    await movementOffline(session, "entry", "Arroz blanco 1 kg");
    await waitForSync(session, "Sincronización: Sin conexión. 7 operaciones pendientes");
    await session.screenshotsAt("desktop-offline-queued", SCREEN_SIZES);

    // A crash with everything queued.
    result.killedPid = killShell(session);
    await session.close().catch(() => undefined);
    session = await startShell();
    await unlockOffline(session, "dueno", "demo1234");
    // Counted from the store at once, never "Al día" over queued sales.
    result.firstIndicator = await waitFor("the first indicator", () => session.script("const s = document.querySelector('.sync-indicator'); return s ? s.getAttribute('aria-label') : null;"));
    await waitForSync(session, "Sincronización: Sin conexión. 7 operaciones pendientes");
    result.riceShown.push(await stockShown(session, "Arroz blanco 1 kg"));

    // The close after the restart counts what the queue holds: 100 000 opening,
    // 9 000 and 5 000 of sales in cash, 36 000 collected in cash.
    await closeRegisterOffline(session, { bills: [["$50 mil", 3]], expectedText: "$ 150.000", shot: "desktop-offline-close" });
    await waitForSync(session, "Sincronización: Sin conexión. 8 operaciones pendientes");

    // The network comes back while the offline session stays open; the first
    // push answer is lost after the service has committed it.
    relay = await networkBack({ dropPushAnswers: 1 });
    await waitForSync(session, "Sincronización: Al día. Todo guardado", 90_000);
    await session.screenshotsAt("desktop-synced", SCREEN_SIZES);
    result.pushes = relay.pushes;
    result.session = await session.script(READ_SESSION);
    await relay.close();
  } catch (error) {
    throw await phaseFailure(error, { sessions: [session], relay, shot: "desktop-offline-day-failure" });
  } finally {
    await session.close().catch(() => undefined);
  }
  return result;
});
