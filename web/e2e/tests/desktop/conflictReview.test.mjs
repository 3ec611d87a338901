// An operation the service refuses, reviewed in the real desktop shell: the
// register is opened and closed without network while another counter sells
// in cash on the same branch; back online, the service refuses the close (the
// count misses that sale) and the indicator asks for attention. The review
// shows the close with the service's own Spanish text; the cashier gives it
// up, the indicator reaches "Al día", and the service keeps the shift open
// with the other counter's sale in it, never receiving the close again.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { authoriseInitialBalance } from "./counterPage.mjs";
import { cashFigures, offlineDayRig, offlineDaySkip, runOfflinePhase, sellElsewhere } from "./offlineDayKit.mjs";

describe("desktop shell: reviewing an operation the service refused", { skip: offlineDaySkip }, () => {
  const rig = offlineDayRig("conflict-review");

  it("shows the refused close with the service's text, and giving it up clears the queue", async () => {
    const online = await rig.signIn("dueno", { whileOnline: (session) => authoriseInitialBalance(session, "100.000") });
    let soldElsewhereCop = 0;
    const result = await runOfflinePhase(
      "conflictReviewPhase.mjs",
      rig.phaseEnv(),
      {
        SELL_ELSEWHERE: async () => {
          soldElsewhereCop = await sellElsewhere(rig.service.url, online, "Arroz blanco 1 kg");
          return "SOLD";
        },
      },
    );

    // The opening applied, the close refused once and never sent again.
    const statuses = result.pushes.flatMap((push) => push.results.map((r) => `${r.status}`));
    assert.deepEqual(statuses, ["applied", "rejected"]);
    assert.equal(result.pushes[0].results[1].message, "Explica la diferencia del cierre (mínimo 4 caracteres).");

    const cash = await cashFigures(rig.service.url, result.session);
    assert.equal(cash.state, "open");
    assert.equal(cash.session.id, result.pushes[0].results[0].operationId);
    assert.equal(cash.sales.documentCount, 1);
    assert.equal(cash.sales.cashSalesCop, soldElsewhereCop);
    assert.equal(cash.session.expectedCashCop, 100000 + soldElsewhereCop);
  });
});
