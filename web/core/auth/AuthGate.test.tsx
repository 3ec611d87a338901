import { clearBootstrapMemos } from "../api/bootstrapMemo";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { setBrowserOnline } from "../testing/fakeDesktopStore";
import { useSaleInProgress } from "../shell/saleInProgress";
import { AuthGate } from "./AuthGate";
import { LAUNCH_UNLOCKED_KEY, TENANT_KEY_PREFIX } from "./authStorage";
import type { PermissionSnapshot } from "./authTypes";
import { GateDesktop, OWNER_USER, TENANT_A, TENANT_B, hostedUser, membershipRows, renderGate, signInWith, storeHostedSession, useGateNetwork } from "./gateTestKit";

const gate = useGateNetwork();
const setup = gate.setup;

describe("start of a launch", () => {
  it("asks for the password on a fresh launch even when a hosted session is stored", async () => {
    setup();
    storeHostedSession();
    renderGate();
    expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
    expect(gate.network.to("GET", "/rest/v1/tenant_memberships")).toHaveLength(0);
  });

  it("opens the unlock form on a fresh launch while the browser is offline", async () => {
    setBrowserOnline(false);
    renderGate();
    expect(await screen.findByRole("heading", { name: "Desbloquea este equipo" })).toBeInTheDocument();
  });

  it("keeps the session on a reload within the same window session", async () => {
    setup();
    storeHostedSession();
    sessionStorage.setItem(LAUNCH_UNLOCKED_KEY, "true");
    renderGate();
    expect(await screen.findByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
  });
});

describe("evaluating a session", () => {
  it("lands on the first membership when the stored one is no longer a membership, and switches tenants", async () => {
    setup({ memberships: [{ tenant: TENANT_A, role: "owner" }, { tenant: TENANT_B, role: "owner" }] });
    sessionStorage.setItem(TENANT_KEY_PREFIX + OWNER_USER.id, "33333333-3333-4333-8333-333333333333");
    renderGate();
    await signInWith("dueno", "demo1234");
    expect(await screen.findByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
    expect(sessionStorage.getItem(TENANT_KEY_PREFIX + OWNER_USER.id)).toBe(TENANT_A.id);

    await userEvent.setup().selectOptions(screen.getByRole("combobox", { name: "Empresa activa" }), "Tienda Demo Norte");
    expect(await screen.findByText("Caja de Tienda Demo Norte · owner · en línea")).toBeInTheDocument();
    expect(sessionStorage.getItem(TENANT_KEY_PREFIX + OWNER_USER.id)).toBe(TENANT_B.id);
  });

  it("asks before switching tenants with a sale in progress, and stays when told to", async () => {
    setup({ memberships: [{ tenant: TENANT_A, role: "owner" }, { tenant: TENANT_B, role: "owner" }] });
    function CartInProgress() {
      useSaleInProgress(true);
      return null;
    }
    renderGate();
    render(<CartInProgress />);
    await signInWith("dueno", "demo1234");
    expect(await screen.findByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
    const user = userEvent.setup();
    await user.selectOptions(screen.getByRole("combobox", { name: "Empresa activa" }), "Tienda Demo Norte");
    const question = screen.getByRole("alertdialog", { name: "Tienes una venta en curso" });
    await user.click(within(question).getByRole("button", { name: "Seguir vendiendo" }));
    expect(screen.getByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Empresa activa" })).toHaveValue(TENANT_A.id);

    await user.selectOptions(screen.getByRole("combobox", { name: "Empresa activa" }), "Tienda Demo Norte");
    await user.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Cambiar de empresa de todos modos" }));
    expect(await screen.findByText("Caja de Tienda Demo Norte · owner · en línea")).toBeInTheDocument();
  });

  it("shows no switcher with a single membership", async () => {
    setup();
    renderGate();
    await signInWith("dueno", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    expect(screen.queryByRole("combobox", { name: "Empresa activa" })).not.toBeInTheDocument();
  });

  it.each([
    { name: "no membership", options: { memberships: [] }, title: "Sin empresa asignada", text: "Tu cuenta existe, pero todavía no pertenece a ningún tenant." },
    { name: "a read error", options: { membershipsStatus: 500 }, title: "No pudimos validar el acceso", text: "No pudimos consultar las empresas asignadas a tu usuario." },
  ])("stops on $name with a way out", async ({ options, title, text }) => {
    setup(options);
    renderGate();
    await signInWith("dueno", "demo1234");
    expect(await screen.findByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Cerrar sesión" }));
    expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
  });

  it.each([
    { role: "owner", managing: [], expected: true },
    { role: "admin", managing: ["admin"], expected: true },
    { role: "cashier", managing: [], expected: false },
  ])("resolves brand management for role $role", async ({ role, managing, expected }) => {
    setup({ memberships: [{ tenant: TENANT_A, role }], managingRoles: managing });
    const sessions = renderGate();
    await signInWith("dueno", "demo1234");
    await screen.findByText(new RegExp(`Caja de Tienda Demo · ${role}`));
    expect(sessions.at(-1)?.canManageBrand).toBe(expected);
  });

  it("marks a super-admin session from the user's application metadata", async () => {
    setup({ user: { ...OWNER_USER, appMetadata: { platform_role: "super_admin" } }, memberships: [{ tenant: TENANT_A, role: "cashier" }] });
    const sessions = renderGate();
    await signInWith("dueno", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    expect(sessions.at(-1)).toMatchObject({ isSuperAdmin: true, isOfflineSession: false, email: "dueno@demo.local" });
  });
});

describe("offline grant in the desktop shell", () => {
  it("hands the store exactly one grant after a typed sign-in", async () => {
    setup();
    const desktop = new GateDesktop().install();
    renderGate();
    const before = Date.now();
    await signInWith("  dueno ", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    await waitFor(() => expect(desktop.commands("desktop_offline_grant")).toHaveLength(1));
    const input = desktop.commands("desktop_offline_grant")[0]?.args.input as Record<string, unknown>;
    expect(input).toMatchObject({ loginIdentifier: "dueno", offlineUnlockSecret: "demo1234", tenantId: TENANT_A.id, userId: OWNER_USER.id });
    const snapshot = input.permissionSnapshot as PermissionSnapshot;
    expect(snapshot).toMatchObject({ email: "dueno@demo.local", selectedTenantId: TENANT_A.id, userId: OWNER_USER.id, version: 1 });
    expect(snapshot.memberships[0]).toMatchObject({ tenantId: TENANT_A.id, tenantName: "Tienda Demo", canManageBrand: true });
    const issued = Date.parse(snapshot.issuedAt);
    expect(issued).toBeGreaterThanOrEqual(before - 1000);
    expect(Date.parse(snapshot.expiresAt) - issued).toBe(86_400_000);
    expect(input.expiresAt).toBe(snapshot.expiresAt);
  });

  it("writes the bootstraps read before the grant existed into the store once it does", async () => {
    setup();
    clearBootstrapMemos();
    gate.network.on("GET", "/v1/inventory/bootstrap", { body: { products: [{ id: "p1" }] } });
    gate.network.on("GET", "/v1/commercial/bootstrap", { body: { branches: [{ id: "b1" }] } });
    const desktop = new GateDesktop().install();
    renderGate();
    await signInWith("dueno", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    await waitFor(() => expect(desktop.cache.size).toBe(2));
    expect([...desktop.cache.values()]).toEqual(expect.arrayContaining([{ products: [{ id: "p1" }] }, { branches: [{ id: "b1" }] }]));
    // The first writes were refused: the store had no session yet.
    const refusedFirst = desktop.calls.findIndex((call) => call.command === "desktop_offline_cache_put");
    expect(refusedFirst).toBeLessThan(desktop.calls.findIndex((call) => call.command === "desktop_offline_grant"));
  });

  it("makes no grant when a reload evaluates the stored session", async () => {
    setup();
    const desktop = new GateDesktop().install();
    storeHostedSession();
    sessionStorage.setItem(LAUNCH_UNLOCKED_KEY, "true");
    renderGate();
    await screen.findByText(/Caja de Tienda Demo/);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(desktop.commands("desktop_offline_grant")).toHaveLength(0);
  });

  it("opens the unlock form instead of an error when the read fails offline", async () => {
    setup();
    // The connection drops between the sign-in and the tenant read.
    gate.network.on("GET", "/rest/v1/tenant_memberships", () => {
      setBrowserOnline(false);
      return { status: 500, body: { message: "unavailable" } };
    });
    new GateDesktop().install();
    renderGate();
    await signInWith("dueno", "demo1234");
    expect(await screen.findByRole("heading", { name: "Desbloquea este equipo" })).toBeInTheDocument();
  });
});

describe("signing out", () => {
  it("revokes the offline grant without a scope and returns to the sign-in form", async () => {
    setup();
    const desktop = new GateDesktop().install();
    renderGate();
    const user = await signInWith("dueno", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    await user.click(screen.getByRole("button", { name: "Salir de la prueba" }));
    expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
    expect(desktop.commands("desktop_offline_logout").map((c) => c.args)).toEqual([{ revokeGrant: true }]);
    expect(sessionStorage.getItem(LAUNCH_UNLOCKED_KEY)).toBeNull();
    expect(gate.network.to("POST", "/auth/v1/logout")).toHaveLength(1);
  });

  it("stays signed in when the grant cannot be revoked", async () => {
    setup();
    const desktop = new GateDesktop().install();
    desktop.logoutFailure = "offline store unavailable";
    renderGate();
    const user = await signInWith("dueno", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    await user.click(screen.getByRole("button", { name: "Salir de la prueba" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos cerrar la sesión en este equipo. Intenta nuevamente.");
    expect(screen.getByText(/Caja de Tienda Demo/)).toBeInTheDocument();
    expect(gate.network.to("POST", "/auth/v1/logout")).toHaveLength(0);
  });
});

describe("a later event for the signed-in user", () => {
  it("re-reads the access without discarding the open shell", async () => {
    setup();
    gate.network.on("PUT", "/auth/v1/user", { body: hostedUser(OWNER_USER) });
    render(<AuthGate>{() => <input aria-label="Nota de la venta" />}</AuthGate>);
    const user = await signInWith("dueno", "demo1234");
    await user.type(await screen.findByRole("textbox", { name: "Nota de la venta" }), "cliente espera");
    // The service takes its time, as a real one does.
    const rows = membershipRows([{ tenant: TENANT_A, role: "owner" }]);
    gate.network.on("GET", "/rest/v1/tenant_memberships", async () => {
      await new Promise((resolve) => setTimeout(resolve, 50));
      return { body: rows };
    });
    await getHostedAuthClient()?.auth.updateUser({ password: "otra-clave-segura" });
    await waitFor(() => expect(gate.network.to("GET", "/rest/v1/tenant_memberships")).toHaveLength(2));
    await waitFor(() => expect(gate.network.to("GET", "/rest/v1/role_permissions")).toHaveLength(2));
    expect(screen.getByRole("textbox", { name: "Nota de la venta" })).toHaveValue("cliente espera");
  });
});
