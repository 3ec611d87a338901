import { beforeEach, describe, expect, it } from "vitest";
import { setBrowserOnline, type FakeDesktopStore } from "../testing/fakeDesktopStore";
import type { FakeNetwork } from "../testing/fakeNetwork";
import type { CashStatus } from "./cashStatus";
import { closeCashRegister, openCashRegister } from "./endpoints/cash";
import { createInventoryMovement } from "./endpoints/inventory";
import { createPortfolioPayment } from "./endpoints/portfolio";
import { createSale, createSaleCorrection, type SaleInput } from "./endpoints/sales";
import { TENANT_DATA_CHANGE_EVENT } from "./tenantDataChange";
import { ownerOnDevice } from "../testing/ownerDevice";

const TENANT = "tenant-1";
let network: FakeNetwork;
let store: FakeDesktopStore;

const saleInput: SaleInput = {
  requestId: "11111111-1111-4111-8111-111111111111",
  branchId: "b1",
  customerId: "c1",
  documentType: "electronic",
  invoiceDiscountPercent: 0,
  lines: [{ discountPercent: 0, productId: "p1", quantity: 1, unitPriceCop: 12000 }],
  locationId: "l1",
  paymentMethodId: "cash",
  priceListId: "pl1",
  receivedCop: 12000,
  sellerId: "s1",
};
const paymentInput = { requestId: "r1", amountCop: 50000, branchId: "b1", customerId: "c7", paymentMethodId: "cash" };
const movementInput = { effectiveDate: "2026-12-18", kind: "exit" as const, lines: [{ productId: "p1", quantity: 2 }], locationId: "l3", reason: "damage" };

beforeEach(async () => {
  ({ network, store } = await ownerOnDevice(TENANT));
  setBrowserOnline(false);
});

describe("offline in the desktop shell, the queued operations", () => {
  it.each([
    ["a sale", () => createSale(TENANT, saleInput), "sale.create", "branch:b1:sales", saleInput, "pending_sync"],
    ["a portfolio payment", () => createPortfolioPayment(TENANT, paymentInput), "portfolio.payment", "customer:c7:portfolio", paymentInput, undefined],
    ["an inventory movement", () => createInventoryMovement(TENANT, movementInput), "inventory.movement", "location:l3:inventory", movementInput, undefined],
  ])("%s goes to the outbox on its projection's version and answers queued", async (_case, call, kind, aggregateKey, payload, dianStatus) => {
    store.projections.set(`${kind}|${aggregateKey}`, { kind: kind as "sale.create", aggregateKey, value: {}, aggregateVersion: 4, syncStatus: "synced", cloudStatus: null });
    const result = await call();
    expect(store.commands("desktop_offline_projection")[0]?.args).toEqual({ aggregateKey, kind });
    expect(store.commands("desktop_offline_enqueue")[0]?.args).toEqual({ input: { kind, aggregateKey, baseVersion: 4, payload } });
    const [stored] = store.outbox;
    expect(result).toEqual({
      offlineQueued: true,
      operationId: stored?.operation.id,
      queuedAt: stored?.operation.occurredAt,
      ...(dianStatus ? { dianStatus } : {}),
    });
    expect(network.serviceRequests()).toHaveLength(0);
  });

  it("a remittance sale has no DIAN status and starts from version 0 without a projection", async () => {
    const result = await createSale(TENANT, { ...saleInput, documentType: "remittance" });
    expect(result).not.toHaveProperty("dianStatus");
    expect((store.commands("desktop_offline_enqueue")[0]?.args.input as { baseVersion: number }).baseVersion).toBe(0);
  });
});

describe("offline refusals", () => {
  it.each([
    ["a sale for an order", () => createSale(TENANT, { ...saleInput, orderId: "o1" }), "Conéctate para facturar este pedido. Así evitamos emitir dos facturas por un reintento."],
    ["a sale with an advance", () => createSale(TENANT, { ...saleInput, advanceRequestId: "a1" }), "Conéctate para usar un anticipo. El saldo debe verificarse antes de guardar la venta."],
    ["opening a register never seen online", () => openCashRegister(TENANT, { branchId: "b9", counts: {}, responsibleName: "Ana" }), "Abre esta caja una vez con conexión antes de usarla offline."],
    ["closing a session not open on this device", () => closeCashRegister(TENANT, { bankDepositEnabled: false, baseForNextDayCop: 0, cashExpenses: [], otherIncome: [], counts: {}, justification: "", safeguardedCashCop: 0, sessionId: "other" }), "No encontramos esta caja abierta en este equipo."],
    ["a remittance correction", () => createSaleCorrection(TENANT, "s1", {}), "Conéctate para modificar esta remisión y comprobar inventario y caja."],
  ])("%s is refused and nothing is queued", async (_case, call, message) => {
    await expect(call()).rejects.toThrow(message);
    expect(store.commands("desktop_offline_enqueue")).toHaveLength(0);
    expect(network.serviceRequests()).toHaveLength(0);
  });
});

describe("cash status made on the device", () => {
  const cached: CashStatus = {
    state: "closed",
    expectedOpeningCop: 100_000,
    dailySummary: { branchName: "Sede Centro" },
    session: { id: "prev", shiftNumber: 3, branchId: "b1", status: "closed" } as CashStatus["session"] & object,
    sales: { totalSalesCop: 45_000, documentCount: 3 },
  };

  it("opening counts the drawer, numbers the next shift and is kept under both keys", async () => {
    store.cache.set(`${TENANT}:cash-status-v2:b1`, cached);
    const status = await openCashRegister(TENANT, {
      branchId: "b1",
      counts: { "coin-1000": 3, "50000": 2, "500": 0 },
      responsibleName: "Ana Gómez",
    });
    const operationId = store.outbox[0]?.operation.id;
    expect(store.outbox[0]?.operation).toMatchObject({ kind: "cash.open", aggregateKey: "branch:b1:cash" });
    // The last shift's sales are not the new shift's.
    expect(status.sales).toEqual({});
    expect(status).toMatchObject({
      state: "open",
      session: {
        id: operationId,
        branchId: "b1",
        branchName: "Sede Centro",
        countedCashCop: 103_000,
        openingCountedCop: 103_000,
        openingExpectedCop: 100_000,
        expectedCashCop: 100_000,
        openingDifferenceCop: 3_000,
        registerName: "Caja 1",
        responsibleName: "Ana Gómez",
        shiftNumber: 4,
        status: "open",
        bankDepositCop: 0,
        bankDepositEnabled: false,
        safeguardedCashCop: 0,
      },
    });
    const session = status.session!;
    expect(session.openedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}-05:00$/);
    expect(session.businessDate).toBe(session.openedAt.slice(0, 10));
    expect(store.cache.get(`${TENANT}:cash-status-current-v2`)).toEqual(status);
    expect(store.cache.get(`${TENANT}:cash-status-v2:b1`)).toEqual(status);
    expect(store.commands("desktop_offline_cache_put").every((c) => !("expectedScope" in c.args))).toBe(true);
  });

  it("closing closes the current session and sets the next opening base", async () => {
    const open: CashStatus = { ...cached, state: "open", session: { ...cached.session!, id: "s-open", status: "open", branchId: "b2" } };
    store.cache.set(`${TENANT}:cash-status-current-v2`, open);
    const status = await closeCashRegister(TENANT, {
      bankDepositEnabled: true,
      baseForNextDayCop: 80_000,
      cashExpenses: [],
      otherIncome: [],
      counts: { "20000": 5 },
      justification: "Faltante por cambio",
      safeguardedCashCop: 20_000,
      sessionId: "s-open",
    });
    expect(store.outbox[0]?.operation).toMatchObject({ kind: "cash.close", aggregateKey: "cash-session:s-open" });
    expect(status).toMatchObject({
      state: "closed",
      expectedOpeningCop: 80_000,
      session: { id: "s-open", status: "closed", bankDepositEnabled: true, baseForNextDayCop: 80_000, justification: "Faltante por cambio", safeguardedCashCop: 20_000 },
    });
    expect(status.session?.closedAt).toMatch(/-05:00$/);
    expect(store.cache.get(`${TENANT}:cash-status-v2:b2`)).toEqual(status);
  });

  // The sale screen still asked to open the register after an offline opening.
  it("opening and closing tell the screens that read the register, after the status is kept", async () => {
    store.cache.set(`${TENANT}:cash-status-v2:b1`, cached);
    const keptWhenTold: unknown[] = [];
    const listener = () => keptWhenTold.push(store.cache.get(`${TENANT}:cash-status-current-v2`));
    window.addEventListener(TENANT_DATA_CHANGE_EVENT, listener);
    try {
      const opening = openCashRegister(TENANT, { branchId: "b1", counts: { "50000": 2 }, responsibleName: "Ana Gómez" });
      await expect(topicsBroadcast(() => opening)).resolves.toEqual([["cash"]]);
      const sessionId = (await opening).session!.id;
      const closing = closeCashRegister(TENANT, {
        bankDepositEnabled: false,
        baseForNextDayCop: 100_000,
        cashExpenses: [],
        otherIncome: [],
        counts: { "50000": 2 },
        justification: "",
        safeguardedCashCop: 0,
        sessionId,
      });
      await expect(topicsBroadcast(() => closing)).resolves.toEqual([["cash"]]);
    } finally {
      window.removeEventListener(TENANT_DATA_CHANGE_EVENT, listener);
    }
    expect(keptWhenTold.map((s) => (s as CashStatus).state)).toEqual(["open", "closed"]);
  });
});

function topicsBroadcast(run: () => Promise<unknown>): Promise<string[][]> {
  const seen: string[][] = [];
  const listener = (event: Event) => seen.push((event as CustomEvent<{ topics: string[] }>).detail.topics);
  window.addEventListener(TENANT_DATA_CHANGE_EVENT, listener);
  return run().finally(() => window.removeEventListener(TENANT_DATA_CHANGE_EVENT, listener)).then(() => seen);
}

describe("online writes", () => {
  beforeEach(() => {
    setBrowserOnline(true);
  });

  it.each([
    ["a sale", "/v1/sales", () => createSale(TENANT, saleInput), [["cash", "sales", "commercial", "inventory", "products"]]],
    ["a sale with an advance", "/v1/sales", () => createSale(TENANT, { ...saleInput, advanceRequestId: "a1" }), [["advances", "cash", "sales", "commercial", "inventory", "products"]]],
    ["a portfolio payment", "/v1/portfolio/payments", () => createPortfolioPayment(TENANT, paymentInput), [["cash", "commercial", "portfolio"]]],
    ["an inventory movement", "/v1/inventory/movements", () => createInventoryMovement(TENANT, movementInput), [["inventory", "products"]]],
    ["a cash opening", "/v1/cash-register/open", () => openCashRegister(TENANT, { branchId: "b1", counts: {}, responsibleName: "Ana" }), [["cash"]]],
  ])("%s is posted, not queued, and broadcasts its topics", async (_case, path, call, topics) => {
    network.on("POST", path, { body: { ok: true } });
    await expect(topicsBroadcast(call)).resolves.toEqual(topics);
    expect(network.to("POST", path)).toHaveLength(1);
    expect(store.commands("desktop_offline_enqueue")).toHaveLength(0);
  });
});
