import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ShellPageProps } from "./pageProps";
import { ownerPageProps } from "../testing/shellPageProps";
import { SLOW_LOADING_NOTE, TaskPanel } from "./TaskPanel";

// The page's code never arrives, as on a connection that stalls.
vi.mock("./pageLoaders", () => ({ loadPage: () => new Promise(() => {}), loadSaleScreen: () => new Promise(() => {}) }));

const page = (overrides: Partial<ShellPageProps> = {}): ShellPageProps =>
  ownerPageProps({ tenantId: "t", taskId: "cuentas-pagar", taskLabel: "Cuentas por pagar", view: "payables", purchasingView: "payables", ...overrides });

describe("loading card of a page", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows the task's kicker, title and text, and the delay line after 12 s", () => {
    render(<TaskPanel tabId="cuentas-pagar-2" module="compras" page={page()} />);
    expect(screen.getByText("Cuentas por pagar")).toBeInTheDocument();
    expect(screen.getByText("Cargando cuentas por pagar…")).toBeInTheDocument();
    expect(screen.getByText("Identifica tus próximos pagos sin perder el orden.")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(11_999));
    expect(screen.queryByText(SLOW_LOADING_NOTE)).not.toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText(SLOW_LOADING_NOTE)).toBeInTheDocument();
  });
});
