// The shell is killed while its push is on the wire, inside a network
// namespace with only loopback at first. Same line protocol as the offline
// day's phase.
import { waitFor } from "../../lib/webdriver.mjs";
import { saleScreen, sellOffline, unlockOffline, waitForSync } from "./counterPage.mjs";
import { READ_SESSION, networkBack, phaseFailure, runPhase, signInThroughForm, startShell, storeQuery } from "./shellKit.mjs";

const dataHome = process.env.XDG_DATA_HOME;

// Each operation of the store as "state:attempts", oldest first.
const outboxStates = () => storeQuery(dataHome, "SELECT state || ':' || attempts FROM outbox ORDER BY device_sequence;");

runPhase(async () => {
  const result = {};
  let relay = null;
  let session = await startShell();
  try {
    await unlockOffline(session, "dueno", "demo1234");
    await saleScreen(session);
    await sellOffline(session, { products: [["Arroz blanco 1 kg"]] });
    await waitForSync(session, "Sincronización: Sin conexión. 1 operación pendiente");

    // The network returns; the service commits the push, and its answer is
    // held back until the shell dies.
    relay = await networkBack({ holdPushAnswers: 1 });
    await waitFor("the service to commit the push", () => relay.pushes.some((p) => p.held), 90_000);
    result.statesAtKill = outboxStates();
    const pid = session.shellPid();
    if (!pid) throw new Error("the shell's process was not found");
    process.kill(pid, "SIGKILL");
    await session.close().catch(() => undefined);

    // Started again with the network there: the cashier signs in online.
    session = await startShell();
    await signInThroughForm(session, "dueno");
    await waitForSync(session, "Sincronización: Al día. Todo guardado", 90_000);
    result.statesAfter = outboxStates();
    result.pushes = relay.pushes;
    result.session = await session.script(READ_SESSION);
  } catch (error) {
    throw await phaseFailure(error, { sessions: [session], relay, shot: "desktop-in-flight-kill-failure" });
  } finally {
    await session.close().catch(() => undefined);
    await relay?.close();
  }
  return result;
});
