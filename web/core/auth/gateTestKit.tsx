// Shared set-up of the sign-in gate's tests: the hosted service, the POS
// service and the desktop store as the gate meets them at the fetch boundary
// and through the injected command channel.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useEffect, type ReactNode } from "react";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { DEFAULT_BRANDING } from "../shell/branding";
import { afterEach, beforeEach } from "vitest";
import { installFakeNetwork, type FakeNetwork, type RecordedRequest } from "../testing/fakeNetwork";
import { AuthGate } from "./AuthGate";
import type { AppSession, TenantMembership } from "./authTypes";

export interface KitUser {
  id: string;
  email: string;
  username: string;
  password: string;
  appMetadata?: Record<string, unknown>;
}

export const OWNER_USER: KitUser = {
  id: "6f1c1f4e-7f43-4a8e-9d8e-2a3f4b5c6d7e",
  email: "dueno@demo.local",
  username: "dueno",
  password: "demo1234",
};

export const TENANT_A = { id: "11111111-1111-4111-8111-111111111111", name: "Tienda Demo" };
export const TENANT_B = { id: "22222222-2222-4222-8222-222222222222", name: "Tienda Demo Norte" };

function base64url(text: string): string {
  return btoa(text).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
}

// The hosted client reads the expiry out of an installed access token.
export function accessTokenFor(user: KitUser, expiresInSeconds = 3600): string {
  const header = base64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const payload = base64url(JSON.stringify({ sub: user.id, email: user.email, exp: Math.floor(Date.now() / 1000) + expiresInSeconds, role: "authenticated" }));
  return `${header}.${payload}.c2lnbmF0dXJl`;
}

export function hostedUser(user: KitUser) {
  return {
    id: user.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.email,
    app_metadata: user.appMetadata ?? {},
    user_metadata: {},
    created_at: "2026-01-01T00:00:00Z",
  };
}

export function sessionBody(user: KitUser) {
  return {
    access_token: accessTokenFor(user),
    token_type: "bearer",
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    refresh_token: `refresh-${user.id}`,
    user: hostedUser(user),
  };
}

export interface MembershipRow {
  tenant: { id: string; name: string };
  role: string;
  branding?: Record<string, unknown>;
}

export function membershipRows(rows: MembershipRow[]) {
  return rows.map((row) => ({
    role_key: row.role,
    tenant_id: row.tenant.id,
    tenants: { display_name: row.tenant.name, tenant_branding: { tenant_id: row.tenant.id, tax_id: "900123456-7", ...row.branding } },
  }));
}

export interface HostedOptions {
  user?: KitUser;
  memberships?: MembershipRow[];
  membershipsStatus?: number;
  managingRoles?: string[];
}

// Answers the sign-in service as the local service does: the password grant
// checks the e-mail and password, the user name exchange lives on the POS
// service, and the tenant tables hold the given memberships.
export function serveHosted(network: FakeNetwork, options: HostedOptions = {}): void {
  const user = options.user ?? OWNER_USER;
  const rows = membershipRows(options.memberships ?? [{ tenant: TENANT_A, role: "owner" }]);
  network.on("POST", "/auth/v1/token", (request: RecordedRequest) => {
    const body = request.body as { email?: string; password?: string; refresh_token?: string };
    if (request.url.searchParams.get("grant_type") === "refresh_token") return { body: sessionBody(user) };
    if (body.email === user.email && body.password === user.password) return { body: sessionBody(user) };
    return { status: 400, body: { code: 400, error_code: "invalid_credentials", msg: "Invalid login credentials" } };
  });
  network.on("GET", "/auth/v1/user", { body: hostedUser(user) });
  network.on("POST", "/v1/auth/username-login", (request: RecordedRequest) => {
    const body = request.body as { username?: string; password?: string };
    if (body.username === user.username && body.password === user.password) {
      return { body: { accessToken: accessTokenFor(user), refreshToken: `refresh-${user.id}` } };
    }
    return { status: 401, body: { error: { message: "Usuario o contraseña incorrectos." } } };
  });
  network.on("GET", "/rest/v1/tenant_memberships", options.membershipsStatus
    ? { status: options.membershipsStatus, body: { code: "PGRST000", message: "unavailable" } }
    : { body: rows });
  network.on("GET", "/rest/v1/role_permissions", { body: (options.managingRoles ?? []).map((role_key) => ({ role_key })) });
  network.on("GET", "/health/live", { body: { status: "ok" } });
  network.on("GET", "/v1/commercial/bootstrap", { body: {} });
  network.on("GET", "/v1/inventory/bootstrap", { body: {} });
}

export function snapshotMembership(tenant: { id: string; name: string }, role = "owner"): TenantMembership {
  return { tenantId: tenant.id, tenantName: tenant.name, role, branding: { ...DEFAULT_BRANDING }, canManageBrand: role === "owner" };
}

export interface DesktopCall {
  command: string;
  args: Record<string, unknown>;
}

// The desktop shell's command channel with the three session commands the
// gate uses; the rest answer as an idle store does.
export class GateDesktop {
  readonly calls: DesktopCall[] = [];
  resumeAnswer: (args: Record<string, unknown>) => unknown = () => {
    throw "invalid offline credentials";
  };
  logoutFailure: string | null = null;
  // The store refuses cache writes until a grant has made a session active.
  granted = false;
  readonly cache = new Map<string, unknown>();

  install(): this {
    window.__QUARVEL_DESKTOP__ = { invoke: (command, args) => this.invoke(command, args) };
    return this;
  }

  commands(name: string): DesktopCall[] {
    return this.calls.filter((call) => call.command === name);
  }

  async invoke(command: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ command, args: structuredClone(args) });
    await Promise.resolve();
    switch (command) {
      case "desktop_offline_grant":
        this.granted = true;
        return { tenantId: "t", userId: "u", deviceId: "d", permissionSnapshot: (args.input as { permissionSnapshot: unknown }).permissionSnapshot, expiresAt: "" };
      case "desktop_offline_resume":
        return this.resumeAnswer(args);
      case "desktop_offline_logout":
        if (this.logoutFailure) throw this.logoutFailure;
        return null;
      case "desktop_offline_status":
        return { cursor: 0, pending: 0, inFlight: 0, retryWait: 0, conflicts: 0, failed: 0, dianPendingCloud: 0 };
      case "desktop_offline_cache_put": {
        if (!this.granted) throw "no active offline session";
        const input = args.input as { key: string; value: unknown };
        this.cache.set(input.key, input.value);
        return null;
      }
      case "desktop_offline_device_id":
        return "2c8a3f6e-9b1d-4e7a-8c5f-1d2e3f4a5b6c";
      default:
        throw `no active offline session`;
    }
  }
}

let shellMounts = 0;

// How many times the stand-in shell was mounted since the gate was rendered:
// a shell that is mounted again has lost its open tabs and cart.
export function shellMountCount(): number {
  return shellMounts;
}

function CountedShell({ children }: { children: ReactNode }) {
  useEffect(() => {
    shellMounts += 1;
  }, []);
  return <div>{children}</div>;
}

// Renders the gate with a stand-in for the shell that shows the session.
export function renderGate() {
  const sessions: AppSession[] = [];
  shellMounts = 0;
  render(
    <AuthGate>
      {(session, signOut) => {
        sessions.push(session);
        return (
          <CountedShell>
            <p>
              Caja de {session.tenantName} · {session.role} · {session.isOfflineSession ? "sin conexión" : "en línea"}
            </p>
            <button type="button" onClick={() => void signOut().catch(() => undefined)}>
              Salir de la prueba
            </button>
          </CountedShell>
        );
      }}
    </AuthGate>,
  );
  return sessions;
}

export async function signInWith(identifier: string, password: string) {
  const user = userEvent.setup();
  const field = await screen.findByRole("textbox", { name: "USUARIO" });
  await user.clear(field);
  if (identifier) await user.type(field, identifier);
  if (password) await user.type(screen.getByLabelText("CLAVE"), password);
  await user.click(screen.getByRole("button", { name: "Abrir caja y empezar" }));
  return user;
}

// A hosted session left in storage by an earlier launch.
export function storeHostedSession(user: KitUser = OWNER_USER) {
  const client = getHostedAuthClient();
  if (!client) throw new Error("hosted client not configured");
  const key = (client.auth as unknown as { storageKey: string }).storageKey;
  localStorage.setItem(key, JSON.stringify(sessionBody(user)));
}

export async function signOutHosted() {
  await getHostedAuthClient()?.auth.signOut({ scope: "local" });
}

/**
 * What every gate test starts from: a fresh fake network before each test and
 * the hosted session signed out after it. `gate.network` is the running test's
 * network; `gate.setup(options)` serves the hosted service on it.
 */
export function useGateNetwork(): { readonly network: FakeNetwork; setup(options?: HostedOptions): void } {
  let current: FakeNetwork | null = null;
  beforeEach(() => {
    current = installFakeNetwork();
  });
  afterEach(signOutHosted);
  const network = (): FakeNetwork => {
    if (!current) throw new Error("the gate network is installed before each test");
    return current;
  };
  return {
    get network() {
      return network();
    },
    setup: (options: HostedOptions = {}) => serveHosted(network(), options),
  };
}
