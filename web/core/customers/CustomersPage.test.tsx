import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeNetwork } from "../testing/fakeNetwork";
import { DEFAULT_BRANDING } from "../shell/branding";
import { buildSettings } from "../config/buildSettings";
import { bogotaBusinessDate } from "../format/dates";
import { CustomersPage } from "./CustomersPage";
import { BOOTSTRAP, TENANT, ownerWithBootstrap, portfolioDoc } from "./pageFixtures";

const download = vi.hoisted(() => vi.fn());
vi.mock("../spreadsheet", () => ({ downloadWorkbook: download }));

let network: FakeNetwork;

beforeEach(async () => {
  download.mockReset();
  network = await ownerWithBootstrap();
  network.on("GET", "/v1/portfolio", { body: portfolioDoc() });
  network.on("GET", "/v1/sales", { body: { sales: [] } });
});

function renderPage(view: "ranking" | "portfolio") {
  render(<CustomersPage tenantId={TENANT} tenantName="Tienda Demo" branding={{ ...DEFAULT_BRANDING }} view={view} />);
  return userEvent.setup();
}

describe("Cartera", () => {
  it("shows the figures recomputed on the device and the unpaid invoices by filter", async () => {
    const user = renderPage("portfolio");
    const overdue = await screen.findByText("Vencido");
    expect(overdue.closest("div")).toHaveTextContent("$ 180.000");
    expect(screen.getByText("Por cobrar").closest("div")).toHaveTextContent("$ 265.000");
    expect(screen.getByText("Puntualidad").closest("div")).toHaveTextContent("Por descubrir");
    const rows = screen.getByRole("list", { name: "Facturas por cobrar" });
    expect(within(rows).getAllByRole("listitem")).toHaveLength(2);
    expect(within(rows).getByText(/Saldo histórico ·/)).toBeInTheDocument();
    expect(within(rows).getByRole("button", { name: "Ver factura" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Vencidos" }));
    expect(within(rows).getAllByRole("listitem")).toHaveLength(1);
    expect(within(rows).getByText("En mora · cobrar saldo vencido")).toBeInTheDocument();
  });

  it("opens the saved sale of an invoice as its printable document", async () => {
    network.on("GET", "/v1/sales/s2", {
      body: {
        sale: {
          id: "s2", number: "REM-2", soldAt: "2026-12-01T15:00:00.000+00:00", status: "active", documentType: "remittance",
          payments: [{ paymentMethodName: "Crédito propio", amountCop: 85000, isCredit: true }], creditPrincipalCop: 85000,
          grossTotalCop: 85000, lineDiscountCop: 0, invoiceDiscountCop: 0, subtotalCop: 85000, taxCop: 0, totalCop: 85000,
          totalDiscountCop: 0, invoiceDiscountPercent: 0,
          lines: [{ productId: "p1", productName: "Arroz blanco 1 kg", productReference: "DES-001", barcode: "770", taxRate: 0, quantity: 2, unitPriceCop: 42500, discountPercent: 0, totalCop: 85000, subtotalCop: 85000, taxCop: 0 }],
          customerName: "María Fernanda Rojas", customerDocumentNumber: "52345678", branchName: "Sede Centro",
          locationName: "Bodega principal", sellerName: "Laura Gómez", paymentMethodName: "Crédito propio",
        },
      },
    });
    const user = renderPage("portfolio");
    await user.click(await screen.findByRole("button", { name: "Ver factura" }));
    const document = await screen.findByRole("dialog", { name: "Remisión" });
    expect(within(document).getByRole("button", { name: /^Imprimir/ })).toBeInTheDocument();
    expect(within(document).getAllByText(/Arroz blanco 1 kg/).length).toBeGreaterThan(0);
    await user.click(within(document).getByRole("button", { name: "Cerrar" }));
    await waitFor(() => expect(screen.queryByRole("dialog", { name: "Remisión" })).not.toBeInTheDocument());
  });

  it("collects over all invoices oldest first and says the portfolio and cash are up to date", async () => {
    network.on("POST", "/v1/portfolio/payments", {
      status: 201,
      body: { payment: { id: "p1", receiptNumber: "RC-1", customerName: "María Fernanda Rojas", amountCop: 200000, remainingBalanceAfterCop: 65000, allocations: [{ receivableId: "r-old", saleNumber: "SI-1", amountCop: 180000 }, { receivableId: "r-new", saleNumber: "REM-2", amountCop: 20000 }], status: "active" } },
    });
    network.on("GET", "/rest/v1/rpc/can_void_portfolio_payment_v1", { body: false });
    network.on("POST", "/rest/v1/rpc/can_void_portfolio_payment_v1", { body: false });
    const user = renderPage("portfolio");
    await user.click(await screen.findByRole("button", { name: "Cobrar SI-1 de María Fernanda Rojas" }));
    const dialog = screen.getByRole("dialog", { name: "Cobro de cartera" });
    expect(within(dialog).getByRole("textbox", { name: "¿Cuánto recibiste?" })).toHaveValue("180.000");
    expect(within(dialog).getByRole("combobox", { name: "Medio de pago" }).querySelectorAll("option")).toHaveLength(2);
    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Factura" }), "all");
    const amount = within(dialog).getByRole("textbox", { name: "¿Cuánto recibiste?" });
    await user.clear(amount);
    await user.type(amount, "300000");
    expect(within(dialog).getByRole("alert")).toHaveTextContent("El abono supera el saldo de las facturas elegidas.");
    expect(within(dialog).getByRole("button", { name: /^Registrar/ })).toBeDisabled();
    await user.clear(amount);
    await user.type(amount, "200000");
    const preview = within(dialog).getByRole("region", { name: "Así se aplicará el pago" });
    expect(within(preview).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["SI-1: $ 180.000", "REM-2: $ 20.000"]);
    await user.click(within(dialog).getByRole("button", { name: "Registrar $ 200.000" }));
    expect(await screen.findByText("Cobro registrado. La cartera y la caja quedaron al día.")).toBeInTheDocument();
    const sent = network.to("POST", "/v1/portfolio/payments")[0]?.body as Record<string, unknown>;
    expect(sent).toMatchObject({ amountCop: 200000, branchId: "b1", customerId: "c1", paymentMethodId: "m-cash" });
    expect(sent).not.toHaveProperty("note");
    expect(typeof sent.requestId).toBe("string");
    const receipt = await screen.findByRole("dialog", { name: "RECIBO DE CAJA" });
    expect(receipt).toHaveTextContent("RC-1");
    expect(within(receipt).getByRole("region", { name: "Recibo de caja" })).toHaveClass("print-document--ticket");
    expect(within(receipt).getByRole("button", { name: "Imprimir ticket" })).toBeInTheDocument();
    await waitFor(() => expect(network.to("GET", "/v1/portfolio").length).toBeGreaterThan(1));
  });

  it("on one chosen invoice uses its procedure and maps its code word", async () => {
    network.on("POST", "/rest/v1/rpc/record_portfolio_invoice_payment", {
      status: 409,
      body: { code: "PORTFOLIO_AMOUNT_EXCEEDS_BALANCE", message: "El abono supera el saldo pendiente de esta factura.", details: null, hint: null },
    });
    const user = renderPage("portfolio");
    await user.click(await screen.findByRole("button", { name: "Cobrar REM-2 de María Fernanda Rojas" }));
    const dialog = screen.getByRole("dialog", { name: "Cobro de cartera" });
    await user.click(within(dialog).getByRole("button", { name: "Registrar $ 85.000" }));
    expect(await within(dialog).findByRole("alert")).toHaveTextContent(
      "El abono supera el saldo pendiente de esta factura. Actualiza la cartera y revisa el valor.",
    );
    const args = network.to("POST", "/rest/v1/rpc/record_portfolio_invoice_payment")[0]?.body;
    expect(args).toMatchObject({ p_tenant_id: TENANT, p_receivable_id: "r-new", p_amount_cop: 85000, p_customer_id: "c1" });
    // A retry inside the same dialog repeats the request id.
    await user.click(within(dialog).getByRole("button", { name: "Registrar $ 85.000" }));
    await waitFor(() => expect(network.to("POST", "/rest/v1/rpc/record_portfolio_invoice_payment")).toHaveLength(2));
    const [first, second] = network.to("POST", "/rest/v1/rpc/record_portfolio_invoice_payment").map((r) => (r.body as { p_request_id: string }).p_request_id);
    expect(second).toBe(first);
  });

  it("downloads the accounting workbook for the chosen period", async () => {
    const user = renderPage("portfolio");
    await screen.findByText("Informe contable de cartera");
    const from = screen.getByLabelText("Desde");
    await user.clear(from);
    await user.type(from, "2026-11-01");
    const to = screen.getByLabelText("Hasta");
    await user.clear(to);
    await user.type(to, "2026-12-18");
    await user.click(screen.getByRole("button", { name: "Descargar Excel" }));
    expect(download).toHaveBeenCalledWith("reporte-cartera-2026-11-01-2026-12-18", expect.any(Array));
    expect(download.mock.calls[0]?.[1].map((s: { name: string }) => s.name)).toEqual(["Resumen", "Cartera", "Abonos", "Comportamiento"]);
  });

  it("without credit sales and without balances invites to turn credit on", async () => {
    network.on("GET", "/v1/commercial/bootstrap", { body: { ...BOOTSTRAP, creditSettings: { enabled: false } } });
    network.on("GET", "/v1/portfolio", { body: { receivables: [], payments: [] } });
    renderPage("portfolio");
    expect(await screen.findByRole("heading", { name: "Activa Crédito propio para empezar" })).toBeInTheDocument();
  });
});

describe("Mis clientes", () => {
  it("ranks identified customers and lists the generic one last, without ranking", async () => {
    renderPage("ranking");
    const list = await screen.findByRole("list", { name: "Ranking de clientes" });
    const rows = within(list).getAllByRole("listitem");
    expect(rows[0]).toHaveTextContent("#1 María Fernanda Rojas");
    expect(rows[0]).toHaveTextContent("NIT 52345678 · 3105551234");
    expect(rows[0]).toHaveTextContent("En mora: cobrar el saldo vencido");
    expect(rows[1]).toHaveTextContent("#2 Carlos Andrés Pérez");
    expect(rows[1]).toHaveTextContent("Sin teléfono");
    expect(rows[1]).toHaveTextContent("Haz que su primera compra sea fácil");
    expect(rows[2]).toHaveTextContent("Cliente genérico · ventas sin identificación");
    expect(rows[2]).toHaveTextContent("3 ventas agrupadas");
    expect(screen.getByText("Cliente #1").closest("div")).toHaveTextContent("María Fernanda Rojas");
  });

  it("searches without accents or case, and opens the customer's history", async () => {
    const user = renderPage("ranking");
    await user.type(await screen.findByRole("searchbox", { name: "Busca por nombre, cédula, NIT o teléfono" }), "PEREZ");
    const list = screen.getByRole("list", { name: "Ranking de clientes" });
    expect(within(list).getAllByRole("listitem")).toHaveLength(1);
    await user.click(within(list).getByRole("button", { name: "Ver historial" }));
    const detail = screen.getByRole("dialog", { name: "Carlos Andrés Pérez" });
    expect(detail).toHaveTextContent("Aún no hay productos comprados para recomendarle.");
    expect(within(detail).getByRole("button", { name: "Editar cliente" })).toBeInTheDocument();
    await user.click(within(detail).getByRole("button", { name: "Cerrar historial" }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });
});

describe("the launch tenant's imported portfolio", () => {
  const LAUNCH = buildSettings.launchTenantId;
  const day = (offset: number) => bogotaBusinessDate(new Date(Date.now() + offset * 86_400_000));

  beforeEach(() => {
    network.on("GET", "/rest/v1/zelvarin_legacy_customers", {
      body: [
        { id: "lp-c1", tenant_id: LAUNCH, linked_customer_id: "c1", document_number: "52345678", name: "María F. Rojas", phone: "", email: "", address: "", city: "", country: "" },
        { id: "lp-shop", tenant_id: LAUNCH, linked_customer_id: null, document_number: null, name: "Ferretería El Tornillo", phone: "", email: "", address: "", city: "", country: "" },
      ],
    });
    network.on("GET", "/rest/v1/zelvarin_legacy_receivables", {
      body: [
        { id: "lr-1", tenant_id: LAUNCH, customer_id: "lp-shop", document_number: "FV-10517", issued_on: day(-70), due_on: day(-40), original_balance_cop: 410000, paid_cop: 0 },
        { id: "lr-2", tenant_id: LAUNCH, customer_id: "lp-shop", document_number: "FV-10603", issued_on: day(-20), due_on: day(10), original_balance_cop: 155000, paid_cop: 0 },
      ],
    });
    network.on("GET", "/rest/v1/zelvarin_legacy_payment_allocations", { body: [] });
  });

  function renderLaunch(view: "ranking" | "portfolio") {
    render(<CustomersPage tenantId={LAUNCH} tenantName="Tienda Demo Norte" branding={{ ...DEFAULT_BRANDING }} view={view} />);
    return userEvent.setup();
  }

  it("collects all imported balances of a profile through their own procedure, oldest first", async () => {
    network.on("POST", "/rest/v1/rpc/record_zelvarin_legacy_payment", {
      body: { payment: { id: "p9", receiptNumber: "RC-9", customerName: "Ferretería El Tornillo", amountCop: 450000, remainingBalanceAfterCop: 115000, allocations: [], status: "active" } },
    });
    const user = renderLaunch("portfolio");
    expect((await screen.findByText("Por cobrar")).closest("div")).toHaveTextContent("$ 830.000");
    await user.click(screen.getByRole("button", { name: "Cobrar FV-10603 de Ferretería El Tornillo" }));
    const dialog = screen.getByRole("dialog", { name: "Cobro de cartera" });
    const invoice = within(dialog).getByRole("combobox", { name: "Factura" });
    expect(within(invoice).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "FV-10517 · $ 410.000",
      "FV-10603 · $ 155.000",
      "Todas las facturas heredadas · Más antiguas primero",
    ]);
    await user.selectOptions(invoice, "all");
    const amount = within(dialog).getByRole("textbox", { name: "¿Cuánto recibiste?" });
    await user.clear(amount);
    await user.type(amount, "450000");
    // The payment is saved, but the portfolio cannot be read again afterwards.
    network.on("GET", "/rest/v1/zelvarin_legacy_receivables", { status: 400, body: { code: "XX000", message: "no disponible" } });
    await user.click(within(dialog).getByRole("button", { name: "Registrar $ 450.000" }));
    await screen.findByRole("dialog", { name: "RECIBO DE CAJA" });
    expect(
      await screen.findByText("El cobro quedó guardado. No lo repitas: actualiza la cartera para consultar el saldo."),
    ).toBeInTheDocument();
    expect(network.to("POST", "/rest/v1/rpc/record_zelvarin_legacy_payment")[0]?.body).toMatchObject({
      p_tenant_id: LAUNCH, p_customer_id: "lp-shop", p_amount_cop: 450000, p_receivable_id: null,
    });
    expect(network.to("POST", "/rest/v1/rpc/record_portfolio_invoice_payment")).toHaveLength(0);
  });

  it("ranks imported invoices as purchases and says so", async () => {
    const user = renderLaunch("ranking");
    expect(await screen.findByText(/Ranking: ventas de Quarvel \+ FV históricas/)).toBeInTheDocument();
    const rows = screen.getByRole("list", { name: "Ranking de clientes" });
    const shop = within(rows).getByText("#1 Ferretería El Tornillo").closest("li")!;
    expect(shop).toHaveTextContent("$ 565.000");
    expect(within(rows).getByText(/#2 María F\. Rojas/)).toBeInTheDocument();
    await user.click(within(shop).getByRole("button", { name: "Ver historial" }));
    const detail = screen.getByRole("dialog", { name: "Ferretería El Tornillo" });
    expect(detail).toHaveTextContent("Incluye 2 FV históricas por $ 565.000. Es el saldo importado de esas FV, no su valor original facturado.");
    expect(detail).toHaveTextContent("Hace 20 días");
  });

  it("other tenants never read the imported tables", async () => {
    renderPage("portfolio");
    await screen.findByText("Por cobrar");
    expect(network.to("GET", "/rest/v1/zelvarin_legacy_customers")).toHaveLength(0);
  });
});
