import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { invalidateCommercialBootstrap } from "../api/bootstrap";
import { broadcastTenantDataChange } from "../api/tenantDataChange";
import type { AppSession } from "../auth/authTypes";
import { offlineSyncCoordinator } from "../sync/offlineSyncCoordinator";
import { FakeDesktopStore } from "../testing/fakeDesktopStore";
import { OWNER, ownerSession, signIn } from "../testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { AppShell } from "./AppShell";
import { useSaleInProgress } from "./saleInProgress";
import { DEFAULT_BRANDING, LAUNCH_TENANT_BRANDING } from "./branding";
import { DEFAULT_OPERATOR_MODULES } from "./visibility";

// The shell's own behaviour, not its pages: every module shows a stand-in
// page that names its task.
vi.mock("./pageLoaders", () => ({
  loadPage: async () => ({
    default: ({ taskLabel }: { taskLabel: string }) => <h2>Página de {taskLabel}</h2>,
  }),
  loadSaleScreen: async () => ({ default: () => null }),
}));

// The assistant has its own tests; here it is a stand-in that asks the shell
// for room as the open chat does.
vi.mock("../assistant/AssistantWidget", () => ({
  AssistantWidget: ({ onReserveChange }: { onReserveChange?(reserve: { left: number; right: number }): void }) => (
    <button type="button" onClick={() => onReserveChange?.({ left: 0, right: 424 })}>
      Abrir asistente Quarvel AI
    </button>
  ),
}));

const TENANT = "11111111-1111-4111-8111-111111111111";
let network: FakeNetwork;
let modules: Record<string, boolean>;
let creditEnabled: boolean;

function session(overrides: Partial<AppSession> = {}): AppSession {
  return ownerSession(TENANT, { branding: { ...DEFAULT_BRANDING, taxId: "900123456-7" }, ...overrides });
}

function renderShell(overrides: Partial<AppSession> = {}) {
  const signOut = vi.fn(async () => undefined);
  render(<AppShell session={session(overrides)} signOut={signOut} />);
  return { signOut, user: userEvent.setup() };
}

const tabNames = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const selectedTab = () => screen.getAllByRole("tab").find((tab) => tab.getAttribute("aria-selected") === "true")?.textContent;
const navigation = () => screen.getByRole("navigation", { name: "Módulos del punto de venta" });

beforeEach(async () => {
  network = installFakeNetwork();
  modules = { ...DEFAULT_OPERATOR_MODULES };
  creditEnabled = true;
  network.on("GET", "/health/live", { body: { status: "ok" } });
  network.on("GET", "/v1/commercial/bootstrap", () => ({ body: { creditSettings: { enabled: creditEnabled } } }));
  network.on("GET", "/rest/v1/tenant_operator_module_visibility", () => ({ body: [{ visible_modules: modules }] }));
  await signIn(network, OWNER);
  invalidateCommercialBootstrap(TENANT);
});

describe("opening tasks", () => {
  it.each([
    { answer: "Abrir nueva pestaña", tabs: ["Facturación 1", "Mis clientes", "Facturación 2"], selected: "Facturación 2" },
    { answer: "Seguir en la abierta", tabs: ["Facturación", "Mis clientes"], selected: "Facturación" },
    { answer: "Cancelar", tabs: ["Facturación", "Mis clientes"], selected: "Mis clientes" },
  ])("asks before opening a task twice and honours '$answer'", async ({ answer, tabs, selected }) => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Ranking de clientes" }));
    await user.click(within(navigation()).getByRole("button", { name: "Nueva venta" }));
    const dialog = screen.getByRole("dialog", { name: "¿Cómo quieres continuar?" });
    expect(dialog).toHaveTextContent("Ya tienes Facturación abierta. Puedes continuar allí o abrir otra pestaña independiente para una tarea nueva.");
    expect(dialog).toHaveTextContent("No se abrirá ninguna ventana externa del navegador.");
    expect(within(dialog).getByRole("button", { name: "Abrir nueva pestaña" })).toHaveFocus();
    await user.click(within(dialog).getByRole("button", { name: answer }));
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(tabNames().map((name) => name)).toEqual(tabs);
    expect(selectedTab()).toBe(selected);
  });

  it("closes the question with Escape", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Nueva venta" }));
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    expect(tabNames()).toEqual(["Facturación"]);
  });

  it("closes the task menu with its × and with a click elsewhere", async () => {
    const { user } = renderShell();
    await user.click(screen.getByRole("button", { name: "Abrir otra tarea" }));
    await user.click(screen.getByRole("menuitem", { name: "Ocultar menú de tareas" }));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Abrir otra tarea" }));
    await user.click(await screen.findByRole("heading", { name: "Página de Facturación" }));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
  });

  it("continues in the most recently opened tab of the task", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Nueva venta" }));
    await user.click(screen.getByRole("button", { name: "Abrir nueva pestaña" }));
    await user.click(screen.getByRole("tab", { name: "Facturación 1" }));
    await user.click(screen.getByRole("button", { name: "Abrir otra tarea" }));
    const menu = screen.getByRole("menu", { name: "Abrir tarea" });
    expect(within(menu).getByRole("menuitem", { name: "Facturación Abierta" })).toBeInTheDocument();
    await user.click(within(menu).getByRole("menuitem", { name: "Facturación Abierta" }));
    expect(screen.queryByRole("menu")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Seguir en la abierta" }));
    expect(selectedTab()).toBe("Facturación 2");
  });

  it("renames the remaining tab when the first of two closes, and shows the empty workspace after the last", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Nueva venta" }));
    await user.click(screen.getByRole("button", { name: "Abrir nueva pestaña" }));
    await user.click(screen.getByRole("button", { name: "Cerrar Facturación 1" }));
    expect(tabNames()).toEqual(["Facturación"]);
    await user.click(screen.getByRole("button", { name: "Cerrar Facturación" }));
    expect(screen.getByRole("heading", { name: "Abre una tarea para comenzar" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Crear producto" }));
    expect(tabNames()).toEqual(["Crear producto"]);
  });

  it("keeps every open page mounted and shows only the active one", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Cuadre de caja" }));
    const panels = await screen.findAllByRole("tabpanel", { hidden: true });
    expect(panels).toHaveLength(2);
    expect(panels.filter((panel) => !panel.hidden)).toHaveLength(1);
    expect(await screen.findByRole("heading", { name: "Página de Cuadre de caja" })).toBeVisible();
    expect(screen.getByRole("heading", { name: "Página de Facturación", hidden: true })).not.toBeVisible();
  });

  it("lets a parent entry jump back to its group's current view", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Anticipos" }));
    await user.click(screen.getByRole("tab", { name: "Facturación" }));
    await user.click(within(navigation()).getByRole("button", { name: "Mis clientes" }));
    expect(selectedTab()).toBe("Anticipos");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
    // On its own module the parent folds its entries instead.
    await user.click(within(navigation()).getByRole("button", { name: "Mis clientes" }));
    expect(within(navigation()).queryByRole("button", { name: "Anticipos" })).not.toBeInTheDocument();
  });

  it("moves between tabs with the arrow, Home and End keys", async () => {
    const { user } = renderShell();
    await user.click(within(navigation()).getByRole("button", { name: "Ranking de clientes" }));
    await user.click(within(navigation()).getByRole("button", { name: "Cuadre de caja" }));
    screen.getByRole("tab", { name: "Cuadre de caja" }).focus();
    await user.keyboard("{ArrowRight}");
    expect(screen.getByRole("tab", { name: "Facturación" })).toHaveFocus();
    expect(selectedTab()).toBe("Facturación");
    await user.keyboard("{ArrowLeft}");
    expect(selectedTab()).toBe("Cuadre de caja");
    await user.keyboard("{Home}");
    expect(selectedTab()).toBe("Facturación");
    await user.keyboard("{End}");
    expect(screen.getByRole("tab", { name: "Cuadre de caja" })).toHaveFocus();
  });
});

describe("operator modules", () => {
  it("shows an operator the default modules only, without management entries", async () => {
    const { user } = renderShell({ role: "cashier", canManageBrand: false });
    await waitFor(() => expect(network.to("GET", "/rest/v1/tenant_operator_module_visibility")).toHaveLength(1));
    expect(within(navigation()).queryByRole("button", { name: "Crear productos" })).not.toBeInTheDocument();
    expect(within(navigation()).queryByRole("button", { name: "Gestionar facturas" })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Configuración" })).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Abrir otra tarea" }));
    const items = within(screen.getByRole("menu")).getAllByRole("menuitem").map((item) => item.textContent);
    expect(items).toEqual(["×", "Facturación Abierta", "Pedidos y rutas", "Devoluciones", "Mis clientes", "Cartera", "Anticipos", "Cuadre de caja"]);
  });

  it("follows the topic 'operator-modules': Inventario appears, then its tabs close when it goes", async () => {
    const { user } = renderShell({ role: "cashier", canManageBrand: false });
    await waitFor(() => expect(network.to("GET", "/rest/v1/tenant_operator_module_visibility")).toHaveLength(1));
    expect(within(navigation()).queryByRole("button", { name: "Inventario" })).not.toBeInTheDocument();

    modules = { ...modules, inventory: true };
    act(() => broadcastTenantDataChange(TENANT, ["operator-modules"]));
    await user.click(await within(navigation()).findByRole("button", { name: "Inventario" }));
    expect(selectedTab()).toBe("Inventario");

    modules = { ...modules, inventory: false };
    act(() => broadcastTenantDataChange(TENANT, ["operator-modules"]));
    await waitFor(() => expect(tabNames()).toEqual(["Facturación"]));
    expect(selectedTab()).toBe("Facturación");
  });

  it("falls back to the defaults when the read fails", async () => {
    network.on("GET", "/rest/v1/tenant_operator_module_visibility", { status: 500, body: { message: "down" } });
    renderShell({ role: "cashier", canManageBrand: false });
    await waitFor(() => expect(network.to("GET", "/rest/v1/tenant_operator_module_visibility").length).toBeGreaterThan(0));
    expect(within(navigation()).getByRole("button", { name: "Cuadre de caja" })).toBeInTheDocument();
  });

  it("does not read the modules for full-access users", async () => {
    renderShell();
    await screen.findByText("API conectada");
    expect(network.to("GET", "/rest/v1/tenant_operator_module_visibility")).toHaveLength(0);
  });
});

describe("sidebar state", () => {
  it("shows Cartera only while credit sales are enabled, re-reading on 'commercial'", async () => {
    renderShell();
    expect(await within(navigation()).findByRole("button", { name: "Cartera" })).toBeInTheDocument();
    creditEnabled = false;
    invalidateCommercialBootstrap(TENANT);
    act(() => broadcastTenantDataChange(TENANT, ["commercial"]));
    await waitFor(() => expect(within(navigation()).queryByRole("button", { name: "Cartera" })).not.toBeInTheDocument());
  });

  it.each([
    { status: 200, label: "API conectada", state: "online" },
    { status: 503, label: "API sin conexión", state: "unavailable" },
  ])("reports the service as $state after one check", async ({ status, label, state }) => {
    network.on("GET", "/health/live", { status, body: { status: "ok" } });
    renderShell();
    expect(screen.getByText("Comprobando API")).toHaveAttribute("data-state", "checking");
    expect(await screen.findByText(label)).toHaveAttribute("data-state", state);
    expect(network.to("GET", "/health/live")).toHaveLength(1);
  });

  it("checks the service again when the network returns, and shows it unreachable when it goes", async () => {
    network.on("GET", "/health/live", { status: 503, body: {} });
    renderShell();
    expect(await screen.findByText("API sin conexión")).toHaveAttribute("data-state", "unavailable");
    network.on("GET", "/health/live", { status: 200, body: { status: "ok" } });
    act(() => {
      window.dispatchEvent(new Event("online"));
    });
    expect(await screen.findByText("API conectada")).toHaveAttribute("data-state", "online");
    expect(network.to("GET", "/health/live")).toHaveLength(2);
    act(() => {
      window.dispatchEvent(new Event("offline"));
    });
    expect(screen.getByText("API sin conexión")).toBeInTheDocument();
  });

  it("follows the sync snapshot of the shell's tenant", async () => {
    renderShell();
    await waitFor(() => expect(offlineSyncCoordinator.getSnapshot().tenantId).toBe(TENANT));
    act(() => offlineSyncCoordinator.updateSnapshot({ phase: "syncing", pendingCount: 3, conflictCount: 0, errorCount: 0, tenantId: TENANT }));
    expect(screen.getByRole("status", { name: "Sincronización: Sincronizando. 3 operaciones pendientes" })).toBeInTheDocument();
  });

  it("shows the e-mail, signs out and opens Mi cuenta from the brand button", async () => {
    const { user, signOut } = renderShell();
    expect(screen.getByText("dueno@demo.local")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Cerrar sesión" }));
    expect(signOut).toHaveBeenCalledTimes(1);
    network.on("GET", "/v1/account/identity", { body: { email: "dueno@demo.local", username: "dueno" } });
    await user.click(screen.getByRole("button", { name: "Abrir Mi cuenta" }));
    expect(screen.getByRole("dialog", { name: "Tienda Demo" })).toBeInTheDocument();
  });
});

describe("offline transport", () => {
  it.each([
    { isOfflineSession: false, asked: 1 },
    { isOfflineSession: true, asked: 0 },
  ])("in the desktop shell asks the capabilities $asked time(s) when offline is $isOfflineSession", async ({ isOfflineSession, asked }) => {
    new FakeDesktopStore().install();
    network.on("GET", "/v1/offline/capabilities", { body: { cloudWorkerReady: false } });
    renderShell({ isOfflineSession });
    await screen.findByText(/API (conectada|unavailable)/);
    await waitFor(() => expect(network.to("GET", "/v1/offline/capabilities")).toHaveLength(asked));
  });
});

describe("branding", () => {
  it("applies the palette as custom properties and shows the logo", () => {
    renderShell({ branding: { ...LAUNCH_TENANT_BRANDING, logoUrl: "/logo.png", taxId: "901" }, tenantName: "Zelvarín" });
    const root = document.querySelector<HTMLElement>(".app-shell");
    expect(root?.style.getPropertyValue("--color-accent")).toBe("#C4262C");
    expect(root?.style.getPropertyValue("--color-surface")).toBe("#FAF6F0");
    expect(screen.getByRole("img", { name: "Logo de Zelvarín" })).toHaveAttribute("src", "/logo.png");
    expect(screen.getByText("NIT 901")).toBeInTheDocument();
  });

  it("shows the tenant's initials without a logo", () => {
    renderShell({ tenantName: "Tienda Demo Norte" });
    expect(within(screen.getByRole("button", { name: "Abrir Mi cuenta" })).getByText("TDN")).toBeInTheDocument();
  });
});

describe("leaving with a sale in progress", () => {
  function CartInProgress() {
    useSaleInProgress(true);
    return null;
  }

  it.each<[string, boolean]>([
    ["Seguir vendiendo", false],
    ["Cerrar sesión de todos modos", true],
  ])("asks before signing out; %s", async (answer, signedOut) => {
    const { user, signOut } = renderShell();
    render(<CartInProgress />);
    await user.click(screen.getByRole("button", { name: "Cerrar sesión" }));
    const question = screen.getByRole("alertdialog", { name: "Tienes una venta en curso" });
    expect(signOut).not.toHaveBeenCalled();
    await user.click(within(question).getByRole("button", { name: answer }));
    expect(signOut).toHaveBeenCalledTimes(signedOut ? 1 : 0);
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});

describe("the tab row", () => {
  it("brings the active tab into sight and offers arrows when the tabs overflow", async () => {
    const scrolled: string[] = [];
    const scrollIntoView = vi.fn(function (this: HTMLElement) {
      scrolled.push(this.textContent ?? "");
    });
    Object.defineProperty(HTMLElement.prototype, "scrollIntoView", { value: scrollIntoView, configurable: true });
    const sizes = vi.spyOn(HTMLElement.prototype, "scrollWidth", "get").mockImplementation(function (this: HTMLElement) {
      return this.getAttribute("role") === "tablist" ? 900 : 0;
    });
    const width = vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
      return this.getAttribute("role") === "tablist" ? 400 : 0;
    });
    const { user } = renderShell();
    await user.click(screen.getByRole("button", { name: "Abrir otra tarea" }));
    await user.click(screen.getByRole("menuitem", { name: /Inventario/ }));
    expect(scrolled.at(-1)).toBe("Inventario");
    expect(screen.getByRole("button", { name: "Ver pestañas siguientes" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Ver pestañas anteriores" })).toBeDisabled();
    sizes.mockRestore();
    width.mockRestore();
  });
});

describe("the assistant over the shell", () => {
  it("makes room for the open chat and follows the sidebar's toggle", async () => {
    // A window wide enough to keep the page beside the chat.
    vi.stubGlobal("innerWidth", 1440);
    const { user } = renderShell();
    const shell = document.querySelector<HTMLElement>(".app-shell")!;
    expect(shell.dataset.assistant).toBe("shown");
    await user.click(await screen.findByRole("button", { name: "Abrir asistente Quarvel AI" }));
    expect(shell.style.getPropertyValue("--assistant-reserve-right")).toBe("424px");
    await user.click(screen.getByRole("button", { name: "Ocultar Quarvel AI" }));
    expect(shell.dataset.assistant).toBe("hidden");
  });
});
