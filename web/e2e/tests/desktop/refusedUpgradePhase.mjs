// An offline session whose password was changed on another device while it
// had no network: when the network returns, the online sign-in with what
// unlocked it is refused, the shell says so, and a sign-out and a sign-in
// with the new password send the queue. Same line protocol as the offline
// day's phase, plus "NEED_PASSWORD_CHANGE" answered by "CHANGED".
import { SCREEN_SIZES, click, saleScreen, sellOffline, unlockOffline, waitForSync } from "./counterPage.mjs";
import { READ_SESSION, ask, networkBack, phaseFailure, runPhase, signInThroughForm, startShell } from "./shellKit.mjs";

const identifier = process.env.QPOS_IDENTIFIER;
const newPassword = process.env.QPOS_NEW_PASSWORD;
const REFUSED = "El servidor no aceptó el usuario y la clave con los que desbloqueaste este equipo.";

runPhase(async () => {
  const result = {};
  let relay = null;
  const session = await startShell();
  try {
    await unlockOffline(session, identifier, "demo1234");
    await saleScreen(session);
    await sellOffline(session, { products: [["Arroz blanco 1 kg"]] });
    await waitForSync(session, "Sincronización: Sin conexión. 1 operación pendiente");

    await ask("NEED_PASSWORD_CHANGE", "CHANGED", "the password was not changed");
    relay = await networkBack();
    await session.waitForText(REFUSED, 60_000);
    await waitForSync(session, "Sincronización: Sincronizando. 1 operación pendiente");
    await session.screenshotsAt("desktop-online-sign-in-refused", SCREEN_SIZES);

    // A sign-out keeps the queue; the sign-in with the new password sends it.
    await click(session, "Cerrar sesión");
    await signInThroughForm(session, identifier, newPassword);
    await waitForSync(session, "Sincronización: Al día. Todo guardado", 90_000);
    result.pushes = relay.pushes;
    result.session = await session.script(READ_SESSION);
  } catch (error) {
    throw await phaseFailure(error, { sessions: [session], relay, shot: "desktop-online-sign-in-refused-failure" });
  } finally {
    await session.close().catch(() => undefined);
    await relay?.close();
  }
  return result;
});
