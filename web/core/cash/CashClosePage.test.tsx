import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { CashStatus } from "../api/cashStatus";
import { CASHIER, OWNER, signIn } from "../testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { broadcastTenantDataChange } from "../api/tenantDataChange";
import { CashClosePage } from "./CashClosePage";
import { ASSISTANT_CONTEXT_EVENT } from "./assistantContext";

const TENANT = "11111111-1111-4111-8111-111111111111";
const BRANCH = "22222222-2222-4222-8222-222222222222";
const today = new Intl.DateTimeFormat("en-CA", { timeZone: "America/Bogota" }).format(new Date());
let network: FakeNetwork;
let status: CashStatus;

const base = (over: Partial<CashStatus>): CashStatus => ({
  state: "unopened",
  expectedOpeningCop: 0,
  initialBalanceCop: 0,
  initialBalanceConfigured: false,
  initialBalanceRequired: false,
  canSetInitialBalance: false,
  canStartNextShift: false,
  sales: { documentCount: 0, cashSalesCop: 0, totalSalesCop: 0 },
  collections: { count: 0, cashCop: 0, nonCashCop: 0, totalCop: 0 },
  returns: { count: 0, totalCop: 0 },
  documents: [],
  dailySummary: { branchName: "Sede Centro" },
  ...over,
});

const shift = (over: Record<string, unknown> = {}) =>
  ({
    id: "33333333-3333-4333-8333-333333333333", branchId: BRANCH, branchName: "Sede Centro", businessDate: today,
    registerName: "Sede Centro", responsibleName: "Laura Gómez", shiftNumber: 1, openedAt: `${today}T13:00:00.000+00:00`,
    closedAt: null, status: "open", openingExpectedCop: 100000, openingCountedCop: 100000, openingDifferenceCop: 0,
    openingPettyCashCop: 0, expectedCashCop: 130000, countedCashCop: 100000, closingDifferenceCop: 0, closingPettyCashCop: 0,
    safeguardedCashCop: 0, baseForNextDayCop: 0, bankDepositEnabled: false, bankDepositCop: 0, justification: "", ...over,
  }) as NonNullable<CashStatus["session"]>;

const openStatus = (over: Record<string, unknown> = {}) =>
  base({
    state: "open",
    session: shift(over),
    initialBalanceConfigured: true,
    initialBalanceCop: 100000,
    sales: { documentCount: 1, cashSalesCop: 30000, totalSalesCop: 30000, remittanceDocumentCount: 1, remittanceSalesCop: 30000 },
    documents: [{ id: "s1", number: "R-1", documentType: "pos", customerName: "Consumidor final", paymentMethodName: "Efectivo", totalCop: 30000 }],
  });

async function renderPage(user = OWNER) {
  await signIn(network, user);
  const onOpenInvoice = vi.fn();
  render(<CashClosePage tenantId={TENANT} isActive onOpenInvoice={onOpenInvoice} />);
  return { onOpenInvoice, user: userEvent.setup() };
}

beforeEach(() => {
  network = installFakeNetwork();
  network.on("GET", "/v1/commercial/bootstrap", {
    body: { branches: [{ id: "other", name: "Sede Norte", isDefault: false }, { id: BRANCH, name: "Sede Centro", isDefault: true }] },
  });
  network.on("GET", "/v1/cash-register/status", () => ({ body: status }));
  network.on("GET", "/rest/v1/cash_turn_journal", { body: [] });
});

describe("opening the register", () => {
  it("authorises the first balance, counts and opens, then goes to the sale screen", async () => {
    status = base({ initialBalanceRequired: true, canSetInitialBalance: true });
    network.on("PUT", "/v1/cash-register/initial-balance", (r) => {
      status = base({ initialBalanceConfigured: true, initialBalanceCop: (r.body as { amountCop: number }).amountCop, expectedOpeningCop: 100000 });
      return { body: status };
    });
    network.on("POST", "/v1/cash-register/open", () => {
      status = openStatus();
      return { body: status };
    });
    const { user, onOpenInvoice } = await renderPage();

    expect(await screen.findByRole("heading", { name: "Caja sin abrir" })).toBeInTheDocument();
    expect(screen.getByText("Abre tu caja, vende con confianza y cierra sin sorpresas.")).toBeInTheDocument();
    const openButton = screen.getByRole("button", { name: "Abrir caja y empezar a vender" });
    expect(openButton).toBeDisabled();

    const balance = screen.getByLabelText("Saldo inicial de la caja");
    await user.clear(balance);
    await user.type(balance, "100.000");
    await user.click(screen.getByRole("button", { name: "Autorizar y bloquear saldo" }));
    expect(await screen.findByText("Saldo inicial autorizado. La caja ya está lista para su primera apertura.")).toBeInTheDocument();
    expect(network.to("PUT", "/v1/cash-register/initial-balance")[0]?.body).toEqual({ amountCop: 100000, branchId: BRANCH });

    await user.type(screen.getByLabelText("¿Quién queda a cargo de esta caja?"), "  Laura Gómez ");
    await user.click(screen.getByRole("button", { name: "Agregar uno de $50 mil" }));
    expect(screen.getByText("Falta efectivo")).toBeInTheDocument();
    await user.type(screen.getByLabelText("Nota para Dirección (opcional)"), "Faltan 50 mil");
    await user.click(screen.getByRole("button", { name: "Agregar uno de $50 mil" }));
    expect(screen.getByText("Base lista para empezar")).toBeInTheDocument();
    await user.click(openButton);

    await screen.findByRole("heading", { name: "Caja abierta" });
    const body = network.to("POST", "/v1/cash-register/open")[0]?.body as Record<string, unknown>;
    expect(body).toMatchObject({ branchId: BRANCH, registerName: "Sede Centro", responsibleName: "Laura Gómez" });
    expect(body.counts).toMatchObject({ "50000": 2, "coin-1000": 0 });
    expect(body).not.toHaveProperty("differenceNote");
    expect(typeof body.requestId).toBe("string");
    expect(onOpenInvoice).toHaveBeenCalled();
  });

  it("tells a cashier that the owner must authorise the first balance", async () => {
    status = base({ initialBalanceRequired: true });
    await renderPage(CASHIER);
    expect(await screen.findByText("Saldo inicial pendiente")).toBeInTheDocument();
    expect(screen.getByText("Protegido")).toBeInTheDocument();
  });
});

describe("closing in three steps", () => {
  it("refuses an inexact total, asks for an explanation of the difference and closes", async () => {
    status = openStatus();
    // One cash sale and one paid by transfer: only the first counts as a cash sale.
    status.sales = { ...(status.sales as object), documentCount: 2, cashDocumentCount: 1, nonCashSalesCop: 8000 };
    status.documents = [
      ...(status.documents as unknown[]),
      { id: "s2", number: "R-2", documentType: "pos", customerName: "María Fernanda Rojas", paymentMethodName: "Transferencia", totalCop: 8000 },
    ];
    network.on("POST", "/v1/cash-register/close", () => {
      status = base({ state: "closed", canStartNextShift: true, session: shift({ status: "closed", countedCashCop: 125000, expectedCashCop: 130000, closingDifferenceCop: -5000, baseForNextDayCop: 100000 }) });
      return { body: status };
    });
    const contexts: unknown[] = [];
    window.addEventListener(ASSISTANT_CONTEXT_EVENT, (e) => contexts.push((e as CustomEvent).detail));
    const { user } = await renderPage(CASHIER);

    expect(await screen.findByText("Paso 1 de 3 · Cerrar caja")).toBeInTheDocument();
    const tenThousand = screen.getByLabelText("Total en $10 mil");
    await user.click(tenThousand);
    await user.clear(tenThousand);
    await user.type(tenThousand, "25000{Enter}");
    expect(screen.getByRole("alert")).toHaveTextContent("Usa un múltiplo exacto de $10 mil.");
    await user.clear(tenThousand);
    await user.type(tenThousand, "30000{Enter}");
    expect(screen.getByLabelText("Cantidad de $10 mil")).toHaveValue("3");
    await user.click(screen.getByRole("button", { name: "Agregar uno de $50 mil" }));
    await user.click(screen.getByRole("button", { name: "Agregar uno de $50 mil" }));
    await user.click(screen.getByRole("button", { name: "Quitar uno de $10 mil" }));
    await user.click(screen.getByRole("button", { name: "Agregar uno de $5 mil" })); // 125 000 counted, 130 000 expected

    await user.click(screen.getByRole("button", { name: "Continuar" }));
    expect(screen.getByText("Lo que registró el POS")).toBeInTheDocument();
    expect(screen.getByText("Ventas en efectivo (1)")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Ver ventas de este turno (2)" }));
    expect(screen.getByText("Remisión · Consumidor final")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Continuar" }));

    expect(screen.getByText("Falta efectivo")).toBeInTheDocument();
    expect(screen.getByText("−$ 5.000")).toBeInTheDocument();
    const closeButton = screen.getByRole("button", { name: "Cerrar caja · F2" });
    expect(closeButton).toBeDisabled();
    const explanation = screen.getByLabelText("Explica la diferencia *");
    await user.type(explanation, "  abc ");
    expect(closeButton).toBeDisabled();
    await user.type(explanation, "d");
    expect(closeButton).toBeEnabled();

    const baseField = screen.getByLabelText("Base que entregas al siguiente turno");
    await user.clear(baseField);
    await user.type(baseField, "200000");
    expect(screen.getByText("La base no puede ser mayor que el efectivo contado en caja.")).toBeInTheDocument();
    expect(closeButton).toBeDisabled();
    await user.clear(baseField);
    await user.type(baseField, "100000");
    expect(screen.getByText("Dinero que sale de esta caja")).toBeInTheDocument();
    await user.click(screen.getByLabelText("Depósito bancario"));

    await user.keyboard("{F2}");
    const dialog = screen.getByRole("dialog", { name: "Cerrar caja de Sede Centro" });
    expect(within(dialog).getByText("Destino: Depósito bancario")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Sí, cerrar caja" }));

    expect(await screen.findByText("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "¡Caja cerrada y día bajo control!" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Abrir un nuevo turno de caja" })).toBeInTheDocument();
    const body = network.to("POST", "/v1/cash-register/close")[0]?.body as Record<string, unknown>;
    expect(body).toMatchObject({
      sessionId: shift().id,
      baseForNextDayCop: 100000,
      bankDepositEnabled: true,
      justification: "abc d",
      safeguardedCashCop: 0,
      cashExpenses: [],
      otherIncome: [],
    });
    expect(body.counts).toMatchObject({ "50000": 2, "10000": 2, "5000": 1 });
    expect(contexts).toContainEqual({
      page_id: "cuadre-caja",
      page_label: "Cuadre de caja",
      cash_draft: { branch_id: BRANCH, cash_expenses_cop: 0, counted_cop: 125000, expected_cop: 130000, other_income_cop: 0, safeguarded_cash_cop: 0 },
    });
  });

  it("drops the closing notice when the register reads open again (an offline close the service refused)", async () => {
    status = openStatus();
    network.on("POST", "/v1/cash-register/close", () => {
      status = base({ state: "closed", canStartNextShift: true, session: shift({ status: "closed", countedCashCop: 130000 }) });
      return { body: status };
    });
    const { user } = await renderPage(CASHIER);
    expect(await screen.findByText("Paso 1 de 3 · Cerrar caja")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Agregar uno de $100 mil" }));
    for (let i = 0; i < 3; i += 1) await user.click(screen.getByRole("button", { name: "Agregar uno de $10 mil" }));
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    await user.click(screen.getByRole("button", { name: "Cerrar caja · F2" }));
    await user.click(within(screen.getByRole("dialog", { name: "Cerrar caja de Sede Centro" })).getByRole("button", { name: "Sí, cerrar caja" }));
    expect(await screen.findByText("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.")).toBeInTheDocument();

    status = openStatus();
    broadcastTenantDataChange(TENANT, ["cash"]);
    expect(await screen.findByRole("heading", { name: "Caja abierta" })).toBeInTheDocument();
    expect(screen.queryByText("Caja cerrada. Gran trabajo: el turno quedó claro y seguro.")).not.toBeInTheDocument();
  });

  it("keeps the form and shows the service's message when the close fails", async () => {
    status = openStatus();
    network.on("POST", "/v1/cash-register/close", { status: 409, body: { error: { message: "Este turno de caja ya está cerrado." } } });
    const { user } = await renderPage(CASHIER);
    await screen.findByText("Paso 1 de 3 · Cerrar caja");
    await user.click(screen.getByRole("button", { name: "Agregar uno de $100 mil" }));
    await user.click(screen.getByRole("button", { name: "Agregar uno de $20 mil" }));
    await user.click(screen.getByRole("button", { name: "Agregar uno de $10 mil" }));
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    await user.click(screen.getByRole("button", { name: "Continuar" }));
    expect(screen.getByText("¡Todo cuadra!")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cerrar caja · F2" }));
    await user.click(screen.getByRole("button", { name: "Sí, cerrar caja" }));
    expect(await screen.findByText("Este turno de caja ya está cerrado.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(screen.getByText("Paso 3 de 3 · Cerrar caja")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cerrar caja · F2" }));
    await user.click(screen.getByRole("button", { name: "Sí, cerrar caja" }));
    const [first, second] = network.to("POST", "/v1/cash-register/close");
    expect((second?.body as { requestId: string }).requestId).toBe((first?.body as { requestId: string }).requestId);
  });

  it("shows the pending banner for a shift left open yesterday and keeps the closing flow", async () => {
    const yesterday = new Date(Date.now() - 86_400_000);
    const date = new Intl.DateTimeFormat("en-CA", { timeZone: "America/Bogota" }).format(yesterday);
    status = openStatus({ businessDate: date });
    await renderPage(CASHIER);
    expect(await screen.findByText("Encontramos un turno anterior pendiente de cierre")).toBeInTheDocument();
    expect(screen.getByText(/Nada se perdió: la Sede Centro del .* sigue protegida con 1 venta\. Quedó a cargo de Laura Gómez\./)).toBeInTheDocument();
    expect(screen.getByText("Paso 1 de 3 · Cerrar caja")).toBeInTheDocument();
  });
});

describe("handing the register over to another cashier", () => {
  it("asks the arriving cashier to close the open shift, keeps the closing flow and takes the note form away", async () => {
    status = { ...openStatus(), handoffRequired: true };
    await renderPage(CASHIER);
    const banner = await screen.findByRole("note", { name: "Cerrar al cambiar de cajero" });
    expect(within(banner).getByText("Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia evidencia.")).toBeInTheDocument();
    expect(within(banner).getByText(/Este turno está a cargo de Laura Gómez\. Cuenta el efectivo y ciérralo/)).toBeInTheDocument();
    expect(screen.getByText("Paso 1 de 3 · Cerrar caja")).toBeInTheDocument();
    expect(screen.getByText("Estas anotaciones son de Laura Gómez. Registra las tuyas en tu propio turno.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Guardar anotación" })).not.toBeInTheDocument();
  });

  it("shows nothing of it to the cashier whose shift it is, and words the service's refusal when the rule changed meanwhile", async () => {
    status = { ...openStatus(), handoffRequired: false };
    network.on("POST", "/rest/v1/rpc/save_cash_turn_note", { status: 409, body: { code: "P0001", message: "CASH_HANDOFF_REQUIRED" } });
    const { user } = await renderPage(CASHIER);
    await screen.findByRole("button", { name: "Guardar anotación" });
    expect(screen.queryByRole("note", { name: "Cerrar al cambiar de cajero" })).not.toBeInTheDocument();
    await user.type(screen.getByLabelText("Concepto"), "Pago de transporte");
    await user.type(screen.getByLabelText("Valor en efectivo"), "6000");
    await user.click(screen.getByRole("button", { name: "Guardar anotación" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Este turno es de otro cajero. Al cambiar de cajero, el turno anterior se cierra y el siguiente empieza con su propia evidencia: ciérralo y abre el tuyo.",
    );
  });
});

describe("turn journal", () => {
  it("keeps the typed note and its id for the retry after a failed save", async () => {
    status = openStatus();
    let attempts = 0;
    network.on("POST", "/rest/v1/rpc/save_cash_turn_note", () => {
      attempts += 1;
      return attempts === 1 ? { status: 503, body: { message: "unavailable" } } : { body: { id: "x" } };
    });
    const { user } = await renderPage(CASHIER);
    await screen.findByRole("heading", { name: "Anotaciones del turno" });
    await user.type(screen.getByLabelText("Concepto"), "Pago de transporte");
    await user.type(screen.getByLabelText("Valor en efectivo"), "6000");
    await user.click(screen.getByRole("button", { name: "Guardar anotación" }));
    expect(await screen.findByText(/No se confirmó el guardado\. Conservamos el texto/)).toBeInTheDocument();
    expect(screen.getByLabelText("Concepto")).toHaveValue("Pago de transporte");
    await user.click(screen.getByRole("button", { name: "Guardar anotación" }));
    expect(await screen.findByText("Guardado. Tu caja sigue abierta: sigue vendiendo con tranquilidad.")).toBeInTheDocument();
    const [first, second] = network.to("POST", "/rest/v1/rpc/save_cash_turn_note").map((r) => r.body as Record<string, unknown>);
    expect(first).toMatchObject({ p_kind: "cash_expense", p_concept: "Pago de transporte", p_amount_cop: 6000, p_session_id: shift().id });
    expect(second?.p_id).toBe(first?.p_id);
    expect(screen.getByLabelText("Concepto")).toHaveValue("");
  });
});

describe("counting money the Colombian way", () => {
  it.each<[string, string, string, string | null]>([
    // field, keys, count shown, message
    ["Total en $100 mil", "200.000{Enter}", "2", null],
    ["Total en $100 mil", "$ 200.000{Enter}", "2", null],
    ["Total en $50 mil", "200000{Enter}", "4", null],
    ["Total en $100 mil", "250.000{Enter}", "0", "Usa un múltiplo exacto de $100 mil."],
    ["Total en $100 mil", "-200.000{Enter}", "0", "Los valores en pesos no pueden ser negativos: escríbelo sin el signo menos. Se mantiene $ 0."],
    ["Cantidad de $100 mil", "-3", "-3", "Escribe cuántos hay con números enteros, sin signos ni decimales. Se mantiene 0."],
    ["Cantidad de $100 mil", "2,5", "2,5", "Escribe cuántos hay con números enteros, sin signos ni decimales. Se mantiene 2."],
    ["Cantidad de $100 mil", "20000", "10000", "Cuenta hasta 10.000 por denominación."],
  ])("%s typed %j counts %s", async (label, keys, count, message) => {
    status = base({ expectedOpeningCop: 200000 });
    const { user } = await renderPage(CASHIER);
    const field = await screen.findByLabelText(label);
    await user.click(field);
    await user.clear(field);
    await user.type(field, keys);
    const countField = screen.getByLabelText(label.replace("Total en", "Cantidad de"));
    expect(countField).toHaveValue(count);
    if (message) expect(screen.getByRole("alert")).toHaveTextContent(message);
    else expect(screen.getByText("Base lista para empezar")).toBeInTheDocument();
  });

  it("says why the opening cannot be saved yet", async () => {
    status = base({ initialBalanceRequired: true });
    await renderPage(CASHIER);
    expect(await screen.findByText("Falta autorizar el saldo inicial de esta sede para abrir la caja.")).toBeInTheDocument();
    status = base({});
  });

  it("explains the expected cash with every movement it uses, and the notes follow the closed register", async () => {
    status = {
      ...openStatus(),
      cashAdjustments: { otherIncomeCop: 0, cashExpensesCop: 20000, items: [{ kind: "cash_expense", concept: "Pago a proveedor · COM-1", amountCop: 20000 }] },
    };
    network.on("GET", "/rest/v1/cash_turn_journal", {
      body: [{ id: "n1", kind: "cash_expense", concept: "Pago de transporte", amount_cop: 6000, created_at: `${today}T14:00:00.000+00:00`, voided_at: null, is_portfolio_void: false }],
    });
    network.on("POST", "/rest/v1/rpc/save_cash_turn_note", { body: { id: "n2" } });
    network.on("POST", "/v1/cash-register/close", () => {
      status = base({ state: "closed", canStartNextShift: true, session: shift({ status: "closed" }) });
      return { body: status };
    });
    const { user } = await renderPage(CASHIER);
    await screen.findByText("Paso 1 de 3 · Cerrar caja");
    await user.type(screen.getByLabelText("Concepto"), "Recordar el cambio");
    await user.selectOptions(screen.getByLabelText("Qué ocurrió"), "Solo una nota");
    await user.click(screen.getByRole("button", { name: "Guardar anotación" }));
    expect(await screen.findByText("Guardado. Tu caja sigue abierta: sigue vendiendo con tranquilidad.")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Continuar" }));
    const breakdown = screen.getByRole("region", { name: "Cómo se forma el efectivo esperado" });
    const rows = within(breakdown).getAllByRole("term").map((term) => `${term.textContent} ${term.nextElementSibling?.textContent}`);
    // 100 000 opening + 30 000 cash sales − 20 000 purchase − 6 000 transport = 104 000
    expect(rows).toEqual([
      "Base de apertura $ 100.000",
      "Ventas en efectivo $ 30.000",
      "Cobros de cartera en efectivo $ 0",
      "Pago a proveedor · COM-1 −$ 20.000",
      "Anotación · Pago de transporte −$ 6.000",
      "Efectivo esperado $ 104.000",
    ]);

    await user.click(screen.getByRole("button", { name: "Continuar" }));
    await user.type(screen.getByLabelText("Explica la diferencia *"), "Conteo pendiente");
    await user.click(screen.getByRole("button", { name: "Cerrar caja · F2" }));
    await user.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Sí, cerrar caja" }));
    expect(await screen.findByText("Turno cerrado: estas anotaciones se conservan como soporte.")).toBeInTheDocument();
    expect(screen.queryByText("Guardado. Tu caja sigue abierta: sigue vendiendo con tranquilidad.")).toBeNull();
    expect(screen.getByText(/Turno cerrado$/)).toBeInTheDocument();
  });
});
