import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { setBrowserOnline } from "../testing/fakeDesktopStore";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { AuthGate } from "./AuthGate";
import { LAUNCH_UNLOCKED_KEY, REMEMBERED_LOGIN_KEY, TENANT_KEY_PREFIX } from "./authStorage";
import type { AppSession, PermissionSnapshot } from "./authTypes";
import { GateDesktop, OWNER_USER, TENANT_A, TENANT_B, serveHosted, sessionBody, snapshotMembership, type HostedOptions } from "./gateTestKit";

let network: FakeNetwork;

function renderGate() {
  const sessions: AppSession[] = [];
  render(
    <AuthGate>
      {(session, signOut) => {
        sessions.push(session);
        return (
          <div>
            <p>
              Caja de {session.tenantName} · {session.role} · {session.isOfflineSession ? "sin conexión" : "en línea"}
            </p>
            <button type="button" onClick={() => void signOut().catch(() => undefined)}>
              Salir de la prueba
            </button>
          </div>
        );
      }}
    </AuthGate>,
  );
  return sessions;
}

async function signInWith(identifier: string, password: string) {
  const user = userEvent.setup();
  const field = await screen.findByRole("textbox", { name: "USUARIO" });
  await user.clear(field);
  if (identifier) await user.type(field, identifier);
  if (password) await user.type(screen.getByLabelText("CLAVE"), password);
  await user.click(screen.getByRole("button", { name: "Abrir caja y empezar" }));
  return user;
}

// A hosted session left in storage by an earlier launch.
function storeHostedSession() {
  const client = getHostedAuthClient();
  if (!client) throw new Error("hosted client not configured");
  const key = (client.auth as unknown as { storageKey: string }).storageKey;
  localStorage.setItem(key, JSON.stringify(sessionBody(OWNER_USER)));
}

function setup(options: HostedOptions = {}) {
  serveHosted(network, options);
}

beforeEach(() => {
  network = installFakeNetwork();
});

afterEach(async () => {
  await getHostedAuthClient()?.auth.signOut({ scope: "local" });
});

describe("start of a launch", () => {
  it("asks for the password on a fresh launch even when a hosted session is stored", async () => {
    setup();
    storeHostedSession();
    renderGate();
    expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
    expect(network.to("GET", "/rest/v1/tenant_memberships")).toHaveLength(0);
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

describe("sign-in form", () => {
  it.each([
    { identifier: "  Dueno@Demo.Local ", used: "/auth/v1/token", unused: "/v1/auth/username-login" },
    { identifier: " dueno ", used: "/v1/auth/username-login", unused: "/auth/v1/token" },
  ])("signs in with $identifier through $used only", async ({ identifier, used, unused }) => {
    setup();
    renderGate();
    await signInWith(identifier, "demo1234");
    expect(await screen.findByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
    expect(network.to("POST", used)).toHaveLength(1);
    expect(network.to("POST", unused)).toHaveLength(0);
    if (used === "/auth/v1/token") expect(network.to("POST", used)[0]?.body).toMatchObject({ email: "dueno@demo.local" });
    else expect(network.to("POST", used)[0]?.body).toEqual({ password: "demo1234", username: "dueno" });
    expect(sessionStorage.getItem(LAUNCH_UNLOCKED_KEY)).toBe("true");
  });

  it.each(["dueno", "dueno@demo.local"])("shows one text for a wrong password with %s", async (identifier) => {
    setup();
    renderGate();
    await signInWith(identifier, "equivocada");
    expect(await screen.findByRole("alert")).toHaveTextContent("Usuario o contraseña incorrectos. Revisa e intenta de nuevo.");
    expect(screen.getByRole("button", { name: "Abrir caja y empezar" })).toBeEnabled();
  });

  it.each([
    { identifier: "   ", password: "demo1234" },
    { identifier: "dueno", password: "" },
  ])("does nothing with identifier '$identifier' and password '$password'", async ({ identifier, password }) => {
    setup();
    renderGate();
    await signInWith(identifier, password);
    expect(network.to("POST", "/v1/auth/username-login")).toHaveLength(0);
    expect(network.to("POST", "/auth/v1/token")).toHaveLength(0);
  });

  it("fills in the remembered login and forgets it when the box is cleared", async () => {
    setup();
    localStorage.setItem(REMEMBERED_LOGIN_KEY, "dueno");
    renderGate();
    expect(await screen.findByRole("textbox", { name: "USUARIO" })).toHaveValue("dueno");
    const user = userEvent.setup();
    await user.click(screen.getByRole("checkbox", { name: "Recordar mi usuario en este equipo" }));
    await user.type(screen.getByLabelText("CLAVE"), "demo1234");
    await user.click(screen.getByRole("button", { name: "Abrir caja y empezar" }));
    await screen.findByText(/Caja de Tienda Demo/);
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBeNull();
  });

  it("remembers the trimmed identifier when the box stays checked", async () => {
    setup();
    renderGate();
    await signInWith("  dueno  ", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBe("dueno");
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
    network.on("GET", "/rest/v1/tenant_memberships", () => {
      setBrowserOnline(false);
      return { status: 500, body: { message: "unavailable" } };
    });
    new GateDesktop().install();
    renderGate();
    await signInWith("dueno", "demo1234");
    expect(await screen.findByRole("heading", { name: "Desbloquea este equipo" })).toBeInTheDocument();
  });
});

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

  it("shows the store's text unchanged", async () => {
    await unlockWith(() => {
      throw "offline unlock locked: too many failed attempts, try again in 5 minutes";
    });
    expect(await screen.findByRole("alert")).toHaveTextContent("offline unlock locked: too many failed attempts, try again in 5 minutes");
    expect(screen.getByRole("button", { name: "Entrar sin conexión" })).toBeEnabled();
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
    expect(network.to("POST", "/auth/v1/logout")).toHaveLength(1);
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
    expect(network.to("POST", "/auth/v1/logout")).toHaveLength(0);
  });
});

describe("password recovery", () => {
  it.each([
    { status: 200, text: "Si el correo está registrado, recibirás un enlace seguro para crear una nueva clave." },
    { status: 500, text: "No pudimos enviar el correo en este momento. Intenta nuevamente." },
  ])("requests a reset link and answers with status $status", async ({ status, text }) => {
    setup();
    network.on("POST", "/auth/v1/recover", { status, body: {} });
    renderGate();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "¿La olvidaste?" }));
    await user.type(screen.getByRole("textbox", { name: "CORREO DE LA CUENTA" }), "  Dueno@Demo.Local ");
    await user.click(screen.getByRole("button", { name: "Enviar enlace seguro" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    const request = network.to("POST", "/auth/v1/recover")[0];
    expect(request?.body).toMatchObject({ email: "dueno@demo.local" });
    expect(request?.url.searchParams.get("redirect_to")).toBe(`${window.location.origin}/?password-recovery=1`);
    await user.click(screen.getByRole("button", { name: "Volver al inicio de sesión" }));
    expect(screen.getByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
  });

  describe("arriving from the link", () => {
    beforeEach(() => {
      window.history.replaceState(null, "", "/?password-recovery=1");
      setup();
      storeHostedSession();
      sessionStorage.setItem(LAUNCH_UNLOCKED_KEY, "true");
    });
    afterEach(() => window.history.replaceState(null, "", "/"));

    async function fill(password: string, confirmation: string) {
      const user = userEvent.setup();
      await user.type(await screen.findByLabelText("NUEVA CLAVE"), password);
      await user.type(screen.getByLabelText("CONFIRMAR CLAVE"), confirmation);
      await user.click(screen.getByRole("button", { name: "Guardar nueva clave" }));
      return user;
    }

    it.each([
      { password: "corta", confirmation: "corta", text: "Usa una clave de al menos 6 caracteres." },
      { password: "nueva-clave", confirmation: "otra-clave", text: "Las claves no coinciden." },
    ])("refuses $password / $confirmation", async ({ password, confirmation, text }) => {
      renderGate();
      await fill(password, confirmation);
      expect(await screen.findByRole("alert")).toHaveTextContent(text);
      expect(network.to("PUT", "/auth/v1/user")).toHaveLength(0);
    });

    it("saves the new password, signs out everywhere and returns to the sign-in form", async () => {
      network.on("PUT", "/auth/v1/user", { body: hostedUserFor() });
      renderGate();
      await fill("nueva-clave", "nueva-clave");
      expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
      expect(network.to("PUT", "/auth/v1/user")[0]?.body).toMatchObject({ password: "nueva-clave" });
      expect(network.to("POST", "/auth/v1/logout")[0]?.url.searchParams.get("scope")).toBe("global");
      expect(window.location.search).toBe("");
    });

    it("keeps the form with its text when the password cannot be saved", async () => {
      network.on("PUT", "/auth/v1/user", { status: 422, body: { msg: "weak" } });
      renderGate();
      await fill("nueva-clave", "nueva-clave");
      expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos guardar la nueva clave. Solicita otro enlace.");
    });
  });
});

function hostedUserFor() {
  return { id: OWNER_USER.id, aud: "authenticated", role: "authenticated", email: OWNER_USER.email, app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" };
}
