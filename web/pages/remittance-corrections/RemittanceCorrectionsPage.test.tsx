import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { getCommercialBootstrap, getInventoryBootstrap } from "../../core/api/bootstrap";
import { ApiResponseError } from "../../core/api/errors";
import { getSale, listSales } from "../../core/api/endpoints/sales";
import { BOOTSTRAP as COMMERCIAL } from "../../core/customers/pageFixtures";
import { DEFAULT_BRANDING } from "../../core/shell/branding";
import { RemittanceCorrectionsPage } from "./RemittanceCorrectionsPage";
import { getCorrections, getVoidPreview, listCancellations, postCorrection, postVoid } from "./remittanceRequests";

vi.mock("../../core/api/bootstrap", () => ({ getCommercialBootstrap: vi.fn(), getInventoryBootstrap: vi.fn() }));
vi.mock("../../core/api/endpoints/sales", () => ({ listSales: vi.fn(), getSale: vi.fn(), listSalesCreditNotes: vi.fn(async () => ({ creditNotes: [] })) }));
vi.mock("./remittanceRequests", () => ({ listCancellations: vi.fn(), getCorrections: vi.fn(), getVoidPreview: vi.fn(), postVoid: vi.fn(), postCorrection: vi.fn() }));

const RICE_LINE = { productId: "rice", productName: "Arroz", productReference: "DES-001", quantity: 2, unitPriceCop: 4500, discountPercent: 0 };
const REM = {
  id: "s1",
  number: "REM-4",
  documentType: "remittance",
  status: "active",
  customerId: "c1",
  customerName: "María Fernanda Rojas",
  branchName: "Sede Centro",
  locationName: "Bodega principal",
  sellerName: "Laura",
  priceListId: "detal",
  invoiceDiscountPercent: 0,
  totalCop: 9000,
  lines: [RICE_LINE],
  payments: [{ paymentMethodId: "m-cash", amountCop: 9000, destination: "", reference: "" }],
};
// Rice costs 4 500 on both lists (its sale price stands in for "Por mayor"),
// so its saved price names no one list; oil has a rule from 3 units.
const INVENTORY = {
  locations: [{ id: "l1", name: "Bodega principal", isDefault: true }],
  priceLists: [
    { id: "detal", name: "Detal", isDefault: true },
    { id: "mayor", name: "Por mayor", isDefault: false },
  ],
  products: [
    { id: "rice", name: "Arroz", reference: "DES-001", barcode: "7701", salePriceCop: 4500, taxRate: 0, priceLists: [{ priceListId: "detal", priceCop: 4500 }], locationStock: { l1: 50 } },
    { id: "oil", name: "Aceite girasol", reference: "DES-003", barcode: "7703", salePriceCop: 12900, taxRate: 0, priceLists: [{ priceListId: "detal", priceCop: 12900 }, { priceListId: "mayor", priceCop: 12000 }], locationStock: { l1: 50 } },
  ],
};
const COMMERCIAL_WITH_RULES = {
  ...COMMERCIAL,
  invoicePriceRules: [{ productId: "oil", active: true, sourcePriceListId: "detal", targetPriceListId: "mayor", minimumQuantity: 3 }],
};
const DIRECT = { mode: "direct", reason: "", originalNumber: null, refundableCop: 9000, creditNoteAllowed: true, remainingCop: 0, advanceRestoredCop: 0 };
const FE = { ...REM, id: "s2", number: "FE-9", documentType: "electronic" };
const CANCELLATION = { number: "REM-4", creditNoteNumber: "NC-3", creditNoteCop: 4000, internalNote: "Cliente desistió", createdAt: "2026-12-18T15:00:00.000+00:00", createdBy: "dueno", refundMethods: [{ method: "Efectivo", amountCop: 5000, reference: "" }] };

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(getCommercialBootstrap).mockResolvedValue(COMMERCIAL_WITH_RULES);
  vi.mocked(getInventoryBootstrap).mockResolvedValue(INVENTORY);
  vi.mocked(listSales).mockResolvedValue({ sales: [REM, FE] });
  vi.mocked(listCancellations).mockResolvedValue({ cancellations: [] });
  vi.mocked(getSale).mockImplementation(async (_t, id) => ({ sale: id === "s2" ? FE : REM }));
  vi.mocked(getCorrections).mockResolvedValue({ corrections: [], context: DIRECT });
  vi.mocked(getVoidPreview).mockResolvedValue({ preview: { refundableCop: 9000, creditNoteAllowed: true, advanceRestoredCop: 0 } });
});

async function openDocument(label: RegExp) {
  const onOpenReturns = vi.fn();
  render(<RemittanceCorrectionsPage tenantId="t1" branding={DEFAULT_BRANDING} isActive onOpenReturns={onOpenReturns} />);
  const user = userEvent.setup();
  await user.click(await screen.findByRole("button", { name: label }));
  return { user, onOpenReturns };
}

describe("opening a document", () => {
  it("sends an electronic invoice to the returns page, without editor or void", async () => {
    const { user, onOpenReturns } = await openDocument(/^FE-9/);
    expect(await screen.findByText("FE-9 · Factura electrónica")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Anular factura" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Ir al procedimiento de nota crédito" }));
    expect(onOpenReturns).toHaveBeenCalled();
  });
});

describe("the void panel", () => {
  it("freezes the request: a retry sends the same request, and success marks the remittance ANULADA", async () => {
    vi.mocked(postVoid).mockRejectedValueOnce(new Error("")).mockResolvedValueOnce({ cancellation: CANCELLATION });
    const { user } = await openDocument(/^REM-4/);
    await user.click(await screen.findByRole("button", { name: "Anular factura" }));
    await screen.findByText("Dinero a devolver: $ 9.000. La deuda pendiente no se devuelve como dinero.");
    const confirm = screen.getByRole("button", { name: "Confirmar anulación" });
    await user.selectOptions(screen.getByRole("combobox", { name: "Medio de devolución 1" }), "m-cash");
    await user.clear(screen.getByRole("spinbutton", { name: "Valor a devolver 1" }));
    await user.type(screen.getByRole("spinbutton", { name: "Valor a devolver 1" }), "5000");
    await user.click(screen.getByRole("button", { name: "Agregar otro medio" }));
    await user.selectOptions(screen.getByRole("combobox", { name: "Medio de devolución 2" }), "credit_note");
    await user.type(screen.getByRole("spinbutton", { name: "Valor a devolver 2" }), "4000");
    expect(screen.getByText("Devolución seleccionada: $ 9.000 · Debe coincidir con $ 9.000.")).toBeInTheDocument();
    await user.type(screen.getByRole("textbox", { name: "Nota interna obligatoria" }), "corto 7");
    await user.click(screen.getByRole("checkbox"));
    expect(confirm).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Nota interna obligatoria" }), "!");
    expect(screen.getByRole("checkbox")).not.toBeChecked();
    await user.click(screen.getByRole("checkbox"));
    await user.click(confirm);

    const retry = await screen.findByRole("button", { name: "Reintentar anulación" });
    expect(screen.getByText("No se confirmó la anulación. Puedes reintentar sin cambiar los datos.")).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Nota interna obligatoria" })).toBeDisabled();
    await user.click(retry);
    await screen.findByText("REM-4 ANULADA. Saldo a favor NC-3. El original y el historial se conservan.");
    const [first, second] = vi.mocked(postVoid).mock.calls.map((call) => call[2]);
    expect(second).toBe(first);
    expect(JSON.parse(first!)).toMatchObject({
      expectedTotalCop: 9000,
      internalNote: "corto 7!",
      cancellationConfirmed: true,
      refundPlan: [
        { kind: "payment", paymentMethodId: "m-cash", amountCop: 5000, reference: "" },
        { kind: "credit_note", amountCop: 4000, reference: "" },
      ],
    });
    const bar = screen.getByText("REM-4 · María Fernanda Rojas").parentElement!;
    expect(within(bar).getByText("ANULADA")).toBeInTheDocument();
    expect(screen.getByText("Devolución: Efectivo · $ 5.000")).toBeInTheDocument();
  });
});

function correctionSent(call = 0) {
  return vi.mocked(postCorrection).mock.calls[call]![2] as Record<string, unknown>;
}

describe("the correction editor", () => {
  it("starts from the saved lines, keeps a price shared by two lists as historic and totals the changes", async () => {
    const { user } = await openDocument(/^REM-4/);
    const list = await screen.findByRole("combobox", { name: "Lista de precios del producto 1" });
    expect(within(list).getByRole("option", { name: "Precio histórico · elegir lista" })).toBeInTheDocument();
    const bar = screen.getByRole("group", { name: "Totales de la corrección" });
    expect(bar).toHaveTextContent("Total $ 9.000");

    await user.clear(screen.getByRole("spinbutton", { name: "Cantidad del producto 1" }));
    await user.type(screen.getByRole("spinbutton", { name: "Cantidad del producto 1" }), "3");
    await user.clear(screen.getByRole("spinbutton", { name: "Descuento del producto 1" }));
    await user.type(screen.getByRole("spinbutton", { name: "Descuento del producto 1" }), "10");
    // 3 × 4 500 = 13 500, less 1 350.
    expect(bar).toHaveTextContent("Subtotal $ 13.500IVA $ 0Descuentos $ 1.350Total $ 12.150");
  });

  it("adds a product by search and Enter, and the rule of its quantity sets the list and the price", async () => {
    const { user } = await openDocument(/^REM-4/);
    const search = await screen.findByRole("textbox", { name: "Buscar producto" });
    await user.type(search, "girasol{Enter}");
    const quantity = screen.getByRole("textbox", { name: "Cantidad a agregar" });
    await user.clear(quantity);
    await user.type(quantity, "3");
    expect(screen.getByText("Regla de facturación aplicada desde 3 unidades.")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "+ Agregar" }));
    expect(screen.getByRole("combobox", { name: "Lista de precios del producto 2" })).toHaveValue("detal");
    // 9 000 + 3 × 12 000 from "Por mayor".
    const bar = screen.getByRole("group", { name: "Totales de la corrección" });
    expect(bar).toHaveTextContent("Total $ 45.000");
    expect(search).toHaveFocus();
  });

  it.each([
    { behavior: "merge", lines: 2, total: "Total $ 45.000", alert: "Este producto ya está con otra lista o precio histórico. Quita esa línea antes de agregarlo con otra lista." },
    { behavior: "separate", lines: 4, total: "Total $ 52.200", alert: null },
  ])("places a repeated product by the tenant's $behavior behaviour", async ({ behavior, lines, total, alert }) => {
    vi.mocked(getCommercialBootstrap).mockResolvedValue({ ...COMMERCIAL_WITH_RULES, repeatedProductLineBehavior: behavior });
    const { user } = await openDocument(/^REM-4/);
    const search = await screen.findByRole("textbox", { name: "Buscar producto" });
    const add = async (query: string, units: string) => {
      await user.type(search, `${query}{Enter}`);
      const quantity = screen.getByRole("textbox", { name: "Cantidad a agregar" });
      await user.clear(quantity);
      await user.type(quantity, units);
      await user.click(screen.getByRole("button", { name: "+ Agregar" }));
    };
    // Oil 1 + 2: merged, three units reach the rule to "Por mayor" (3 × 12 000);
    // as separate lines 12 900 + 2 × 12 900, and rice again at 4 500. Merging,
    // rice is refused: its saved line carries a historic price.
    await add("girasol", "1");
    await add("girasol", "2");
    await add("Arroz", "1");
    expect(screen.getAllByRole("button", { name: /^Quitar producto \d$/ })).toHaveLength(lines);
    expect(screen.getByRole("group", { name: "Totales de la corrección" })).toHaveTextContent(total);
    if (alert) expect(screen.getByRole("alert")).toHaveTextContent(alert);
    else expect(screen.queryByRole("alert")).toBeNull();
  });

  it("refuses to validate without lines", async () => {
    const { user } = await openDocument(/^REM-4/);
    await user.click(await screen.findByRole("button", { name: "Quitar producto 1" }));
    expect(screen.getByText("Agrega los productos correctos")).toBeInTheDocument();
    await user.keyboard("{F2}");
    expect(screen.getByRole("alert")).toHaveTextContent("Revisa los productos, cantidades y valores antes de validar.");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("validating and saving a correction", () => {
  it("moves the single payment to the new total, asks for an 8-character note and saves the revision loaded", async () => {
    vi.mocked(getCorrections)
      .mockResolvedValueOnce({ corrections: [], context: DIRECT })
      .mockResolvedValueOnce({ corrections: [{ id: "k1", revision: 1, correctedAt: "2026-12-18T15:00:00Z", internalNote: "Cantidad mal digitada" }], context: DIRECT });
    vi.mocked(postCorrection).mockResolvedValue({ sale: { ...REM, totalCop: 13500, lines: [{ ...RICE_LINE, quantity: 3 }], payments: [{ paymentMethodId: "m-cash", amountCop: 13500 }] } });
    const { user } = await openDocument(/^REM-4/);
    const quantity = await screen.findByRole("spinbutton", { name: "Cantidad del producto 1" });
    await user.clear(quantity);
    await user.type(quantity, "3");
    await user.keyboard("{F2}");
    const dialog = await screen.findByRole("dialog", { name: "Valida la corrección y sus pagos" });
    expect(within(dialog).getByRole("radio", { name: "Efectivo" })).toBeChecked();
    expect(within(dialog).getByRole("textbox", { name: "Valor a aplicar" })).toHaveValue("13.500");
    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "corto 7");
    await user.click(within(dialog).getByRole("button", { name: "Guardar corrección · F2" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Escribe una nota interna de al menos 8 caracteres.");
    expect(postCorrection).not.toHaveBeenCalled();

    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "!");
    await user.keyboard("{F2}");
    await screen.findByText("Remisión REM-4 actualizada. Inventario y total quedaron conciliados.");
    expect(correctionSent()).toMatchObject({
      expectedRevision: 0,
      internalNote: "corto 7!",
      lines: [{ productId: "rice", quantity: 3, unitPriceCop: 4500, discountPercent: 0 }],
      payments: [{ paymentMethodId: "m-cash", amountCop: 13500, destination: "", reference: "" }],
    });
    expect(correctionSent()).not.toHaveProperty("refundPlan");
    expect(await screen.findByText(/^#1 · /)).toBeInTheDocument();
  });

  it("offers only real money in a direct correction and splits half and half", async () => {
    const { user } = await openDocument(/^REM-4/);
    await user.click(await screen.findByRole("button", { name: "Validar corrección · F2" }));
    const dialog = await screen.findByRole("dialog");
    await user.click(within(dialog).getByRole("radio", { name: "Otro medio" }));
    const methods = within(within(dialog).getByRole("combobox", { name: "Selecciona el medio" })).getAllByRole("option").map((o) => o.textContent);
    expect(methods).toEqual(["Transferencia"]);
    await user.click(within(dialog).getByRole("radio", { name: "Combinar pagos" }));
    expect(within(dialog).getAllByText("$ 9.000").length).toBeGreaterThan(0);
    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "Pago dividido real");
    await user.click(within(dialog).getByRole("button", { name: "Guardar corrección · F2" }));
    await waitForCall();
    expect((correctionSent().payments as { amountCop: number }[]).map((p) => p.amountCop)).toEqual([4500, 4500]);
  });

  it("saves a remittance corrected to $ 0 without payments", async () => {
    vi.mocked(postCorrection).mockResolvedValue({ sale: { ...REM, totalCop: 0, payments: [] } });
    const { user } = await openDocument(/^REM-4/);
    const discount = await screen.findByRole("spinbutton", { name: "Descuento del producto 1" });
    await user.clear(discount);
    await user.type(discount, "100");
    await user.keyboard("{F2}");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("El nuevo total es $ 0: la remisión queda sin pagos y no se espera dinero por ella.")).toBeInTheDocument();
    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "Obsequio autorizado");
    await user.keyboard("{F2}");
    await waitForCall();
    expect(correctionSent().payments).toEqual([]);
  });

  it("keeps the request id for a retry, and a stale revision reloads the remittance", async () => {
    vi.mocked(postCorrection)
      .mockRejectedValueOnce(new Error("Sin conexión"))
      .mockRejectedValueOnce(new ApiResponseError("La remisión REM-4 cambió mientras la corregías. La volvimos a cargar: revisa su versión actual.", 409));
    const { user } = await openDocument(/^REM-4/);
    await user.keyboard("{F2}");
    const dialog = await screen.findByRole("dialog");
    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "Cantidad mal digitada");
    await user.keyboard("{F2}");
    expect(await within(dialog).findByText("Sin conexión")).toBeInTheDocument();
    await user.keyboard("{F2}");
    await screen.findByText("La remisión cambió mientras la corregías. La volvimos a cargar: revisa su versión actual.");
    expect(correctionSent(1).requestId).toBe(correctionSent(0).requestId);
    expect(getCorrections).toHaveBeenCalledTimes(2);
  });

  it("in replacement mode asks for the refund and the confirmation, then opens the replacement", async () => {
    vi.mocked(getCorrections).mockResolvedValue({ corrections: [], context: { ...DIRECT, mode: "replacement", remainingCop: 0 } });
    vi.mocked(postCorrection).mockResolvedValue({ sale: { ...REM, id: "s9", number: "REM-9", totalCop: 4500 } });
    const { user } = await openDocument(/^REM-4/);
    await screen.findByText(/Este documento requiere reemplazo, no edición del cierre/);
    await user.keyboard("{F2}");
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText(/Guardar conserva el original anulado y guarda su reemplazo/)).toBeInTheDocument();
    await user.type(within(dialog).getByRole("textbox", { name: "Nota interna obligatoria" }), "Cierre ya cuadrado");
    const save = within(dialog).getByRole("button", { name: "Guardar corrección · F2" });
    expect(save).toBeDisabled();
    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Medio de devolución 1" }), "m-cash");
    await user.click(within(dialog).getByRole("checkbox"));
    await user.click(save);
    await screen.findByText("REM-4 se conserva ANULADA. Reemplazo REM-9 guardado; cierres anteriores intactos.");
    expect(correctionSent()).toMatchObject({
      replacementConfirmed: true,
      refundPlan: [{ kind: "payment", paymentMethodId: "m-cash", amountCop: 9000, reference: "" }],
    });
    expect(screen.getByText("REM-9 · María Fernanda Rojas")).toBeInTheDocument();
  });

  it("in replacement mode with nothing refundable shows only the explanation", async () => {
    vi.mocked(getCorrections).mockResolvedValue({ corrections: [], context: { ...DIRECT, mode: "replacement", refundableCop: 0 } });
    const { user } = await openDocument(/^REM-4/);
    await user.click(await screen.findByRole("button", { name: "Validar corrección · F2" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("No hay dinero recibido por devolver. Se anula la deuda y se recuperan los saldos utilizados.")).toBeInTheDocument();
    expect(within(dialog).queryByRole("combobox", { name: "Medio de devolución 1" })).toBeNull();
    await user.click(within(dialog).getByRole("checkbox"));
    expect(within(dialog).getByRole("button", { name: "Guardar corrección · F2" })).toBeEnabled();
  });
});

async function waitForCall() {
  await vi.waitFor(() => expect(postCorrection).toHaveBeenCalled());
}
