import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { OWNER, signIn } from "../testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { TENANT } from "./pageFixtures";
import { paymentFrom } from "./portfolioModel";
import { VoidPaymentDialog } from "./VoidPaymentDialog";

let network: FakeNetwork;
const PAYMENT = paymentFrom({ id: "p1", receiptNumber: "RC-4", amountCop: 50000, paymentMethodId: "m-transfer", status: "active" });
const CONTEXT = {
  alreadyVoided: false,
  shifts: [{ id: "branch:b1", label: "Turno abierto · Sede Centro" }],
  refundMethods: [{ id: "m-cash", name: "Efectivo" }, { id: "m-transfer", name: "Transferencia" }],
};

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER);
  network.on("POST", "/rest/v1/rpc/portfolio_payment_void_context_v1", { body: CONTEXT });
});

function renderDialog() {
  const onVoided = vi.fn();
  render(<VoidPaymentDialog tenantId={TENANT} payment={PAYMENT} onVoided={onVoided} onClose={() => {}} />);
  return { onVoided, user: userEvent.setup() };
}

describe("voiding a payment", () => {
  it("stays disabled with a 7-character reason, preselects the only shift and the payment's method", async () => {
    const { user } = renderDialog();
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Turno" })).toHaveValue("branch:b1"));
    await user.click(screen.getByRole("checkbox"));
    await user.type(screen.getByRole("textbox", { name: "Motivo" }), "  1234567  ");
    expect(screen.getByRole("button", { name: "Anular abono" })).toBeDisabled();
    await user.type(screen.getByRole("textbox", { name: "Motivo" }), "8");
    expect(screen.getByRole("button", { name: "Anular abono" })).toBeEnabled();
    await user.click(screen.getByRole("radio", { name: "Recibimos el dinero y lo devolvemos" }));
    expect(screen.getByRole("combobox", { name: "Medio de devolución" })).toHaveValue("m-transfer");
  });

  it("an answer that does not confirm this request counts as uncertain", async () => {
    network.on("POST", "/rest/v1/rpc/void_portfolio_payment_v1", { body: { id: "another", payment_id: "p1", created_at: "x", created_by: "u", reason: "r" } });
    const { user, onVoided } = renderDialog();
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Turno" })).toHaveValue("branch:b1"));
    await user.type(screen.getByRole("textbox", { name: "Motivo" }), "Se registró dos veces");
    await user.click(screen.getByRole("checkbox"));
    await user.click(screen.getByRole("button", { name: "Anular abono" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "No se confirmó la anulación. Revisa tu conexión y reintenta con los mismos datos; no registres otro movimiento.",
    );
    expect(onVoided).not.toHaveBeenCalled();
  });

  it.each([
    ["PORTFOLIO_VOID_FORBIDDEN", "Dirección no ha autorizado anular abonos para este usuario."],
    ["PORTFOLIO_VOID_STALE", "El abono cambió. Actualiza el historial antes de anularlo."],
    ["SOMETHING_ELSE", "No se confirmó la anulación. Revisa tu conexión y reintenta con los mismos datos; no registres otro movimiento."],
  ])("the code word %s shows its text", async (code, text) => {
    network.on("POST", "/rest/v1/rpc/void_portfolio_payment_v1", { status: 409, body: { code, message: "texto del servicio" } });
    const { user } = renderDialog();
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Turno" })).toHaveValue("branch:b1"));
    await user.type(screen.getByRole("textbox", { name: "Motivo" }), "Se registró dos veces");
    await user.click(screen.getByRole("checkbox"));
    await user.click(screen.getByRole("button", { name: "Anular abono" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
  });
});
