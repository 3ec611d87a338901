// Two counters with stores of their own, both offline in one network
// namespace, sell the last units of one product; then the network returns and
// both queues are pushed. Same line protocol as the offline day's phase.
import { inventoryRow, saleScreen, sellOffline, unlockOffline, waitForSync } from "./counterPage.mjs";
import { READ_SESSION, networkBack, phaseFailure, runPhase, startShell } from "./shellKit.mjs";

const counters = JSON.parse(process.env.QPOS_COUNTERS);
const product = process.env.QPOS_LAST_PRODUCT;
const units = process.env.QPOS_LAST_UNITS;

runPhase(async () => {
  const sessions = [];
  let relay = null;
  try {
    for (const counter of counters) {
      const session = await startShell({ XDG_DATA_HOME: counter.dataHome });
      sessions.push(session);
      await unlockOffline(session, counter.identifier, "demo1234");
      await saleScreen(session);
    }
    // Each counter still sees the units it had when it went offline.
    for (const [index, session] of sessions.entries()) {
      await sellOffline(session, { products: [[product, units]], shot: `desktop-last-units-${index + 1}` });
      await waitForSync(session, "Sincronización: Sin conexión. 1 operación pendiente");
    }
    relay = await networkBack();
    for (const session of sessions) await waitForSync(session, "Sincronización: Al día. Todo guardado", 90_000);
    const owner = await sessions[0].script(READ_SESSION);
    // What the owner's inventory page shows once both sales are in: the
    // other counter's sale reaches it with the owner's next sync run.
    const ownerRow = await inventoryRow(sessions[0], product, (row) => row.stock.startsWith("-"));
    await sessions[0].screenshot("desktop-last-units-owner-inventory");
    return { pushes: relay.pushes, session: owner, ownerRow };
  } catch (error) {
    throw await phaseFailure(error, { sessions, relay });
  } finally {
    await relay?.close();
    for (const session of sessions) await session.close().catch(() => undefined);
  }
});
