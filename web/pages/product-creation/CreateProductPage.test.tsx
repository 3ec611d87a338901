import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellPageProps } from "../../core/shell/pageProps";
import { ownerPageProps } from "../../core/testing/shellPageProps";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { OWNER, signIn } from "../../core/testing/hostedSession";
import CreateProductPage from "./CreateProductPage";

const TENANT = "11111111-1111-4111-8111-111111111111";
const LISTS = [
  { id: "l-detal", name: "Precio público", isDefault: true },
  { id: "l-mayor", name: "Mayorista", isDefault: false },
  { id: "l-dist", name: "Distribuidor", isDefault: false },
];
const GROUPS = [
  { id: "g-beb", name: "Bebidas" },
  { id: "g-des", name: "Despensa" },
];
let network: FakeNetwork;

function props(change: Partial<ShellPageProps> = {}): ShellPageProps {
  return ownerPageProps({
    tenantId: TENANT,
    taskId: "crear",
    taskLabel: "Crear producto",
    onOpenTask: vi.fn(),
    onActivateTask: vi.fn(),
    onInvoiceOrder: vi.fn(),
    onOpenAccount: vi.fn(),
    ...change,
  });
}

async function renderPage(change: Partial<ShellPageProps> = {}) {
  const page = props(change);
  const user = userEvent.setup();
  render(<CreateProductPage {...page} />);
  await waitFor(() => expect(screen.getByRole("combobox", { name: "IVA del producto" })).toBeInTheDocument());
  await waitFor(() => expect(screen.queryByRole("status")).not.toBeInTheDocument());
  return { page, user };
}

const nameBox = () => screen.getByRole("textbox", { name: "¿Cómo se llama?" });
const saleBox = () => screen.getByRole("textbox", { name: "¿A cuánto lo vendes?" });
const costBox = () => screen.getByRole("textbox", { name: "¿Cuánto te cuesta?" });
const saveButton = () => screen.getByRole("button", { name: "Guardar producto" });

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/v1/price-lists", { body: { priceLists: LISTS } });
  network.on("GET", "/v1/product-groups", { body: { groups: GROUPS } });
  await signIn(network, OWNER);
});

describe("creating a product", () => {
  it("sends the product with its list price, shows what the service generated and leads to recording stock", async () => {
    network.on("POST", "/v1/products", { status: 201, body: { product: { id: "p-1", reference: "PRD-00031", barcode: "2900000000315" } } });
    const { page, user } = await renderPage();
    await waitFor(() => expect(nameBox()).toHaveFocus());

    await user.type(nameBox(), "Chorizo Santarrosano Mega");
    await user.type(saleBox(), "12.500");
    await user.type(costBox(), "8000");
    await user.tab();
    expect(saleBox()).toHaveValue("12.500");
    expect(costBox()).toHaveValue("8.000");
    expect(screen.getByText("Precio final $ 12.500 · ganas $ 4.286 por unidad · margen 36%")).toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Más detalles (opcional)" }));
    await user.click(screen.getByRole("button", { name: "+ Agregar lista de precios" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Lista de precios" }), "Mayorista");
    await user.type(screen.getByRole("textbox", { name: "Precio para esta lista" }), "11000");
    expect(screen.getByText("Ganancia $ 2.857 · margen 27%")).toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: "Existencias iniciales" }), "24");
    await user.click(saveButton());

    const dialog = await screen.findByRole("dialog", { name: "¡Producto listo! Ahora agrégale existencias y a vender." });
    expect(dialog).toHaveTextContent("Quedó guardado como PRD-00031, con el código 2900000000315.");
    const [sent] = network.to("POST", "/v1/products");
    expect(sent?.headers["x-tenant-id"]).toBe(TENANT);
    expect(sent?.headers.authorization).toMatch(/^Bearer /);
    expect(sent?.body).toEqual({
      costPriceCop: 8000,
      costPriceIncludesTax: true,
      lowStockThreshold: 10,
      name: "Chorizo Santarrosano Mega",
      priceLists: [{ priceCop: 11000, priceListId: "l-mayor" }],
      salePriceCop: 12500,
      salePriceIncludesTax: true,
      taxRate: 5,
      initialStock: 24,
      requestId: expect.stringMatching(/^[0-9a-f-]{36}$/),
    });
    // The form is back to its defaults behind the dialog.
    expect(nameBox()).toHaveValue("");

    await user.click(within(dialog).getByRole("button", { name: "Ingresar existencias" }));
    expect(page.onOpenTask).toHaveBeenCalledWith("entrada");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("stops at the first save attempt with the messages and sends nothing", async () => {
    const { user } = await renderPage();
    await user.click(saveButton());
    expect(screen.getByText("Escribe un nombre de al menos 2 caracteres.")).toBeInTheDocument();
    expect(screen.getByText("Escribe un precio de venta mayor que cero.")).toBeInTheDocument();
    expect(screen.getByText("Escribe el costo del producto.")).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
    expect(network.to("POST", "/v1/products")).toHaveLength(0);

    await user.type(nameBox(), "Panela");
    await user.type(saleBox(), "3000");
    await user.type(costBox(), "2000");
    expect(saveButton()).toBeEnabled();
  });

  it("flags an unreadable price at once and keeps it as typed", async () => {
    const { user } = await renderPage();
    await user.type(saleBox(), "12,5");
    await user.tab();
    expect(saleBox()).toHaveValue("12,5");
    expect(screen.getByText("Escribe pesos enteros, sin decimales ni comas.")).toBeInTheDocument();
    expect(screen.getByText("Revisa el precio y el costo: usa pesos enteros antes de calcular la ganancia.")).toBeInTheDocument();
    expect(saveButton()).toBeDisabled();
  });

  it("keeps the values after a failed save and repeats the same request id on retry", async () => {
    let attempts = 0;
    network.on("POST", "/v1/products", () => {
      attempts += 1;
      return attempts === 1
        ? { status: 409, body: { error: { message: "Ya existe un producto con el código de barras 7701234567890." } } }
        : { status: 201, body: { product: { reference: "CHZ", barcode: "7701234567890" } } };
    });
    const { user } = await renderPage();
    await user.type(nameBox(), "Chorizo");
    await user.type(saleBox(), "5000");
    await user.type(costBox(), "3000");
    await user.keyboard("{F2}");

    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent("No pudimos guardarlo.");
    expect(alert).toHaveTextContent("Ya existe un producto con el código de barras 7701234567890.");
    expect(nameBox()).toHaveValue("Chorizo");

    await user.click(saveButton());
    await screen.findByRole("dialog");
    const [first, second] = network.to("POST", "/v1/products");
    expect((first?.body as { requestId: string }).requestId).toBe((second?.body as { requestId: string }).requestId);
  });

  it("says in Spanish that the service could not be reached, and the retry repeats the request id", async () => {
    network.on("POST", "/v1/products", { status: 201, body: { product: { reference: "PRD-00031", barcode: "2900000000315" } } });
    const { user } = await renderPage();
    await user.type(nameBox(), "Chorizo");
    await user.type(saleBox(), "5000");
    await user.type(costBox(), "3000");
    network.offline = true;
    await user.click(saveButton());
    expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos conectar con el servidor. Revisa la conexión.");

    network.offline = false;
    await user.click(saveButton());
    await screen.findByRole("dialog");
    const ids = network.to("POST", "/v1/products").map((r) => (r.body as { requestId: string }).requestId);
    expect(ids).toHaveLength(2);
    expect(ids[0]).toBe(ids[1]);

    // Escape closes the dialog like "Crear otro producto", back on the name.
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    await waitFor(() => expect(nameBox()).toHaveFocus());
  });

  it("clears the form and its messages with Limpiar", async () => {
    const { user } = await renderPage();
    await user.type(nameBox(), "X");
    await user.click(saveButton());
    expect(screen.getByText("Escribe un nombre de al menos 2 caracteres.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Limpiar" }));
    expect(nameBox()).toHaveValue("");
    expect(screen.queryByText("Escribe un nombre de al menos 2 caracteres.")).not.toBeInTheDocument();
    expect(saveButton()).toBeEnabled();
  });
});

describe("optional details", () => {
  it("creates a missing group without leaving the form and selects it in name order", async () => {
    network.on("POST", "/v1/product-groups", { status: 201, body: { group: { id: "g-cho", name: "Chorizos" } } });
    const { user } = await renderPage();
    await user.click(screen.getByRole("button", { name: "Más detalles (opcional)" }));
    const select = screen.getByRole("combobox", { name: "Grupo del producto" });
    await user.selectOptions(select, "＋ Crear nuevo grupo");

    const box = screen.getByRole("textbox", { name: "Nombre del nuevo grupo" });
    await user.type(box, "C");
    await user.click(screen.getByRole("button", { name: "Guardar grupo" }));
    expect(screen.getByText("Escribe un nombre de grupo entre 2 y 60 caracteres.")).toBeInTheDocument();
    expect(network.to("POST", "/v1/product-groups")).toHaveLength(0);

    await user.type(box, "horizos");
    await user.click(screen.getByRole("button", { name: "Guardar grupo" }));
    await waitFor(() => expect(select).toHaveValue("g-cho"));
    expect(network.to("POST", "/v1/product-groups")[0]?.body).toEqual({ name: "Chorizos" });
    const names = within(select).getAllByRole("option").map((option) => option.textContent);
    expect(names).toEqual(["Sin grupo", "Bebidas", "Chorizos", "Despensa", "＋ Crear nuevo grupo"]);
    expect(screen.queryByRole("textbox", { name: "Nombre del nuevo grupo" })).not.toBeInTheDocument();
  });

  it("shows the service's message when a new price list cannot be saved", async () => {
    network.on("POST", "/v1/price-lists", { status: 409, body: { error: { message: "Ya existe una lista de precios con ese nombre." } } });
    const { user } = await renderPage();
    await user.click(screen.getByRole("button", { name: "Más detalles (opcional)" }));
    await user.click(screen.getByRole("button", { name: "+ Agregar lista de precios" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Lista de precios" }), "＋ Crear nueva lista de precios");
    await user.type(screen.getByRole("textbox", { name: "Nombre de la nueva lista" }), "Mayorista");
    await user.click(screen.getByRole("button", { name: "Guardar lista" }));
    expect(await screen.findByText("Ya existe una lista de precios con ese nombre.")).toBeInTheDocument();

    // Removing the row closes its open form.
    await user.click(screen.getByRole("button", { name: "Eliminar lista de precios 1" }));
    expect(screen.queryByRole("textbox", { name: "Nombre de la nueva lista" })).not.toBeInTheDocument();
    expect(screen.getByText("Si vendes al por mayor, agrega aquí ese precio.")).toBeInTheDocument();
  });

  it("allows nine additional lists and never the same list twice", async () => {
    const { user } = await renderPage();
    await user.click(screen.getByRole("button", { name: "Más detalles (opcional)" }));
    const add = screen.getByRole("button", { name: "+ Agregar lista de precios" });
    await user.click(add);
    await user.click(add);
    const [first, second] = screen.getAllByRole("combobox", { name: "Lista de precios" });
    await user.selectOptions(first!, "Mayorista");
    expect(within(second!).getByRole("option", { name: "Mayorista" })).toBeDisabled();
    expect(within(second!).getByRole("option", { name: "Distribuidor" })).toBeEnabled();
    expect(within(first!).queryByRole("option", { name: "Precio público" })).not.toBeInTheDocument();

    for (let i = 2; i < 9; i += 1) await user.click(add);
    expect(screen.getAllByRole("combobox", { name: "Lista de precios" })).toHaveLength(9);
    expect(add).toBeDisabled();
  });

  it("shows the default list's price from the sale price", async () => {
    const { user } = await renderPage();
    await user.click(screen.getByRole("button", { name: "Más detalles (opcional)" }));
    expect(screen.getByText("$ 0")).toBeInTheDocument();
    await user.type(saleBox(), "12.5");
    expect(screen.getByText("Revisa el precio")).toBeInTheDocument();
    await user.clear(saleBox());
    await user.type(saleBox(), "4500");
    expect(screen.getByText("$ 4.500")).toBeInTheDocument();
  });
});

describe("loading", () => {
  it("shows why the lists could not load and reads them again on request", async () => {
    let fail = true;
    network.on("GET", "/v1/product-groups", () => (fail ? { status: 500, body: { error: { message: "Servicio en mantenimiento." } } } : { body: { groups: GROUPS } }));
    const user = userEvent.setup();
    render(<CreateProductPage {...props()} />);
    expect(await screen.findByRole("alert")).toHaveTextContent("Servicio en mantenimiento.");
    fail = false;
    await user.click(screen.getByRole("button", { name: "Reintentar" }));
    await waitFor(() => expect(screen.queryByRole("alert")).not.toBeInTheDocument());
    await act(async () => {});
    expect(network.to("GET", "/v1/product-groups")).toHaveLength(2);
  });
});
