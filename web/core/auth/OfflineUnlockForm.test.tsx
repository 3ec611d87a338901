import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { setBrowserOnline } from "../testing/fakeDesktopStore";
import { ONLINE_SIGN_IN_REFUSED } from "./AuthGate";
import type { PermissionSnapshot } from "./authTypes";
import { GateDesktop, OWNER_USER, TENANT_A, TENANT_B, membershipRows, renderGate, serveHosted, shellMountCount, snapshotMembership, useGateNetwork } from "./gateTestKit";

const gate = useGateNetwork();

describe("offline unlock", () => {
  function snapshot(overrides: Partial<PermissionSnapshot> = {}): PermissionSnapshot {
    const now = Date.now();
    return {
      email: "dueno@demo.local",
      issuedAt: new Date(now - 3_600_000).toISOString(),
      expiresAt: new Date(now + 3_600_000).toISOString(),
      memberships: [snapshotMembership(TENANT_A), snapshotMembership(TENANT_B)],
      selectedTenantId: TENANT_B.id,
      userId: OWNER_USER.id,
      version: 1,
      ...overrides,
    };
  }

  async function unlockWith(answer: (args: Record<string, unknown>) => unknown, identifier = " dueno ", password = "demo1234") {
    setBrowserOnline(false);
    const desktop = new GateDesktop().install();
    desktop.resumeAnswer = answer;
    const sessions = renderGate();
    const user = userEvent.setup();
    await user.type(await screen.findByRole("textbox", { name: "USUARIO" }), identifier);
    await user.type(screen.getByLabelText("CLAVE"), password);
    await user.click(screen.getByRole("button", { name: "Entrar sin conexión" }));
    return { desktop, sessions };
  }

  it("opens an offline session on the snapshot's tenant with the switcher locked", async () => {
    const { desktop, sessions } = await unlockWith(() => ({ permissionSnapshot: snapshot() }));
    expect(await screen.findByText("Caja de Tienda Demo Norte · owner · sin conexión")).toBeInTheDocument();
    expect(desktop.commands("desktop_offline_resume")[0]?.args).toEqual({ input: { loginIdentifier: "dueno", offlineUnlockSecret: "demo1234" } });
    expect(screen.getByRole("combobox", { name: "Empresa activa" })).toBeDisabled();
    expect(sessions.at(-1)).toMatchObject({ isOfflineSession: true, isSuperAdmin: false, userId: OWNER_USER.id });
  });

  it("stays in the offline session when a stored hosted session lapses", async () => {
    await unlockWith(() => ({ permissionSnapshot: snapshot() }));
    await screen.findByText(/sin conexión/);
    await getHostedAuthClient()?.auth.signOut({ scope: "local" });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.getByText("Caja de Tienda Demo Norte · owner · sin conexión")).toBeInTheDocument();
  });

  it.each([
    { name: "expired a second ago", value: () => snapshot({ expiresAt: new Date(Date.now() - 1000).toISOString() }) },
    { name: "of another version", value: () => ({ ...snapshot(), version: 2 }) },
    { name: "without the selected tenant", value: () => snapshot({ selectedTenantId: "99999999-9999-4999-8999-999999999999" }) },
    { name: "with memberships lacking a branding", value: () => ({ ...snapshot(), memberships: [{ tenantId: TENANT_B.id, tenantName: "x", role: "owner" }] }) },
    { name: "missing", value: () => null },
  ])("refuses a snapshot $name", async ({ value }) => {
    await unlockWith(() => ({ permissionSnapshot: value() }));
    expect(await screen.findByRole("alert")).toHaveTextContent("La autorización offline venció. Conéctate para renovarla.");
  });

  it.each([
    { store: "offline unlock secret is invalid", shown: "La clave no coincide con la guardada en este equipo. Revisa e intenta de nuevo." },
    {
      store: "offline unlock is temporarily blocked after repeated failed attempts",
      shown: "Demasiados intentos fallidos. Espera 5 minutos antes de intentar de nuevo.",
    },
    {
      store: "no active offline grant for this login",
      shown: "Este equipo no tiene una autorización sin conexión para ese usuario. Conéctate e inicia sesión una vez.",
    },
    { store: "offline resume worker failed: cancelled", shown: "No pudimos desbloquear este equipo. Intenta nuevamente." },
  ])("shows the store's refusal \"$store\" in Spanish", async ({ store, shown }) => {
    await unlockWith(() => {
      throw store;
    });
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
  });

  it("shows a store text it does not know unchanged", async () => {
    await unlockWith(() => {
      throw "offline unlock locked: too many failed attempts, try again in 5 minutes";
    });
    expect(await screen.findByRole("alert")).toHaveTextContent("offline unlock locked: too many failed attempts, try again in 5 minutes");
    expect(screen.getByRole("button", { name: "Entrar sin conexión" })).toBeEnabled();
  });

  describe("when the network returns while the offline session is open", () => {
    async function returnOnline() {
      setBrowserOnline(true);
      await act(async () => {
        window.dispatchEvent(new Event("online"));
      });
    }

    it.each([
      { name: "a user name", identifier: " dueno " },
      { name: "an e-mail", identifier: "dueno@demo.local" },
    ])("signs in online with what was typed ($name), keeps the shell on the same tenant and renews the grant", async ({ identifier }) => {
      serveHosted(gate.network, { memberships: [{ tenant: TENANT_A, role: "owner" }, { tenant: TENANT_B, role: "owner" }] });
      const { desktop, sessions } = await unlockWith(() => ({ permissionSnapshot: snapshot() }), identifier);
      await screen.findByText("Caja de Tienda Demo Norte · owner · sin conexión");
      // The access read takes a while, as it does over a real network.
      const rows = membershipRows([{ tenant: TENANT_A, role: "owner" }, { tenant: TENANT_B, role: "owner" }]);
      gate.network.on("GET", "/rest/v1/tenant_memberships", () => new Promise((resolve) => setTimeout(() => resolve({ body: rows }), 50)));
      await returnOnline();
      expect(await screen.findByText("Caja de Tienda Demo Norte · owner · en línea")).toBeInTheDocument();
      // The shell never left the screen, so the cart and open tabs survive.
      expect(sessions.every((session) => session.tenantId === TENANT_B.id)).toBe(true);
      expect(shellMountCount()).toBe(1);
      await vi.waitFor(() => expect(desktop.commands("desktop_offline_grant")).toHaveLength(1));
      expect(desktop.commands("desktop_offline_grant")[0]?.args).toMatchObject({
        input: { loginIdentifier: identifier.trim(), offlineUnlockSecret: "demo1234", tenantId: TENANT_B.id, userId: OWNER_USER.id },
      });
    });

    it("stays offline when the online sign-in is refused, and tries again on the next return", async () => {
      serveHosted(gate.network, { memberships: [{ tenant: TENANT_B, role: "owner" }] });
      gate.network.on("POST", "/v1/auth/username-login", { status: 503, body: {} });
      const { desktop } = await unlockWith(() => ({ permissionSnapshot: snapshot() }));
      await screen.findByText(/sin conexión/);
      await returnOnline();
      await vi.waitFor(() => expect(gate.network.to("POST", "/v1/auth/username-login")).toHaveLength(1));
      expect(screen.getByText("Caja de Tienda Demo Norte · owner · sin conexión")).toBeInTheDocument();
      serveHosted(gate.network, { memberships: [{ tenant: TENANT_B, role: "owner" }] });
      await returnOnline();
      expect(await screen.findByText("Caja de Tienda Demo Norte · owner · en línea")).toBeInTheDocument();
      await vi.waitFor(() => expect(desktop.commands("desktop_offline_grant")).toHaveLength(1));
    });

    it.each([
      { name: "a user name", identifier: "dueno", route: "/v1/auth/username-login" },
      { name: "an e-mail", identifier: "dueno@demo.local", route: "/auth/v1/token" },
    ])("stops trying and says so when the service refuses what unlocked the device ($name)", async ({ identifier, route }) => {
      // The password was changed on another device while this one was offline.
      serveHosted(gate.network, { user: { ...OWNER_USER, password: "clave-nueva" }, memberships: [{ tenant: TENANT_B, role: "owner" }] });
      const { desktop } = await unlockWith(() => ({ permissionSnapshot: snapshot() }), identifier);
      await screen.findByText(/sin conexión/);
      await returnOnline();
      expect(await screen.findByRole("alert")).toHaveTextContent(ONLINE_SIGN_IN_REFUSED);
      expect(gate.network.to("POST", route)).toHaveLength(1);
      await returnOnline();
      await new Promise((resolve) => setTimeout(resolve, 20));
      expect(gate.network.to("POST", route)).toHaveLength(1);
      expect(screen.getByText("Caja de Tienda Demo Norte · owner · sin conexión")).toBeInTheDocument();
      expect(desktop.commands("desktop_offline_logout")).toHaveLength(0);
    });
  });
});
