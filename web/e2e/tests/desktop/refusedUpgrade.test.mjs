// The password of an offline session changes on another device while the
// counter has no network. When the network returns, the counter's online
// sign-in is refused and it says so; after a sign-out and a sign-in with the
// new password the sale sold offline reaches the service once.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, it } from "node:test";
import { repoDir } from "../../lib/binaries.mjs";
import { counterFigures, offlineDayRig, offlineDaySkip, runOfflinePhase } from "./offlineDayKit.mjs";

const RICE = "Arroz blanco 1 kg";
const NEW_PASSWORD = "clave-nueva-2026";
const { authPublishableKey } = JSON.parse(readFileSync(path.join(repoDir, "config", "local.json"), "utf8"));

// The user's own password change, as "Mi cuenta" on another device makes it.
async function changePassword(serviceUrl, session, current, next) {
  const answer = await fetch(`${serviceUrl}/auth/v1/user`, {
    method: "PUT",
    headers: { Authorization: `Bearer ${session.token}`, apikey: authPublishableKey, "content-type": "application/json" },
    body: JSON.stringify({ password: next, current_password: current }),
  });
  assert.equal(answer.status, 200, `the password change answered ${answer.status}: ${await answer.text()}`);
}

describe("desktop shell: an offline session whose password changed meanwhile", { skip: offlineDaySkip }, () => {
  const rig = offlineDayRig("refused-upgrade");

  it("says the sign-in was refused, and a sign-in with the new password sends the sale once", async () => {
    const online = await rig.signIn("cajero");
    const before_ = await counterFigures(rig.service.url, online, [RICE]);

    const result = await runOfflinePhase(
      "refusedUpgradePhase.mjs",
      rig.phaseEnv({ QPOS_IDENTIFIER: "cajero", QPOS_NEW_PASSWORD: NEW_PASSWORD }),
      { NEED_PASSWORD_CHANGE: () => changePassword(rig.service.url, online, "demo1234", NEW_PASSWORD).then(() => "CHANGED") },
    );

    assert.deepEqual(result.pushes.flatMap((p) => p.results.map((r) => r.status)), ["applied"]);
    const after_ = await counterFigures(rig.service.url, result.session, [RICE]);
    const known = new Set(before_.sales.map((s) => s.id));
    assert.deepEqual(after_.sales.filter((s) => !known.has(s.id)).map((s) => s.totalCop), [4500]);
    assert.equal(after_.stock[RICE], before_.stock[RICE] - 1);
  });
});
