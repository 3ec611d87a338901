import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AppSession } from "../auth/authTypes";
import type { TenantBranding } from "../shell/branding";
import { OWNER, ownerSession, signIn } from "../testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { AccountDialog } from "./AccountDialog";

vi.mock("../ids", () => ({ newUuid: () => "0f0f0f0f-0000-4000-8000-000000000001" }));

const TENANT = "11111111-1111-4111-8111-111111111111";
const LOGO_PATH = `${TENANT}/logos/0f0f0f0f-0000-4000-8000-000000000001`;
let network: FakeNetwork;

function session(overrides: Partial<AppSession> = {}): AppSession {
  return ownerSession(TENANT, overrides);
}

function renderDialog(overrides: Partial<AppSession> = {}) {
  const onEmailChange = vi.fn();
  const onBrandingChange = vi.fn<(branding: TenantBranding) => void>();
  const onClose = vi.fn();
  const s = session(overrides);
  render(
    <AccountDialog session={s} email={s.email} branding={s.branding} onEmailChange={onEmailChange} onBrandingChange={onBrandingChange} onClose={onClose} onSignOut={() => {}} />,
  );
  return { onEmailChange, onBrandingChange, onClose, user: userEvent.setup() };
}

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/v1/account/identity", { body: { email: "dueno@demo.local", username: "dueno", pendingEmail: null } });
  await signIn(network, OWNER);
});

describe("what the dialog shows", () => {
  it("names the tenant, its tax id, the role and the short user id", async () => {
    const { user, onClose } = renderDialog({ role: "cashier" });
    const dialog = screen.getByRole("dialog", { name: "Tienda Demo" });
    expect(dialog).toHaveTextContent("NIT pendiente de configuración");
    expect(dialog).toHaveTextContent("Rol: cashier");
    expect(dialog).toHaveTextContent(`Identificador: ${OWNER.id.slice(0, 8)}`);
    expect(within(dialog).getByText("Próximamente")).toBeInTheDocument();
    expect(await screen.findByDisplayValue("dueno")).toBeInTheDocument();
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalled();
  });

  it("says so when the identity cannot be loaded", async () => {
    network.on("GET", "/v1/account/identity", { status: 500, body: {} });
    renderDialog();
    expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos cargar los datos de acceso.");
  });
});

describe("saving the login identity", () => {
  async function save(user: ReturnType<typeof userEvent.setup>, email = "nuevo@demo.local") {
    const field = await screen.findByDisplayValue("dueno@demo.local");
    await user.clear(field);
    await user.type(field, email);
    await user.type(screen.getByLabelText("Clave actual"), "demo1234");
    await user.click(screen.getByRole("button", { name: "Guardar datos de acceso" }));
  }

  it.each([
    {
      name: "a pending e-mail",
      answer: { status: 200, body: { identity: { email: "dueno@demo.local", username: "dueno", pendingEmail: "nuevo@demo.local" } } },
      text: "Solicitud enviada. Confirma el cambio desde los correos de verificación; tu correo actual sigue activo hasta completarlo.",
    },
    {
      name: "a warning",
      answer: { status: 200, body: { identity: { email: "nuevo@demo.local", username: "dueno" }, warning: "Revisa tu nuevo correo." } },
      text: "Revisa tu nuevo correo.",
    },
    {
      name: "a plain change",
      answer: { status: 200, body: { identity: { email: "nuevo@demo.local", username: "dueno" } } },
      text: "Datos de acceso actualizados correctamente.",
    },
    { name: "a refusal", answer: { status: 403, body: { error: { message: "La clave actual no es correcta." } } }, text: "La clave actual no es correcta." },
  ])("answers $name and clears the current password", async ({ answer, text }) => {
    network.on("PATCH", "/v1/account/identity", answer);
    const { user } = renderDialog();
    await save(user, "  Nuevo@Demo.Local ");
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(network.to("PATCH", "/v1/account/identity")[0]?.body).toEqual({ email: "nuevo@demo.local", username: "dueno", currentPassword: "demo1234" });
    expect(screen.getByLabelText("Clave actual")).toHaveValue("");
  });

  it("checks the fields before sending", async () => {
    const { user } = renderDialog();
    await save(user, "sin-arroba");
    expect(await screen.findByRole("alert")).toHaveTextContent("Escribe un correo válido.");
    expect(network.to("PATCH", "/v1/account/identity")).toHaveLength(0);
  });
});

describe("changing the password", () => {
  const hostedUser = { id: OWNER.id, email: OWNER.email, aud: "authenticated", app_metadata: {}, user_metadata: {}, created_at: "2026-01-01T00:00:00Z" };
  it.each([
    { status: 200, body: hostedUser, text: "Clave actualizada correctamente." },
    { status: 422, body: hostedUser, text: "No pudimos cambiar la clave. Intenta nuevamente." },
    { status: 400, body: { code: 400, error_code: "invalid_credentials", msg: "La clave actual no es correcta." }, text: "La clave actual no es correcta." },
  ])("sends the current password with the new one and answers $status", async ({ status, body, text }) => {
    network.on("PUT", "/auth/v1/user", { status, body });
    const { user } = renderDialog();
    await user.type(screen.getByLabelText("Tu clave actual"), "demo1234");
    await user.type(screen.getByLabelText("Nueva clave"), "clave-nueva-10");
    await user.type(screen.getByLabelText("Confirmar nueva clave"), "clave-nueva-10");
    await user.click(screen.getByRole("button", { name: "Actualizar clave" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(network.to("PUT", "/auth/v1/user")[0]?.body).toMatchObject({ password: "clave-nueva-10", current_password: "demo1234" });
  });

  it("asks for the current password before sending", async () => {
    const { user } = renderDialog();
    await user.type(screen.getByLabelText("Nueva clave"), "clave-nueva-10");
    await user.type(screen.getByLabelText("Confirmar nueva clave"), "clave-nueva-10");
    await user.click(screen.getByRole("button", { name: "Actualizar clave" }));
    expect(await screen.findByText("Escribe tu clave actual para confirmar este cambio.")).toBeInTheDocument();
    expect(network.to("PUT", "/auth/v1/user")).toHaveLength(0);
  });
});

describe("changing the logo", () => {
  const png = () => new File([new Uint8Array([137, 80, 78, 71])], "logo.png", { type: "image/png" });

  beforeEach(() => {
    network.on("POST", `/storage/v1/object/tenant-branding/${LOGO_PATH}`, { body: { Key: `tenant-branding/${LOGO_PATH}` } });
    network.on("POST", `/storage/v1/object/sign/tenant-branding/${LOGO_PATH}`, { body: { signedURL: `/object/sign/tenant-branding/${LOGO_PATH}?token=abc` } });
  });

  it("uploads, activates and shows the signed logo", async () => {
    network.on("PATCH", "/rest/v1/tenant_branding", { body: [{ logo_path: LOGO_PATH }] });
    const { user, onBrandingChange } = renderDialog();
    await user.upload(screen.getByLabelText("Seleccionar logo"), png());
    expect(await screen.findByText("Logo actualizado en el panel y los documentos.")).toBeInTheDocument();
    const update = network.to("PATCH", "/rest/v1/tenant_branding")[0];
    expect(update?.url.searchParams.get("tenant_id")).toBe(`eq.${TENANT}`);
    expect(update?.body).toEqual({ logo_path: LOGO_PATH, updated_by: OWNER.id });
    expect(onBrandingChange).toHaveBeenCalledWith(expect.objectContaining({ logoPath: LOGO_PATH, logoUrl: expect.stringContaining("token=abc") }));
  });

  it("says the file is up but not active when no row changed", async () => {
    network.on("PATCH", "/rest/v1/tenant_branding", { body: [] });
    const { user, onBrandingChange } = renderDialog();
    await user.upload(screen.getByLabelText("Seleccionar logo"), png());
    expect(await screen.findByRole("alert")).toHaveTextContent("El archivo subió, pero no pudimos activarlo.");
    expect(onBrandingChange).not.toHaveBeenCalled();
  });

  it("refuses a file of another type before uploading", async () => {
    renderDialog();
    await userEvent.setup({ applyAccept: false }).upload(screen.getByLabelText("Seleccionar logo"), new File(["x"], "logo.gif", { type: "image/gif" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Usa una imagen PNG, JPG o WebP.");
    expect(network.requests.some((r) => r.path.startsWith("/storage/"))).toBe(false);
  });

  it("tells a user without the permission", () => {
    renderDialog({ canManageBrand: false, role: "cashier" });
    expect(screen.getByText("No tienes permiso para cambiar este logo.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Cambiar logo" })).toBeDisabled();
  });
});
