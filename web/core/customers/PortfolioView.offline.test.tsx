import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { setBrowserOnline, type FakeDesktopStore } from "../testing/fakeDesktopStore";
import { BOOTSTRAP, TENANT, portfolioDoc } from "./pageFixtures";
import { portfolioFrom } from "./portfolioModel";
import { PortfolioView } from "./PortfolioView";
import { DEFAULT_BRANDING } from "../shell/branding";
import { ownerOnDevice } from "../testing/ownerDevice";

let store: FakeDesktopStore;

beforeEach(async () => {
  ({ store } = await ownerOnDevice(TENANT));
  setBrowserOnline(false);
});

describe("collecting without a network on the desktop", () => {
  it("keeps a payment over all invoices on this device and says when its receipt comes", async () => {
    const onOpenReceipt = vi.fn();
    render(
      <PortfolioView
        tenantId={TENANT}
        portfolio={portfolioFrom(portfolioDoc(), "2026-12-18")}
        creditEnabled
        branches={BOOTSTRAP.branches}
        methods={BOOTSTRAP.paymentMethods.slice(0, 2)}
        today="2026-12-18"
        billingProfile={{}}
        branding={{ ...DEFAULT_BRANDING }}
        onOpenReceipt={onOpenReceipt}
        onPaymentRecorded={() => {}}
      />,
    );
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Cobrar SI-1 de María Fernanda Rojas" }));
    const dialog = screen.getByRole("dialog", { name: "Cobro de cartera" });
    await user.selectOptions(within(dialog).getByRole("combobox", { name: "Factura" }), "all");
    await user.click(within(dialog).getByRole("button", { name: "Registrar $ 180.000" }));
    expect(
      await screen.findByText("Abono guardado en este equipo. El recibo se habilitará al sincronizar y asignar su consecutivo."),
    ).toBeInTheDocument();
    expect(onOpenReceipt).not.toHaveBeenCalled();
    expect(store.outbox.map((row) => [row.operation.kind, row.operation.aggregateKey])).toEqual([["portfolio.payment", "customer:c1:portfolio"]]);
  });
});
