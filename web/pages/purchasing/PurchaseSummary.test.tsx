import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { bogotaBusinessDate } from "../../core/format/dates";
import { downloadWorkbook } from "../../core/spreadsheet";
import { OWNER, signIn } from "../../core/testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { BOOTSTRAP, purchase, renderPage } from "./purchasingTestKit";

vi.mock("../../core/spreadsheet", () => ({ downloadWorkbook: vi.fn() }));

let network: FakeNetwork;
const today = bogotaBusinessDate();
const firstOfMonth = `${today.slice(0, 8)}01`;

const withheld = purchase({
  id: "pur-2",
  number: "CP-9",
  invoiceDate: today,
  supplierName: "Lácteos La Pradera",
  supplierInvoiceNumber: "LP-77",
  paymentType: "credit",
  paymentMethodName: null,
  withholdings: [{ id: "wh-1", concept: "retefuente", customName: "Compra de productos · proveedor declarante", percentage: 2.5, valueCop: 2225, remittanceStatus: "unknown", remittanceReference: null, remittanceRecordedAt: null }],
  totalWithholdingCop: 2225,
  netPayableCop: 103685,
});
// The service filters by date too; a purchase outside the range is still not listed.
const outside = purchase({ id: "pur-0", number: "CP-1", invoiceDate: "2000-01-01" });

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/v1/purchasing/bootstrap", { body: BOOTSTRAP });
  network.on("GET", "/v1/purchases", { body: { purchases: [withheld, purchase({ invoiceDate: firstOfMonth }), outside] } });
  await signIn(network, OWNER);
  vi.mocked(downloadWorkbook).mockReset();
});

describe("purchases summary", () => {
  it("lists the period with its tiles and exports both sheets", async () => {
    const user = userEvent.setup();
    renderPage("summary");
    const table = await screen.findByRole("table", { name: "Compras del periodo" });
    expect(within(table).getAllByRole("row")).toHaveLength(3);
    expect(network.to("GET", "/v1/purchases")[0]?.url.search).toBe(`?limit=5000&from=${firstOfMonth}&to=${today}`);
    expect(screen.getByText(`Del ${firstOfMonth} al ${today}`)).toBeInTheDocument();
    expect(screen.getByText("Total comprado").nextSibling).toHaveTextContent("$ 211.820");
    expect(screen.getByText("Retenciones", { selector: ".purchasing-label" }).nextSibling).toHaveTextContent("$ 2.225");
    expect(screen.getByText("Compras", { selector: ".purchasing-label" }).nextSibling).toHaveTextContent("2");

    await user.click(screen.getByRole("button", { name: "Descargar Excel" }));
    const [name, sheets] = vi.mocked(downloadWorkbook).mock.calls[0]!;
    expect(name).toBe(`resumen-compras-${firstOfMonth}-${today}`);
    expect(sheets.map((s) => s.name)).toEqual(["Compras", "Productos comprados"]);
    expect(sheets[0]!.columns).toBeUndefined();
    expect(sheets[0]!.rows[1]).toEqual([today, "CP-9", "Lácteos La Pradera", "LP-77", "Bodega principal", 1, 89000, 16910, 105910, 2225, 103685, "Crédito", "Registrada"]);
    expect(sheets[1]!.rows[0]).toEqual(["Fecha", "Compra", "Proveedor", "Producto", "Referencia", "Cantidad", "Costo antes de IVA", "IVA", "Total"]);
    expect(sheets[1]!.rows).toHaveLength(3);

    await user.click(screen.getByRole("button", { name: "CP-9 →" }));
    expect(screen.getByRole("dialog", { name: "Comprobante de compra CP-9" })).toHaveTextContent("Forma de pago: Crédito");
  });

  it("re-reads for a supplier and shows the empty state", async () => {
    const user = userEvent.setup();
    renderPage("summary");
    await screen.findByRole("table", { name: "Compras del periodo" });
    network.on("GET", "/v1/purchases", { body: { purchases: [] } });
    await user.selectOptions(screen.getByRole("combobox", { name: "Proveedor" }), "Lácteos La Pradera");
    expect(await screen.findByText("No hay compras en este periodo.")).toBeInTheDocument();
    expect(network.to("GET", "/v1/purchases").at(-1)?.url.searchParams.get("supplierId")).toBe("sup-pradera");
    expect(screen.getByRole("button", { name: "Descargar Excel" })).toBeDisabled();
  });

  it("lets the owner declare a remittance with a support reference", async () => {
    const user = userEvent.setup();
    network.on("POST", "/v1/purchase-withholdings/wh-1/remittance", ({ body }) => ({
      body: { withholding: { ...withheld.withholdings[0], remittanceStatus: (body as { status: string }).status, remittanceReference: (body as { reference: string }).reference, remittanceRecordedAt: "2030-03-17T15:00:00.000+00:00" } },
    }));
    renderPage("summary");
    await user.click(await screen.findByText("Revisar retenciones · CP-9"));
    const form = screen.getByRole("form", { name: "Declaración de Compra de productos · proveedor declarante" });
    expect(form).toHaveTextContent("Estado registrado: Sin confirmar");
    const save = within(form).getByRole("button", { name: "Guardar declaración" });
    await user.selectOptions(within(form).getByRole("combobox", { name: "Estado según el soporte" }), "Remitida");
    await user.type(within(form).getByRole("textbox", { name: "Referencia o soporte de la declaración" }), "  Form 35 ");
    await user.click(within(form).getByRole("checkbox"));
    expect(save).toBeDisabled(); // seven characters once trimmed
    await user.type(within(form).getByRole("textbox", { name: "Referencia o soporte de la declaración" }), "0");
    expect(within(form).getByRole("checkbox")).not.toBeChecked();
    await user.click(within(form).getByRole("checkbox"));
    await user.click(save);
    expect(await within(form).findByRole("status")).toHaveTextContent("Declaración guardada con trazabilidad. Los importes no cambiaron.");
    expect(network.to("POST", "/v1/purchase-withholdings/wh-1/remittance")[0]?.body).toEqual({ status: "remitted", reference: "Form 35 0" });
    expect(form).toHaveTextContent("Estado registrado: Remitida");
    expect(within(form).queryByRole("option", { name: "No remitida" })).not.toBeInTheDocument();
    await waitFor(() => expect(within(form).getByRole("checkbox")).not.toBeChecked());
  });

  it("shows declarations read-only to someone other than the owner", async () => {
    const user = userEvent.setup();
    renderPage("summary", { isDirection: false, role: "admin" });
    await user.click(await screen.findByText("Revisar retenciones · CP-9"));
    expect(screen.getByText("Solo Dirección puede registrar esta declaración.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Guardar declaración" })).not.toBeInTheDocument();
  });

  it("shows the service's message when the list cannot be read", async () => {
    network.on("GET", "/v1/purchases", { status: 503 });
    renderPage("summary");
    expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos completar la operación. Intenta nuevamente.");
  });
});
