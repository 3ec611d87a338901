import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { bogotaBusinessDate } from "../../core/format";
import { OWNER, signIn } from "../../core/testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { daysToDue, dueLabel, openPayables, urgencyOf } from "./payablesMath";
import { BOOTSTRAP, renderPage } from "./purchasingTestKit";
import type { SupplierPayable, SupplierPayment } from "./supplierAccountsApi";

const today = bogotaBusinessDate();

function dayFrom(start: string, days: number): string {
  const at = new Date(`${start}T00:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

function payable(overrides: Partial<SupplierPayable>): SupplierPayable {
  return {
    id: "pay-x",
    supplierId: "sup-andina",
    supplierName: "Distribuidora Andina",
    supplierInvoiceNumber: "FV-0",
    purchaseNumber: "CP-1",
    dueAt: today,
    status: "open",
    balanceCop: 100000,
    paidCop: 0,
    originalCop: 100000,
    daysOverdue: 0,
    ...overrides,
  };
}

const overdue = payable({ id: "p-over", supplierInvoiceNumber: "FV-OLD", purchaseNumber: "CP-2", dueAt: dayFrom(today, -4), status: "overdue", balanceCop: 60000, paidCop: 40000 });
const soon = payable({ id: "p-soon", supplierName: "Lácteos La Pradera", supplierId: "sup-pradera", supplierInvoiceNumber: "LP-5", purchaseNumber: "CP-3", dueAt: dayFrom(today, 3), balanceCop: 157910, originalCop: 157910 });
const later = payable({ id: "p-later", supplierInvoiceNumber: "FV-NEW", purchaseNumber: "CP-4", dueAt: dayFrom(today, 30), balanceCop: 25000, originalCop: 25000 });
const settled = payable({ id: "p-paid", supplierInvoiceNumber: "FV-PAID", balanceCop: 0, paidCop: 100000 });
const SUMMARY = { openInvoiceCount: 3, overdueCop: 60000, overdueInvoiceCount: 1, supplierCount: 2, totalBalanceCop: 242910 };

function paymentAnswer(amountCop: number): SupplierPayment {
  return {
    id: "spay-1",
    number: "CE-1",
    paidAt: today,
    supplierName: "Lácteos La Pradera",
    supplierIdentificationNumber: "901223344",
    paymentMethodName: "Transferencia",
    reference: "TRX-9",
    notes: null,
    valueCop: amountCop,
    applications: [{ payableId: "p-soon", supplierInvoiceNumber: "LP-5", purchaseNumber: "CP-3", amountCop, grossValueCop: amountCop, retefuenteCop: 0, reteivaCop: 0, reteicaCop: 0, otherWithholdingCop: 0 }],
  };
}

let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/v1/purchasing/bootstrap", { body: BOOTSTRAP });
  network.on("GET", "/v1/supplier-payables", { body: { payables: [later, settled, soon, overdue], summary: SUMMARY } });
  await signIn(network, OWNER);
});

describe("payable urgency", () => {
  it.each([
    [-4, "open", "overdue", "Vencida hace 4 días"],
    [-1, "open", "overdue", "Vencida ayer"],
    [0, "open", "soon", "Vence hoy"],
    [1, "open", "soon", "Vence mañana"],
    [7, "open", "soon", "Vence en 7 días"],
    [8, "open", "later", "Vence en 8 días"],
    [20, "overdue", "overdue", "Vence en 20 días"],
  ])("due in %i days with status %s is %s, %s", (days, status, urgency, label) => {
    const due = dayFrom(today, days);
    expect(daysToDue(due, today)).toBe(days);
    expect(urgencyOf(payable({ dueAt: due, status }), today)).toBe(urgency);
    expect(dueLabel(due, today)).toBe(label);
  });

  it("counts days across a month and a year end", () => {
    expect(daysToDue("2031-01-02", "2030-12-30")).toBe(3);
    expect(daysToDue("2030-03-01", "2030-02-27")).toBe(2);
  });

  it("leaves paid payables out and orders by urgency, due day and purchase", () => {
    const sameDay = payable({ id: "p-same", purchaseNumber: "CP-0", dueAt: soon.dueAt });
    expect(openPayables([later, settled, soon, sameDay, overdue], today).map((p) => p.id)).toEqual(["p-over", "p-same", "p-soon", "p-later"]);
  });
});

describe("payables view", () => {
  it("shows the tiles, the overdue note and the groups in urgency order", async () => {
    renderPage("payables");
    await screen.findByRole("region", { name: "Vencidas — págalas primero" });
    const tile = (label: string) => screen.getByText(label, { selector: ".purchasing-label" }).nextSibling;
    expect(tile("Saldo por pagar")).toHaveTextContent("$ 242.910");
    expect(tile("Vencido")).toHaveTextContent("$ 60.000");
    expect(tile("Vence esta semana")).toHaveTextContent("$ 157.910");
    expect(tile("Proveedores con saldo")).toHaveTextContent("2");
    expect(screen.getByText("Tienes $ 60.000 vencidos en 1 factura.")).toBeInTheDocument();
    expect(screen.getByText("La más atrasada es FV-OLD de Distribuidora Andina: Vencida hace 4 días.")).toBeInTheDocument();
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Vencidas — págalas primero", "Por vencer pronto", "Más adelante"]);
    expect(within(screen.getByRole("region", { name: "Por vencer pronto" })).getByText("1 factura · $ 157.910")).toBeInTheDocument();
    const old = screen.getByRole("listitem", { name: "Distribuidora Andina · FV-OLD" });
    expect(old).toHaveTextContent(`FV-OLD · compra CP-2 · vence`);
    expect(old).toHaveTextContent("Ya abonaste $ 40.000 de $ 100.000");
    expect(within(old).getByRole("progressbar")).toHaveAttribute("aria-valuenow", "40");
    expect(screen.getByRole("listitem", { name: "Lácteos La Pradera · LP-5" })).not.toHaveTextContent("Ya abonaste");
    expect(screen.queryByText(/FV-PAID/)).not.toBeInTheDocument();
  });

  it("filters overdue alone, and upcoming with both the soon and the later groups", async () => {
    const user = userEvent.setup();
    renderPage("payables");
    await screen.findByRole("region", { name: "Más adelante" });
    const filters = within(screen.getByRole("group", { name: "Filtros de cuentas por pagar" }));
    expect(filters.getAllByRole("button").map((b) => b.textContent)).toEqual(["Todas 3", "Vencidas 1", "Por vencer 2"]);
    await user.click(filters.getByRole("button", { name: "Por vencer 2" }));
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Por vencer pronto", "Más adelante"]);
    await user.click(screen.getByRole("button", { name: "Ver solo las vencidas" }));
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Vencidas — págalas primero"]);
  });

  it.each([
    [[settled], "Todas", "¡Estás al día con tus proveedores!"],
    [[later], "Vencidas", "Nada pendiente en este filtro"],
  ])("says why nothing is listed", async (payables, filterPrefix, text) => {
    network.on("GET", "/v1/supplier-payables", { body: { payables, summary: SUMMARY } });
    const user = userEvent.setup();
    renderPage("payables");
    await user.click(await screen.findByRole("button", { name: new RegExp(`^${filterPrefix}`) }));
    expect(await screen.findByText(text)).toBeInTheDocument();
  });

  it("shows the service's refusal when the list cannot be read", async () => {
    network.on("GET", "/v1/supplier-payables", { status: 500, body: {} });
    renderPage("payables");
    expect(await screen.findByRole("alert")).toHaveTextContent(/.+/);
  });
});

describe("payment dialog", () => {
  async function openPayment(invoice = "LP-5") {
    const user = userEvent.setup();
    renderPage("payables");
    await user.click(await screen.findByRole("button", { name: `Pagar ${invoice}` }));
    return { user, dialog: screen.getByRole("dialog", { name: "Paga fácil, sigue avanzando" }) };
  }

  it("starts on the whole balance and the first method, and checks the amount typed", async () => {
    const { user, dialog } = await openPayment();
    const amount = within(dialog).getByRole("textbox", { name: "Valor del pago" });
    expect(dialog).toHaveTextContent("Lácteos La Pradera · Factura LP-5");
    expect(dialog).toHaveTextContent("Saldo pendiente$ 157.910Vence en 3 días");
    expect(amount).toHaveValue("157.910");
    expect(amount).toHaveFocus();
    expect(within(dialog).getByRole("button", { name: "Efectivo" })).toHaveAttribute("aria-pressed", "true");
    expect(dialog).toHaveTextContent("Con este pago la factura queda al día · Pagada ✓");
    expect(within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" })).toBeEnabled();

    await user.click(within(dialog).getByRole("button", { name: /La mitad/ }));
    expect(amount).toHaveValue("78.955");
    expect(dialog).toHaveTextContent("Después de este pago quedas debiendo $ 78.955");

    await user.click(within(dialog).getByRole("button", { name: "Otro valor" }));
    expect(amount).toHaveValue("");
    expect(within(dialog).getByRole("button", { name: "Revisa el valor del pago" })).toBeDisabled();

    await user.type(amount, "200000");
    expect(dialog).toHaveTextContent("Puedes pagar máximo $ 157.910.");
    expect(within(dialog).getByRole("button", { name: "Confirmar pago de $ 200.000" })).toBeDisabled();

    await user.clear(amount);
    await user.type(amount, "1000,5");
    expect(dialog).toHaveTextContent("Ingresa pesos completos, sin decimales.");
    expect(within(dialog).getByRole("button", { name: "Revisa el valor del pago" })).toBeDisabled();
  });

  it("offers only the methods the service marks as money", async () => {
    const balances = [
      { id: "pm-note", name: "Nota crédito", isDefault: false, kind: "other", role: "credit_note" },
      { id: "pm-advance", name: "Anticipo", isDefault: false, kind: "other", role: "advance" },
      { id: "pm-credit", name: "Crédito propio", isDefault: false, kind: "other", role: "own_credit" },
    ] as const;
    network.on("GET", "/v1/purchasing/bootstrap", { body: { ...BOOTSTRAP, paymentMethods: [...BOOTSTRAP.paymentMethods, ...balances] } });
    const { dialog } = await openPayment();
    expect(within(dialog).getByRole("button", { name: "Transferencia" })).toBeInTheDocument();
    for (const { name } of balances) expect(within(dialog).queryByRole("button", { name })).toBeNull();
  });

  it("pays the amount to the payable, shows the banner and the voucher naming the payable", async () => {
    network.on("POST", "/v1/supplier-payments", { status: 201, body: { payment: paymentAnswer(50000) } });
    const paidPart = { ...soon, balanceCop: 107910, paidCop: 50000 };
    network.on("GET", "/v1/supplier-payables", () => ({
      body: { payables: [later, network.to("POST", "/v1/supplier-payments").length > 0 ? paidPart : soon, overdue], summary: SUMMARY },
    }));
    const { user, dialog } = await openPayment();
    const amount = within(dialog).getByRole("textbox", { name: "Valor del pago" });
    await user.clear(amount);
    await user.type(amount, "50000");
    await user.click(within(dialog).getByRole("button", { name: "Transferencia" }));
    await user.click(within(dialog).getByRole("button", { name: /Agregar referencia o nota/ }));
    await user.type(within(dialog).getByLabelText("Referencia"), "  TRX-9 ");
    await user.click(within(dialog).getByRole("button", { name: "Confirmar pago de $ 50.000" }));

    const voucher = await screen.findByRole("dialog", { name: "Comprobante de egreso CE-1" });
    const [sent] = network.to("POST", "/v1/supplier-payments");
    expect(sent?.body).toEqual({
      applications: [{ amountCop: 50000, payableId: "p-soon" }],
      idempotencyKey: expect.stringMatching(/^[0-9a-f-]{36}$/),
      paidAt: today,
      paymentMethodId: "pm-transfer",
      reference: "TRX-9",
      supplierId: "sup-pradera",
      valueCop: 50000,
    });
    expect(screen.queryByRole("dialog", { name: "Paga fácil, sigue avanzando" })).not.toBeInTheDocument();
    expect(voucher).toHaveTextContent("PAGO REGISTRADO · TICKET 80 MM");
    expect(voucher).toHaveTextContent("¡Listo! El pago quedó aplicado a la factura LP-5.");
    expect(voucher).not.toHaveTextContent(/antigua|antigüedad/);
    expect(voucher).toHaveTextContent("Pagado aLácteos La Pradera901223344");
    expect(voucher).toHaveTextContent("Referencia: TRX-9");
    expect(within(voucher).getByRole("row", { name: "LP-5 CP-3 $ 50.000" })).toBeInTheDocument();
    expect(voucher).toHaveTextContent("Valor pagado$ 50.000");
    expect(voucher).toHaveTextContent("Documento auditable · spay-1");
    await user.click(within(voucher).getByRole("button", { name: "Carta" }));
    expect(voucher).toHaveTextContent("PAGO REGISTRADO · CARTA");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();

    const banner = screen.getByRole("status");
    expect(banner).toHaveTextContent("¡Pago registrado! Una cuenta menos por resolver.");
    expect(banner).toHaveTextContent("Egreso CE-1 · Lácteos La Pradera · $ 50.000");
    await user.click(within(banner).getByRole("button", { name: "Ver comprobante" }));
    expect(screen.getByRole("dialog", { name: "Comprobante de egreso CE-1" })).toBeInTheDocument();
    // The list is read again once the payment is saved.
    await waitFor(() => expect(screen.getByRole("listitem", { name: "Lácteos La Pradera · LP-5" })).toHaveTextContent("Ya abonaste $ 50.000 de $ 157.910"));
  });

  it("stops when the balance changed meanwhile and shows the fresh figures", async () => {
    const { user, dialog } = await openPayment();
    network.on("GET", "/v1/supplier-payables", { body: { payables: [{ ...soon, balanceCop: 100000, paidCop: 57910 }], summary: SUMMARY } });
    await user.click(within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("El saldo cambió. Revisa la cuenta actualizada antes de pagar.");
    expect(dialog).toHaveTextContent("Saldo pendiente$ 100.000");
    expect(within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" })).toBeDisabled();
    expect(network.to("POST", "/v1/supplier-payments")).toHaveLength(0);
  });

  it("closes when the payable was paid elsewhere", async () => {
    const { user, dialog } = await openPayment();
    network.on("GET", "/v1/supplier-payables", { body: { payables: [{ ...soon, balanceCop: 0, paidCop: 157910 }], summary: SUMMARY } });
    await user.click(within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(network.to("POST", "/v1/supplier-payments")).toHaveLength(0);
  });

  it("keeps the dialog on a failure and retries the same payment without a second check", async () => {
    network.on("POST", "/v1/supplier-payments", { status: 409, body: { error: { message: "El pago supera el saldo de la cuenta." } } });
    const { user, dialog } = await openPayment();
    const confirm = within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" });
    await user.click(confirm);
    expect(await within(dialog).findByRole("alert")).toHaveTextContent("El pago supera el saldo de la cuenta.");
    network.on("POST", "/v1/supplier-payments", { status: 201, body: { payment: paymentAnswer(157910) } });
    await user.click(confirm);
    await screen.findByRole("dialog", { name: "Comprobante de egreso CE-1" });
    const posts = network.to("POST", "/v1/supplier-payments");
    expect(posts).toHaveLength(2);
    expect((posts[1]?.body as { idempotencyKey: string }).idempotencyKey).toBe((posts[0]?.body as { idempotencyKey: string }).idempotencyKey);
    const order = network.requests.map((r) => `${r.method} ${r.path}`);
    const between = order.slice(order.indexOf("POST /v1/supplier-payments"), order.lastIndexOf("POST /v1/supplier-payments"));
    expect(between).not.toContain("GET /v1/supplier-payables");
  });

  it("refuses Escape and the close button while saving", async () => {
    let release: (reply: { status: number; body: unknown }) => void = () => {};
    network.on("POST", "/v1/supplier-payments", () => new Promise((resolve) => (release = resolve)));
    const { user, dialog } = await openPayment();
    await user.click(within(dialog).getByRole("button", { name: "Confirmar pago de $ 157.910" }));
    await within(dialog).findByRole("button", { name: "Guardando pago…" });
    await user.keyboard("{Escape}");
    await user.click(within(dialog).getByRole("button", { name: "Cerrar pago" }));
    expect(screen.getByRole("dialog", { name: "Paga fácil, sigue avanzando" })).toBeInTheDocument();
    release({ status: 201, body: { payment: paymentAnswer(157910) } });
    await screen.findByRole("dialog", { name: "Comprobante de egreso CE-1" });
  });
});
