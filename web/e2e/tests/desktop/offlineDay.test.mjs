// A day at the counter without network, in the real desktop shell: an online
// sign-in leaves a grant, the sale screen's data, the register and the
// portfolio on the device; inside a network namespace the cashier unlocks,
// opens the register, sells three times (one split, one on credit to a known
// customer), takes a payment on account and records a stock exit and an
// entry; the shell is killed with all seven queued and started again, and the
// register is closed.
// Then the network comes back while the offline session stays open, the first
// push answer is lost after the service committed it, and the queue reaches
// "Al día" by itself. The service's own endpoints then hold each sale, the
// payment and the shift once, the stock moved once per operation and the
// drawer's cash as the day made it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { SHELL_NAV, authoriseInitialBalance, button, click } from "./counterPage.mjs";
import { cashFigures, counterFigures, offlineDayRig, offlineDaySkip, portfolioFigures, runOfflinePhase } from "./offlineDayKit.mjs";

const RICE = "Arroz blanco 1 kg";
const OIL = "Aceite de girasol 1 L";
const COFFEE = "Café molido 250 g";

const MARIA = "María Fernanda Rojas";

async function openCartera(session) {
  await click(session, "Cartera", SHELL_NAV);
  await button(session, `Cobrar SI-1 de ${MARIA}`);
}

describe("desktop shell: a day without network at the counter", { skip: offlineDaySkip }, () => {
  const rig = offlineDayRig("offline-day");
  let online;
  let before_;

  it("signs in online: the grant and the sale screen's data reach the store", async () => {
    // While online: the branch's initial balance is authorised (the register
    // can then open without network) and the portfolio is read once.
    const whileOnline = async (session) => {
      await authoriseInitialBalance(session, "100.000");
      await session.waitForText("Conteo de apertura", 10_000);
      await openCartera(session);
    };
    online = await rig.signIn("dueno", { shot: "desktop-offline-day-online", whileOnline });
    before_ = { ...(await counterFigures(rig.service.url, online, [RICE, OIL, COFFEE])), portfolio: await portfolioFigures(rig.service.url, online, MARIA) };
  });

  it("sells offline, survives a kill, and syncs by itself when the network returns, each sale once", async () => {
    assert.ok(online, "the online phase ran");
    const result = await runOfflinePhase("offlineDayPhase.mjs", rig.phaseEnv());

    // Offline, the search sells from the stock as the queue leaves it.
    assert.deepEqual(result.riceShown, [before_.stock[RICE], before_.stock[RICE] - 2, before_.stock[RICE] - 1]);
    assert.doesNotMatch(result.firstIndicator, /Al día/, "the indicator counted the queue from its first frame");
    // The first answer was lost after the service applied both sales; the
    // retry was answered "duplicate" and applied nothing again.
    const [lost, ...later] = result.pushes;
    assert.ok(lost?.dropped, "the first push answer was dropped");
    assert.deepEqual(lost.results.map((r) => r.status), Array(8).fill("applied"));
    const retried = later.flatMap((push) => push.results.map((r) => r.status));
    assert.deepEqual(retried, Array(8).fill("duplicate"));

    const after_ = await counterFigures(rig.service.url, result.session, [RICE, OIL, COFFEE]);
    const known = new Set(before_.sales.map((s) => s.id));
    const added = after_.sales.filter((s) => !known.has(s.id));
    assert.deepEqual(added.map((s) => s.totalCop).sort((a, b) => a - b), [9000, 11500, 12900]);
    const credit = added.find((s) => s.totalCop === 11500);
    assert.equal(credit.customerName, "Carlos Andrés Pérez");
    for (const sale of added) assert.match(sale.number, /^REM-\d+$/);
    // Two sold, one received by the stock entry.
    assert.equal(after_.stock[RICE], before_.stock[RICE] - 1);
    assert.equal(after_.stock[COFFEE], before_.stock[COFFEE] - 1);
    // One sold, one taken out by the stock exit.
    assert.equal(after_.stock[OIL], before_.stock[OIL] - 2);

    // The shift opened and closed offline, as the service counts it: the
    // three sales and the collection once each, the drawer's cash as expected.
    const cash = await cashFigures(rig.service.url, result.session);
    assert.equal(cash.state, "closed");
    assert.equal(cash.session.openingCountedCop, 100000);
    assert.equal(cash.session.responsibleName, "Laura Gómez");
    assert.deepEqual(cash.documents.map((d) => d.totalCop).sort((a, b) => a - b), [9000, 11500, 12900]);
    assert.deepEqual(
      { documents: cash.sales.documentCount, cash: cash.sales.cashSalesCop, other: cash.sales.nonCashSalesCop, credit: cash.sales.creditSalesCop },
      { documents: 3, cash: 14000, other: 7900, credit: 11500 },
    );
    assert.deepEqual({ count: cash.collections.count, cash: cash.collections.cashCop }, { count: 1, cash: 36000 });
    assert.equal(cash.session.expectedCashCop, 150000);
    assert.equal(cash.session.countedCashCop, 150000);
    assert.equal(cash.session.closingDifferenceCop, 0);

    // The payment once, oldest invoice first.
    const portfolio = await portfolioFigures(rig.service.url, result.session, MARIA);
    assert.equal(portfolio.payments.length - before_.portfolio.payments.length, 1);
    assert.equal(portfolio.balanceCop, before_.portfolio.balanceCop - 36000);
    assert.equal(portfolio.invoices["SI-1"], before_.portfolio.invoices["SI-1"] - 36000);
  });
});
