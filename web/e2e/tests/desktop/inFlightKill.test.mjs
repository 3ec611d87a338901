// The shell is killed while a push is on the wire: the service has committed
// the sale, its answer has not arrived. After the restart the operation is
// sent again, answered "duplicate", and the service holds the sale once.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { counterFigures, offlineDayRig, offlineDaySkip, runOfflinePhase } from "./offlineDayKit.mjs";

const RICE = "Arroz blanco 1 kg";

describe("desktop shell: killed with a push on the wire", { skip: offlineDaySkip }, () => {
  const rig = offlineDayRig("in-flight");

  it("sends the operation again after the restart and the service applies it once", async () => {
    const online = await rig.signIn("dueno");
    const before_ = await counterFigures(rig.service.url, online, [RICE]);

    const result = await runOfflinePhase("inFlightKillPhase.mjs", rig.phaseEnv());

    assert.equal(result.statesAtKill, "in_flight:1");
    assert.equal(result.statesAfter, "accepted:2");
    const [held, ...later] = result.pushes;
    assert.ok(held.held, "the first push answer was held back");
    assert.deepEqual(held.results.map((r) => r.status), ["applied"]);
    assert.deepEqual(later.flatMap((p) => p.results.map((r) => r.status)), ["duplicate"]);

    const after_ = await counterFigures(rig.service.url, result.session, [RICE]);
    const known = new Set(before_.sales.map((s) => s.id));
    assert.deepEqual(after_.sales.filter((s) => !known.has(s.id)).map((s) => s.totalCop), [4500]);
    assert.equal(after_.stock[RICE], before_.stock[RICE] - 1);
  });
});
