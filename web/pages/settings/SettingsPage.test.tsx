import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { clearBootstrapMemos } from "../../core/api/bootstrapMemo";
import { TENANT_DATA_CHANGE_EVENT, type TenantDataChangeMessage } from "../../core/api/tenantDataChange";
import type { ShellPageProps } from "../../core/shell/pageProps";
import { DEFAULT_OPERATOR_MODULES } from "../../core/shell/visibility";
import { OWNER, signIn } from "../../core/testing/hostedSession";
import { ownerPageProps } from "../../core/testing/shellPageProps";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import SettingsPage from "./SettingsPage";
import { USER_ALIAS_DOMAIN } from "./operatorRules";

const TENANT = "11111111-1111-4111-8111-111111111111";
const LAURA = { userId: "laura-id", displayName: "Laura Caja", username: "laura.caja", email: "laura@tienda.co", loginIdentifier: "laura.caja", hasRecoveryEmail: true };
const PEDRO = { userId: "pedro-id", displayName: "Pedro Ruiz", username: "pedro", email: `pedro@${USER_ALIAS_DOMAIN}`, loginIdentifier: "pedro", hasRecoveryEmail: true };
let network: FakeNetwork;

function props(overrides: Partial<ShellPageProps> = {}): ShellPageProps {
  return ownerPageProps({ tenantId: TENANT, taskId: "configuracion", taskLabel: "Configuración", ...overrides });
}

function renderPage(overrides: Partial<ShellPageProps> = {}) {
  render(<SettingsPage {...props(overrides)} />);
  return userEvent.setup();
}

function broadcasts(): TenantDataChangeMessage[] {
  const seen: TenantDataChangeMessage[] = [];
  window.addEventListener(TENANT_DATA_CHANGE_EVENT, (event) => seen.push((event as CustomEvent<TenantDataChangeMessage>).detail));
  return seen;
}

async function openSection(user: ReturnType<typeof userEvent.setup>, title: string) {
  await user.click(screen.getByRole("button", { name: `Abrir o cerrar configuración: ${title}` }));
  return screen.getByRole("region", { name: title });
}

beforeEach(async () => {
  network = installFakeNetwork();
  clearBootstrapMemos();
  network.on("GET", "/v1/commercial/bootstrap", {
    body: { branches: [{ id: "centro", name: "Sede Centro" }, { id: "norte", name: "Sede Norte" }], sellers: [], paymentMethods: [], creditSettings: { enabled: true } },
  });
  network.on("GET", "/v1/inventory/bootstrap", { body: { locations: [{ id: "b1" }] } });
  network.on("GET", "/v1/settings/permissions", { body: { operatorsCanViewTeamSales: true, operatorsCanViewOtherBranches: true, branches: [] } });
  network.on("GET", "/v1/settings/operators", { body: { operators: [PEDRO, LAURA], operatorsCanViewTeamSales: true } });
  network.on("GET", "/rest/v1/tenant_operator_module_visibility", { body: [{ visible_modules: { ...DEFAULT_OPERATOR_MODULES, catalog: true } }] });
  await signIn(network, OWNER);
});

describe("the page frame", () => {
  it("shows every section closed, with its badge, team sections for the owner only", async () => {
    renderPage();
    expect(screen.getByRole("heading", { name: "Configuración" })).toBeInTheDocument();
    expect(screen.getByText("Tu negocio, tus reglas")).toBeInTheDocument();
    expect(screen.getByText("Lo que guardes aquí aparecerá como opción al momento de vender.")).toBeInTheDocument();
    const credit = screen.getByRole("button", { name: "Abrir o cerrar configuración: Ventas a crédito" });
    expect(credit).toHaveAttribute("aria-expanded", "false");
    await waitFor(() => expect(credit).toHaveTextContent("Activo"));
    expect(screen.getByRole("button", { name: "Abrir o cerrar configuración: Sucursales" })).toHaveTextContent("2");
    expect(screen.getByRole("button", { name: "Abrir o cerrar configuración: Permisos" })).toHaveTextContent("Solo Dirección");
  });

  it("hides the team sections from an operator", async () => {
    renderPage({ role: "cashier", canManage: false, isDirection: false });
    await waitFor(() => expect(network.to("GET", "/v1/inventory/bootstrap")).toHaveLength(1));
    expect(screen.queryByRole("button", { name: /Permisos$/ })).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Accesos de operadores$/ })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Abrir o cerrar configuración: Activación DIAN" })).toBeInTheDocument();
  });

  it("shows the load failure and leaves the lists that need the data unloaded", async () => {
    network.on("GET", "/v1/inventory/bootstrap", { status: 500, body: { error: { message: "Servicio en mantenimiento." } } });
    const user = renderPage();
    expect(await screen.findByRole("alert")).toHaveTextContent("Servicio en mantenimiento.");
    const warehouses = await openSection(user, "Bodegas");
    expect(warehouses).not.toHaveTextContent("Agregar bodegas");
  });
});

describe("team permissions", () => {
  it("saves the whole module record, keeps catalog and tells the shell", async () => {
    const seen = broadcasts();
    network.on("PATCH", "/rest/v1/tenant_operator_module_visibility", (request) => ({ body: [{ visible_modules: (request.body as { visible_modules: unknown }).visible_modules }] }));
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    await user.click(await within(section).findByRole("switch", { name: /^Inventario/ }));
    await user.click(within(section).getByRole("button", { name: "Guardar módulos del equipo" }));
    expect(await within(section).findByText("Módulos del equipo guardados. Dirección conserva acceso completo.")).toBeInTheDocument();
    const update = network.to("PATCH", "/rest/v1/tenant_operator_module_visibility")[0];
    expect(update?.url.searchParams.get("tenant_id")).toBe(`eq.${TENANT}`);
    expect(update?.body).toMatchObject({ visible_modules: { ...DEFAULT_OPERATOR_MODULES, inventory: true, catalog: true }, updated_at: expect.any(String) });
    expect(seen.some((m) => m.topics.includes("operator-modules"))).toBe(true);
  });

  it("creates the module row when the update reaches none", async () => {
    network.on("PATCH", "/rest/v1/tenant_operator_module_visibility", { body: [] });
    network.on("POST", "/rest/v1/tenant_operator_module_visibility", (request) => ({ status: 201, body: [{ visible_modules: (request.body as { visible_modules: unknown }).visible_modules }] }));
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    await user.click(await within(section).findByRole("button", { name: "Guardar módulos del equipo" }));
    expect(await within(section).findByText("Módulos del equipo guardados. Dirección conserva acceso completo.")).toBeInTheDocument();
    expect(network.to("POST", "/rest/v1/tenant_operator_module_visibility")[0]?.body).toMatchObject({ tenant_id: TENANT });
  });

  it("reports a module save that was refused", async () => {
    network.on("PATCH", "/rest/v1/tenant_operator_module_visibility", { status: 403, body: { code: "42501", message: "permission denied" } });
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    await user.click(await within(section).findByRole("button", { name: "Guardar módulos del equipo" }));
    expect(await within(section).findByText("No pudimos guardar los módulos. Revisa tu conexión e intenta de nuevo.")).toBeInTheDocument();
  });

  it("shows the branch grid only while team sales are on and other branches off", async () => {
    const seen = broadcasts();
    network.on("PUT", "/v1/settings/permissions", (request) => ({ body: request.body }));
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    const otherBranches = await within(section).findByRole("switch", { name: /^Ver ventas de otras sucursales en reportes/ });
    expect(within(section).queryByText("Sucursales que puede consultar cada operador")).not.toBeInTheDocument();
    await user.click(otherBranches);
    const laura = await within(section).findByRole("group", { name: "Laura Caja" });
    await user.click(within(laura).getByRole("checkbox", { name: "Sede Norte" }));
    await user.click(within(section).getByRole("button", { name: "Guardar permisos" }));
    expect(await within(section).findByText("¡Listo! Tu equipo tiene la información que necesita para vender.")).toBeInTheDocument();
    expect(network.to("PUT", "/v1/settings/permissions")[0]?.body).toEqual({
      operatorsCanViewTeamSales: true,
      operatorsCanViewOtherBranches: false,
      branches: [{ userId: "laura-id", branchId: "norte" }],
    });
    expect(seen.some((m) => m.topics.includes("sales"))).toBe(true);
    await user.click(within(section).getByRole("switch", { name: /^Ver ventas de otros operadores en reportes/ }));
    expect(within(section).queryByText("Sucursales que puede consultar cada operador")).not.toBeInTheDocument();
  });

  it("saves the price permission when the service offers it", async () => {
    network.on("GET", "/v1/settings/permissions", {
      body: { operatorsCanViewTeamSales: false, operatorsCanViewOtherBranches: false, operatorsCanChangePrices: false, branches: [] },
    });
    network.on("PUT", "/v1/settings/permissions", {
      body: { operatorsCanViewTeamSales: false, operatorsCanViewOtherBranches: false, operatorsCanChangePrices: true, branches: [] },
    });
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    const prices = await within(section).findByRole("switch", { name: /^Permitir a operadores cambiar precios/ });
    expect(prices).not.toBeChecked();
    await user.click(prices);
    await user.click(within(section).getByRole("button", { name: "Guardar permisos" }));
    expect(await within(section).findByText("¡Listo! Tu equipo tiene la información que necesita para vender.")).toBeInTheDocument();
    expect(network.to("PUT", "/v1/settings/permissions")[0]?.body).toMatchObject({ operatorsCanChangePrices: true });
  });

  it("lets the general switches be saved when the names fail", async () => {
    network.on("GET", "/v1/settings/operators", { status: 500, body: {} });
    network.on("GET", "/v1/settings/permissions", { body: { operatorsCanViewTeamSales: true, operatorsCanViewOtherBranches: false, branches: [] } });
    network.on("PUT", "/v1/settings/permissions", { status: 400, body: { error: { message: "Una de las sucursales asignadas no pertenece a este negocio." } } });
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    expect(
      await within(section).findByText("No pudimos cargar los nombres del equipo. Puedes guardar los permisos generales; reintenta para asignar sucursales."),
    ).toBeInTheDocument();
    await user.click(within(section).getByRole("button", { name: "Guardar permisos" }));
    expect(await within(section).findByText("Una de las sucursales asignadas no pertenece a este negocio.")).toBeInTheDocument();
  });

  it("offers a retry when neither read arrives", async () => {
    network.on("GET", "/v1/settings/permissions", { status: 503, body: {} });
    network.on("GET", "/rest/v1/tenant_operator_module_visibility", { status: 500, body: { message: "boom" } });
    const user = renderPage();
    const section = await openSection(user, "Permisos");
    expect(await within(section).findByText("No pudimos cargar la información de reportes. Intenta de nuevo.")).toBeInTheDocument();
    network.on("GET", "/v1/settings/permissions", { body: { operatorsCanViewTeamSales: false, operatorsCanViewOtherBranches: false, branches: [] } });
    network.on("GET", "/rest/v1/tenant_operator_module_visibility", { body: [] });
    await user.click(within(section).getByRole("button", { name: "Reintentar" }));
    expect(await within(section).findByRole("switch", { name: /^Nueva venta/ })).toBeChecked();
  });
});

describe("operator accesses", () => {
  it("lists the operators by name with the access summary", async () => {
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    const cards = await within(section).findAllByRole("listitem");
    expect(cards.map((c) => within(c).getByText(/Caja|Ruiz/).textContent)).toEqual(["Laura Caja", "Pedro Ruiz"]);
    expect(cards[0]).toHaveTextContent("Usuario: laura.caja");
    expect(cards[0]).toHaveTextContent("Correo: laura@tienda.co");
    expect(cards[0]).toHaveTextContent("LC");
    const summary = within(section).getByLabelText("Resumen de accesos");
    expect(within(summary).getByText("Operadores activos").nextSibling).toHaveTextContent("2");
    expect(within(summary).getByText("Con correo de recuperación").nextSibling).toHaveTextContent("2");
    expect(within(summary).getByText("Alias por migrar").nextSibling).toHaveTextContent("1");
  });

  it.each([
    { reply: { status: 500, body: { error: { message: "An unexpected error occurred" } } }, detail: "Encontramos un acceso antiguo incompleto. Intenta nuevamente; los operadores válidos aparecerán sin bloquearse entre sí." },
    { reply: { status: 403, body: { error: { message: "Solo Dirección puede administrar el equipo y sus permisos." } } }, detail: "Solo Dirección puede administrar el equipo y sus permisos." },
  ])("explains a failed list: $detail", async ({ reply, detail }) => {
    network.on("GET", "/v1/settings/operators", reply);
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    expect(await within(section).findByText("No pudimos cargar los accesos del equipo.")).toBeInTheDocument();
    expect(within(section).getByText(detail)).toBeInTheDocument();
    network.on("GET", "/v1/settings/operators", { body: { operators: [], operatorsCanViewTeamSales: false } });
    await user.click(within(section).getByRole("button", { name: "Volver a cargar" }));
    expect(await within(section).findByText("Aún no hay operadores para administrar.")).toBeInTheDocument();
  });

  it("creates an operator after checking the form", async () => {
    const created = { userId: "ana-id", displayName: "Ana Díaz", username: "ana.diaz", email: "ana@tienda.co", loginIdentifier: "ana.diaz", hasRecoveryEmail: true };
    network.on("POST", "/v1/settings/operators", { status: 201, body: { operator: created } });
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    await user.click(await within(section).findByRole("button", { name: "+ Crear operador" }));
    const form = within(section).getByRole("form", { name: "Crear operador POS" });
    await user.type(within(form).getByLabelText("Nombre del operador"), "Ana Díaz");
    await user.type(within(form).getByLabelText("Nombre de usuario"), "Ana.Diaz");
    await user.type(within(form).getByLabelText("Correo del operador"), "Ana@Tienda.co");
    await user.type(within(form).getByLabelText("Clave inicial"), "secreta1");
    await user.type(within(form).getByLabelText("Confirmar clave"), "secreta2");
    await user.click(within(form).getByRole("button", { name: "Crear acceso" }));
    expect(within(form).getByRole("alert")).toHaveTextContent("Las claves del nuevo operador no coinciden.");
    expect(network.to("POST", "/v1/settings/operators")).toHaveLength(0);

    await user.clear(within(form).getByLabelText("Confirmar clave"));
    await user.type(within(form).getByLabelText("Confirmar clave"), "secreta1");
    await user.click(within(form).getByRole("button", { name: "Crear acceso" }));
    expect(await within(section).findByText("Ana Díaz ya puede ingresar al POS. ¡Equipo listo para vender!")).toBeInTheDocument();
    expect(network.to("POST", "/v1/settings/operators")[0]?.body).toEqual({ displayName: "Ana Díaz", username: "ana.diaz", email: "ana@tienda.co", password: "secreta1" });
    expect(within(section).queryByRole("form", { name: "Crear operador POS" })).not.toBeInTheDocument();
    const names = within(section).getAllByRole("listitem").map((c) => c.querySelector(".settings-operator-card__name")?.textContent);
    expect(names).toEqual(["Ana Díaz", "Laura Caja", "Pedro Ruiz"]);
  });

  it("shows the service's refusal of a new operator", async () => {
    network.on("POST", "/v1/settings/operators", { status: 409, body: { error: { message: "Ese usuario ya está en uso." } } });
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    await user.click(await within(section).findByRole("button", { name: "+ Crear operador" }));
    const form = within(section).getByRole("form", { name: "Crear operador POS" });
    await user.type(within(form).getByLabelText("Nombre del operador"), "Laura");
    await user.type(within(form).getByLabelText("Nombre de usuario"), "laura.caja");
    await user.type(within(form).getByLabelText("Correo del operador"), "otra@tienda.co");
    await user.type(within(form).getByLabelText("Clave inicial"), "secreta1");
    await user.type(within(form).getByLabelText("Confirmar clave"), "secreta1");
    await user.click(within(form).getByRole("button", { name: "Crear acceso" }));
    expect(await within(form).findByRole("alert")).toHaveTextContent("Ese usuario ya está en uso.");
    await user.keyboard("{Escape}");
    expect(within(section).queryByRole("form", { name: "Crear operador POS" })).not.toBeInTheDocument();
  });

  it("replaces an alias with a real e-mail", async () => {
    network.on("PATCH", "/v1/settings/operators/pedro-id/identity", (request) => ({
      body: { operator: { ...PEDRO, ...(request.body as object), hasRecoveryEmail: true } },
    }));
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    await user.click(await within(section).findByRole("button", { name: "Administrar acceso de Pedro Ruiz" }));
    const panel = within(section).getByRole("region", { name: "Pedro Ruiz" });
    const email = within(panel).getByLabelText("Correo del operador");
    expect(email).toHaveValue(PEDRO.email);
    await user.clear(email);
    await user.type(email, `otro@${USER_ALIAS_DOMAIN}`);
    await user.click(within(panel).getByRole("button", { name: "Guardar nombre y correo" }));
    expect(within(panel).getByRole("alert")).toHaveTextContent("Reemplaza el alias temporal por un correo real del operador.");
    await user.clear(email);
    await user.type(email, "Pedro@Tienda.co");
    await user.click(within(panel).getByRole("button", { name: "Guardar nombre y correo" }));
    expect(await within(section).findByText("Datos actualizados para Pedro Ruiz. Su correo ya sirve para ingresar y recuperar la clave.")).toBeInTheDocument();
    expect(network.to("PATCH", "/v1/settings/operators/pedro-id/identity")[0]?.body).toEqual({ displayName: "Pedro Ruiz", email: "pedro@tienda.co" });
    expect(within(section).queryByRole("region", { name: "Pedro Ruiz" })).not.toBeInTheDocument();
    expect(within(within(section).getByLabelText("Resumen de accesos")).getByText("Alias por migrar").nextSibling).toHaveTextContent("0");
  });

  it("resets a password and keeps no copy of it", async () => {
    let release: () => void = () => {};
    network.on("PUT", "/v1/settings/operators/laura-id/password", () => new Promise((resolve) => (release = () => resolve({ body: { operator: LAURA } }))));
    const user = renderPage();
    const section = await openSection(user, "Accesos de operadores");
    await user.click(await within(section).findByRole("button", { name: "+ Crear operador" }));
    await user.click(within(section).getByRole("button", { name: "Administrar acceso de Laura Caja" }));
    expect(within(section).queryByRole("form", { name: "Crear operador POS" })).not.toBeInTheDocument();
    const panel = within(section).getByRole("region", { name: "Laura Caja" });
    const password = within(panel).getByLabelText("Nueva clave", { selector: "input" });
    const confirmation = within(panel).getByLabelText("Confirmar nueva clave");
    await user.type(password, "12345");
    await user.type(confirmation, "12345");
    await user.click(within(panel).getByRole("button", { name: "Confirmar nueva clave" }));
    expect(within(panel).getByRole("alert")).toHaveTextContent("Usa una clave de al menos 6 caracteres.");
    await user.type(password, "6");
    await user.type(confirmation, "7");
    await user.click(within(panel).getByRole("button", { name: "Confirmar nueva clave" }));
    expect(within(panel).getByRole("alert")).toHaveTextContent("Las claves no coinciden.");
    await user.clear(confirmation);
    await user.type(confirmation, "123456");
    await user.click(within(panel).getByRole("button", { name: "Confirmar nueva clave" }));
    expect(await within(panel).findByRole("button", { name: "Actualizando…" })).toBeDisabled();
    expect(within(section).getByRole("button", { name: "+ Crear operador" })).toBeDisabled();
    release();
    expect(await within(section).findByText("Clave actualizada para Laura Caja. Ya puede ingresar con su nueva clave.")).toBeInTheDocument();
    expect(network.to("PUT", "/v1/settings/operators/laura-id/password")[0]?.body).toEqual({ password: "123456" });
    expect(document.body.innerHTML).not.toContain("123456");
    expect(JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage })).not.toContain("123456");
  });

  it("is not managed without the management permission", async () => {
    const user = renderPage({ canManage: false });
    const section = await openSection(user, "Accesos de operadores");
    expect(section).toHaveTextContent("Tu usuario no puede administrar los accesos de esta empresa.");
    expect(network.to("GET", "/v1/settings/operators")).toHaveLength(0);
  });
});
