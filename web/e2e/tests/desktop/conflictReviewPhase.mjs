// The offline part of the conflict review, run inside a network namespace with
// only the loopback interface. The register is opened and closed without
// network while another counter sells in cash on the same branch; when the
// network comes back the service refuses the close (its count misses that
// sale), and the cashier finds it in the review with the service's text and
// gives it up. Lines to the test outside: "SELL_ELSEWHERE" (answered "SOLD")
// and "NEED_NETWORK" (answered "NETWORK_UP"); the last line is "RESULT " + JSON.
import { waitFor } from "../../lib/webdriver.mjs";
import { SCREEN_SIZES, button, click, closeRegisterOffline, openRegisterOffline, openTask, unlockOffline, waitForSync } from "./counterPage.mjs";
import { READ_SESSION, ask, networkBack, phaseFailure, runPhase, startShell } from "./shellKit.mjs";

const REVIEW_DIALOG = '[role="dialog"][aria-labelledby="sync-review-title"]';
const REFUSED_CLOSE_TEXT = "Explica la diferencia del cierre (mínimo 4 caracteres).";


runPhase(async () => {
  const result = {};
  let relay = null;
  const session = await startShell();
  try {
    await unlockOffline(session, "dueno", "demo1234");
    await waitForSync(session, "Sincronización: Sin conexión. Todo guardado");
    await openRegisterOffline(session, { responsible: "Laura Gómez", bills: [["$50 mil", 2]] });
    await waitForSync(session, "Sincronización: Sin conexión. 1 operación pendiente");
    // The sale screen knows the register is open: no reminder to open it.
    await waitFor("the sale screen without the reminder", async () => {
      const text = await session.pageText();
      return text.includes("Buscar producto") && !text.includes("Continuar por ahora");
    }, 30_000);

    await ask("SELL_ELSEWHERE", "SOLD", "the other counter's sale was not made");
    // This counter does not know of that sale: its drawer holds the opening.
    await closeRegisterOffline(session, { bills: [["$50 mil", 2]], expectedText: "$ 100.000" });
    await waitForSync(session, "Sincronización: Sin conexión. 2 operaciones pendientes");

    relay = await networkBack();
    await waitForSync(session, "Sincronización: Requiere atención. 1 operación por revisar", 90_000);

    await click(session, "Revisar operaciones (1)");
    await waitFor("the review", () => session.script(`return !!document.querySelector('${REVIEW_DIALOG}');`), 10_000);
    const shown = await waitFor(
      "the refused close in the review",
      () =>
        session.script(
          `const a = document.querySelector('${REVIEW_DIALOG} article[aria-label="Cierre de caja"]'); return a ? a.textContent : null;`,
        ),
      10_000,
    );
    if (!shown.includes(REFUSED_CLOSE_TEXT)) throw new Error(`the review shows "${shown}"`);
    result.reviewText = shown;
    await session.screenshotsAt("desktop-conflict-review", SCREEN_SIZES);

    await click(session, "Descartar", `${REVIEW_DIALOG} article[aria-label="Cierre de caja"]`);
    await button(session, "Sí, descartar");
    await session.screenshotsAt("desktop-conflict-confirm", [SCREEN_SIZES[0]]);
    await click(session, "Sí, descartar");
    await session.waitForText("Operación descartada. No se registrará en el servidor.", 10_000);
    await waitForSync(session, "Sincronización: Al día. Todo guardado", 30_000);
    await click(session, "Cerrar", REVIEW_DIALOG);
    // The register is open again on the screen, as the service holds it.
    await openTask(session, "Cuadre de caja");
    await waitFor("the open register", async () => (await session.pageText()).includes("Caja abierta"), 30_000);
    await session.screenshot("desktop-conflict-resolved");

    result.pushes = relay.pushes;
    result.session = await session.script(READ_SESSION);
    await relay.close();
  } catch (error) {
    throw await phaseFailure(error, { sessions: [session], relay, shot: "desktop-conflict-review-failure" });
  } finally {
    await session.close().catch(() => undefined);
  }
  return result;
});
