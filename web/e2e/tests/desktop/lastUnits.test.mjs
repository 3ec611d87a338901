// Two shells with stores of their own sell the last units of one product while
// offline: both sales are kept (the goods already left), the service's stock
// goes below zero where the owner reads it, and neither queue is left stuck.
import assert from "node:assert/strict";
import path from "node:path";
import { describe, it } from "node:test";
import { counterFigures, offlineDayRig, offlineDaySkip, runOfflinePhase } from "./offlineDayKit.mjs";

// The demo's main warehouse holds 20 of these.
const BUTTER = "Mantequilla 250 g";
const UNITS = 20;
const PRICE_COP = 8500;

describe("desktop shell: two counters offline sell the last units", { skip: offlineDaySkip }, () => {
  const rig = offlineDayRig("last-units");
  const counters = [];

  it("both sales are kept, the stock goes below zero for the owner, and both queues drain", async () => {
    for (const identifier of ["dueno", "cajero"]) {
      const dataHome = path.join(rig.root, identifier);
      const session = await rig.signIn(identifier, { dataHome });
      counters.push({ identifier, dataHome, session });
    }
    const owner = counters[0].session;
    const before_ = await counterFigures(rig.service.url, owner, [BUTTER]);
    assert.equal(before_.stock[BUTTER], UNITS);

    const result = await runOfflinePhase(
      "lastUnitsPhase.mjs",
      rig.phaseEnv(
        {
          QPOS_COUNTERS: JSON.stringify(counters.map(({ identifier, dataHome }) => ({ identifier, dataHome }))),
          QPOS_LAST_PRODUCT: BUTTER,
          QPOS_LAST_UNITS: String(UNITS),
        },
        counters[0].dataHome,
      ),
    );

    assert.deepEqual(result.pushes.flatMap((p) => p.results.map((r) => r.status)), ["applied", "applied"]);
    const after_ = await counterFigures(rig.service.url, result.session, [BUTTER]);
    const known = new Set(before_.sales.map((s) => s.id));
    const added = after_.sales.filter((s) => !known.has(s.id));
    assert.deepEqual(added.map((s) => s.totalCop), [UNITS * PRICE_COP, UNITS * PRICE_COP]);
    assert.equal(after_.stock[BUTTER], UNITS - 2 * UNITS);
    // The owner reads it on the inventory page (the other warehouse's units
    // added), below the reorder level.
    assert.ok(after_.totalStock[BUTTER] < 0);
    assert.deepEqual(result.ownerRow, { stock: String(after_.totalStock[BUTTER]), state: "Para pedir" });
  });
});
