import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeNetwork } from "../testing/fakeNetwork";
import { AdvancesPage } from "./AdvancesPage";
import { TENANT, ownerWithBootstrap } from "./pageFixtures";

const download = vi.hoisted(() => vi.fn());
vi.mock("../spreadsheet", () => ({ downloadWorkbook: download }));

let network: FakeNetwork;

beforeEach(async () => {
  download.mockReset();
  network = await ownerWithBootstrap();
  network.on("GET", "/rest/v1/customer_advance_accounts", { body: [{ received_cop: 50000, applied_cop: 10000, refunded_cop: 0, balance_cop: 40000 }] });
});

async function chooseCustomer(user: ReturnType<typeof userEvent.setup>, name: RegExp) {
  await user.click(await screen.findByRole("button", { name: "Elegir cliente" }));
  const dialog = screen.getByRole("dialog", { name: "Encuentra un cliente" });
  await user.click(within(dialog).getByRole("button", { name }));
}

describe("Anticipos", () => {
  it("refuses the generic customer", async () => {
    render(<AdvancesPage tenantId={TENANT} tenantName="Tienda Demo" isDirection={false} />);
    const user = userEvent.setup();
    await chooseCustomer(user, /Consumidor final/);
    expect(screen.getByRole("alert")).toHaveTextContent("Elige un cliente identificado; Consumidor final no puede tener anticipos.");
  });

  it("receives an advance with a fresh request id each time, and offers the internal ticket", async () => {
    network.on("POST", "/rest/v1/rpc/record_customer_advance_v1", { body: { id: "a1", number: 7, kind: "received", amount_cop: 30000 } });
    render(<AdvancesPage tenantId={TENANT} tenantName="Tienda Demo" isDirection={false} />);
    const user = userEvent.setup();
    await chooseCustomer(user, /María Fernanda Rojas/);
    const card = await screen.findByLabelText("Disponible para próximas compras");
    expect(card).toHaveTextContent("$ 40.000");
    expect(card).toHaveTextContent("Recibido $ 50.000 · Usado $ 10.000 · Devuelto $ 0");
    expect(screen.queryByRole("button", { name: "Devolver saldo disponible" })).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Guardar anticipo" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Selecciona cliente, sucursal, medio real y un valor válido.");
    await user.type(screen.getByRole("textbox", { name: "Valor recibido o devuelto" }), "30000");
    await user.click(screen.getByRole("button", { name: "Guardar anticipo" }));
    const ticket = await screen.findByRole("region", { name: "Comprobante interno de anticipo" });
    expect(ticket).toHaveTextContent("N.º 7");
    expect(ticket).toHaveTextContent("No es factura ni nota crédito.");
    // An internal 80 mm ticket, printed through the shared toolbar.
    expect(within(ticket.parentElement!).getByRole("button", { name: "Imprimir ticket" })).toBeInTheDocument();
    expect(within(ticket.parentElement!).queryByRole("combobox", { name: "Formato" })).not.toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: "Valor recibido o devuelto" }), "1000");
    await user.click(screen.getByRole("button", { name: "Guardar anticipo" }));
    await waitFor(() => expect(network.to("POST", "/rest/v1/rpc/record_customer_advance_v1")).toHaveLength(2));
    const [first, second] = network.to("POST", "/rest/v1/rpc/record_customer_advance_v1").map((r) => r.body as Record<string, unknown>);
    expect(first).toMatchObject({ p_amount_cop: 30000, p_customer_id: "c1", p_branch_id: "b1", p_payment_method_id: "m-cash", p_tenant_id: TENANT });
    expect(first?.p_request_id).not.toBe(second?.p_request_id);
  });

  it("Dirección refunds at most the balance, and the procedure's code word chooses the text", async () => {
    network.on("POST", "/rest/v1/rpc/refund_customer_advance_v1", { status: 409, body: { code: "ADVANCE_OPEN_CASH_REQUIRED", message: "x" } });
    render(<AdvancesPage tenantId={TENANT} tenantName="Tienda Demo" isDirection />);
    const user = userEvent.setup();
    await chooseCustomer(user, /María Fernanda Rojas/);
    await screen.findByLabelText("Disponible para próximas compras");
    await user.click(screen.getByRole("button", { name: "Devolver saldo disponible" }));
    expect(screen.getByLabelText("Fecha")).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Valor recibido o devuelto" }), "40001");
    await user.click(screen.getByRole("button", { name: "Confirmar devolución" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Selecciona cliente, sucursal, medio real y un valor válido.");
    expect(network.to("POST", "/rest/v1/rpc/refund_customer_advance_v1")).toHaveLength(0);
    await user.clear(screen.getByRole("textbox", { name: "Valor recibido o devuelto" }));
    await user.type(screen.getByRole("textbox", { name: "Valor recibido o devuelto" }), "40000");
    await user.click(screen.getByRole("button", { name: "Confirmar devolución" }));
    expect(await screen.findByText("Abre la caja de esta sucursal antes de recibir o devolver efectivo.")).toBeInTheDocument();
    expect(network.to("POST", "/rest/v1/rpc/refund_customer_advance_v1")[0]?.body).not.toHaveProperty("p_effective_on");
  });

  it("the history totals the receipts of the period and downloads them", async () => {
    network.on("GET", "/rest/v1/customer_advance_ledger", {
      body: [
        { id: "a", kind: "received", amount_cop: 50000, number: 1, created_at: "2026-12-01T15:00:00Z", effective_on: "2026-12-01", customer_id: "c1", customer_name: "María", payment_method_name: "Efectivo" },
        { id: "b", kind: "applied", amount_cop: 20000, number: 1, created_at: "2026-12-02T15:00:00Z", effective_on: "2026-12-02", customer_id: "c1", sale_number: "REM-5" },
        { id: "c", kind: "refunded", amount_cop: 5000, number: 2, created_at: "2026-12-03T15:00:00Z", effective_on: "2026-12-03", customer_id: "c1", payment_method_name: "Efectivo" },
      ],
    });
    render(<AdvancesPage tenantId={TENANT} tenantName="Tienda Demo" isDirection />);
    const user = userEvent.setup();
    await user.click(await screen.findByRole("tab", { name: "Historial de anticipos" }));
    const from = screen.getByLabelText("Recibidos desde");
    await user.clear(from);
    await user.type(from, "2026-12-01");
    await user.click(screen.getByRole("button", { name: "Consultar" }));
    await waitFor(() => expect(screen.getByText("Disponible", { selector: "dt" }).closest("div")).toHaveTextContent("$ 25.000"));
    expect(screen.getByText("Utilizado", { selector: "dt" }).closest("div")).toHaveTextContent("$ 20.000");
    // The receipt's "Usado" is what sales took from it; the refund is not a use.
    const receiptRow = screen.getByRole("button", { name: "N.º 1" }).closest("tr")!;
    expect([...receiptRow.querySelectorAll("td")].map((td) => td.textContent)).toEqual(expect.arrayContaining(["$ 50.000", "$ 20.000", "$ 25.000"]));
    await user.click(screen.getByRole("button", { name: "N.º 1" }));
    expect(screen.getByText(/Aplicado a factura · REM-5/)).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Descargar Excel" }));
    expect(download).toHaveBeenCalledWith(expect.stringMatching(/^anticipos-2026-12-01-a-\d{4}-\d{2}-\d{2}$/), expect.any(Array));
    expect(download.mock.calls[0]?.[1].map((s: { name: string }) => s.name)).toEqual(["Anticipos", "Utilizaciones y devoluciones"]);
  });
});
