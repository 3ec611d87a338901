import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { accessTokenFor, hostedUser } from "../../core/auth/gateTestKit";
import { installFakeNetwork, type FakeNetwork } from "../../core/testing/fakeNetwork";
import { COMPANY_RUT, PERSON_RUT } from "./rutSamples";
import TenantSetupPage from "./TenantSetupPage";
import { SETUP_COMPLETED_KEY, SETUP_DRAFT_KEY, SETUP_SCHEMA_KEY, SETUP_STEP_KEY } from "./setupDraft";

const readDocumentText = vi.hoisted(() => vi.fn());
vi.mock("../../core/documents", () => ({ readDocumentText }));

const OWNER = { id: "9a1b2c3d-4e5f-4a6b-8c7d-0e1f2a3b4c5d", email: "ana@panaderia.co", username: "ana", password: "secreto1" };

const next = () => userEvent.click(screen.getByRole("button", { name: "Guardar y continuar →" }));
const storedDraft = () => localStorage.getItem(SETUP_DRAFT_KEY) ?? "";

async function fillFirstUser(password = "secreto1") {
  await userEvent.type(screen.getByLabelText("Nombre *"), "Ana Restrepo");
  await userEvent.type(screen.getByLabelText("Nombre de usuario *"), "Ana");
  await userEvent.type(screen.getByLabelText("Correo *"), "ana@panaderia.co");
  await userEvent.type(screen.getByLabelText("Contraseña *"), password);
}

function storeDraft(draft: object, step = "1", schema = "3") {
  localStorage.setItem(SETUP_DRAFT_KEY, JSON.stringify(draft));
  localStorage.setItem(SETUP_STEP_KEY, step);
  localStorage.setItem(SETUP_SCHEMA_KEY, schema);
}

const BUSINESS = {
  businessName: "Panadería Doña Ana",
  legalName: "Panadería Doña Ana S.A.S.",
  nit: "901234567",
  verificationDigit: "7",
  department: "Antioquia",
  city: "Medellín",
  address: "CL 10 5 20",
  businessEmail: "hola@panaderia.co",
};

beforeEach(() => {
  readDocumentText.mockReset();
  window.history.replaceState(null, "", "/setup");
});

describe("step users", () => {
  it("marks both spellings of a repeated user name and keeps the step closed", async () => {
    render(<TenantSetupPage />);
    await fillFirstUser();
    await userEvent.clear(screen.getByLabelText("Nombre de usuario *"));
    await userEvent.type(screen.getByLabelText("Nombre de usuario *"), "Ana.Caja");
    expect(await screen.findByText("Bien. Este paso ya está listo.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "+ Añadir otro usuario" }));
    const second = screen.getByRole("group", { name: "Usuario 2" });
    expect(within(second).getByText("🧾 Operador POS")).toBeInTheDocument();
    await userEvent.type(within(second).getByLabelText("Nombre *"), "Luis Caja");
    await userEvent.type(within(second).getByLabelText("Nombre de usuario *"), "ana.caja");
    await userEvent.type(within(second).getByLabelText("Correo *"), "luis@panaderia.co");
    await userEvent.type(within(second).getByLabelText("Contraseña *"), "secreto2");
    expect(screen.getAllByText("Este nombre de usuario está repetido.")).toHaveLength(2);
    expect(screen.getByText("Completa los campos marcados para continuar.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Guardar y continuar →" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Eliminar usuario 2" }));
    expect(screen.queryByText("Este nombre de usuario está repetido.")).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Guardar y continuar →" })).toBeEnabled();
  });

  it("shows and hides a password by its owner's name and stops adding at 20 users", async () => {
    render(<TenantSetupPage />);
    await userEvent.click(screen.getByRole("button", { name: "Ver contraseña de usuario 1" }));
    expect(screen.getByLabelText("Contraseña *")).toHaveAttribute("type", "text");
    await userEvent.type(screen.getByLabelText("Nombre *"), "Ana");
    expect(screen.getByRole("button", { name: "Ocultar contraseña de Ana" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Eliminar usuario 1/ })).not.toBeInTheDocument();
    for (let i = 1; i < 20; i++) await userEvent.click(screen.getByRole("button", { name: "+ Añadir otro usuario" }));
    expect(screen.getByRole("group", { name: "Usuario 20" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "+ Añadir otro usuario" })).not.toBeInTheDocument();
  });
});

describe("the stored draft", () => {
  it("never holds a password, whatever is typed", async () => {
    render(<TenantSetupPage />);
    await fillFirstUser("clave-muy-secreta");
    await userEvent.click(screen.getByRole("button", { name: "+ Añadir otro usuario" }));
    await userEvent.type(within(screen.getByRole("group", { name: "Usuario 2" })).getByLabelText("Contraseña *"), "otra-clave-9");
    const stored = JSON.parse(storedDraft());
    expect(stored.users.map((u: { password: string }) => u.password)).toEqual(["", ""]);
    expect(storedDraft()).not.toContain("clave-muy-secreta");
    expect(storedDraft()).not.toContain("otra-clave-9");
    expect(stored.users[0].username).toBe("Ana");
    expect(localStorage.getItem(SETUP_SCHEMA_KEY)).toBe("3");
  });

  it("restores the step and data on reopening, asking for the passwords again", async () => {
    storeDraft({ ...BUSINESS, users: [{ id: "u1", displayName: "Ana", username: "ana", email: "ana@x.co", password: "filtrada", role: "direction" }] }, "2");
    render(<TenantSetupPage />);
    expect(screen.getByRole("heading", { name: "Así trabajas cada día" })).toBeInTheDocument();
    expect(screen.getByText("Paso 3 de 9")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Paso 1 Usuarios/ }));
    expect(screen.getByLabelText("Nombre *")).toHaveValue("Ana");
    expect(screen.getByLabelText("Contraseña *")).toHaveValue("");
    expect(screen.getByText("Completa los campos marcados para continuar.")).toBeInTheDocument();
  });

  it.each([
    ["another schema starts at the first step", { ...BUSINESS, users: [] }, "4", "2", "Crea los accesos de tu tenant"],
    ["a step that is not a number starts at the first step", { ...BUSINESS }, "x", "3", "Crea los accesos de tu tenant"],
    ["a step past the end stops at the last one", { ...BUSINESS }, "12", "3", "Crear mi POS y vender →"],
  ])("%s", (_what, draft, step, schema, shown) => {
    storeDraft(draft, step, schema);
    render(<TenantSetupPage />);
    expect(screen.getAllByText(shown).length).toBeGreaterThan(0);
  });

  it("takes a stored choice only from its list", () => {
    storeDraft({ ...BUSINESS, cashRule: "weekly", printFormat: "letter", creditTermDays: "20", creditEnabled: true }, "7");
    render(<TenantSetupPage />);
    expect(screen.getByText("Caja por turno")).toBeInTheDocument();
    expect(screen.getByText("Carta")).toBeInTheDocument();
    expect(screen.getByText("Crédito a 30 días activado")).toBeInTheDocument();
  });

  it("reads older drafts: a login instead of user name and e-mail, or only a contact", () => {
    storeDraft({ users: [{ displayName: "Ana", login: "ana.caja@x.co" }, { displayName: "Luis", login: "luis" }], paymentMethods: ["Tarjeta", "Bitcoin"] }, "0");
    const { unmount } = render(<TenantSetupPage />);
    expect(screen.getAllByLabelText("Nombre de usuario *").map((i) => (i as HTMLInputElement).value)).toEqual(["ana.caja", "luis"]);
    expect(screen.getAllByLabelText("Correo *").map((i) => (i as HTMLInputElement).value)).toEqual(["ana.caja@x.co", ""]);
    unmount();
    storeDraft({ contactName: "Marta", contactEmail: "marta@x.co" }, "0");
    render(<TenantSetupPage />);
    expect(screen.getByLabelText("Nombre *")).toHaveValue("Marta");
    expect(screen.getByLabelText("Nombre de usuario *")).toHaveValue("marta");
  });
});

describe("step business", () => {
  async function openBusiness() {
    storeDraft({ users: [{ displayName: "Ana", username: "ana", email: "ana@x.co", role: "direction" }] }, "1");
    render(<TenantSetupPage />);
    await screen.findByRole("heading", { name: "Cuéntanos de tu negocio" });
  }
  const pick = (file: File) => userEvent.upload(screen.getByLabelText("Seleccionar archivo RUT"), file, { applyAccept: false });

  it("fills the identity from a RUT PDF read in the page", async () => {
    readDocumentText.mockResolvedValue({ text: COMPANY_RUT, method: "pdf_text" });
    await openBusiness();
    await pick(new File(["%PDF"], "RUT 2026.pdf", { type: "application/pdf" }));
    expect(await screen.findByText(/✓ ¡Listo! Revisa los datos antes de continuar\./)).toHaveTextContent("RUT 2026.pdf");
    expect(screen.getByLabelText("Nombre de tu negocio *")).toHaveValue("Panadería Doña Ana");
    expect(screen.getByLabelText("Nombre o razón social del RUT *")).toHaveValue("PANADERÍA DOÑA ANA S.A.S.");
    expect(screen.getByLabelText("NIT o cédula del negocio *")).toHaveValue("901234567");
    expect(screen.getByLabelText("Dígito de verificación")).toHaveValue("7");
    expect(screen.getByLabelText("Correo del negocio *")).toHaveValue("contacto@panaderia.co");
    expect(screen.getByRole("button", { name: "Cambiar archivo" })).toBeInTheDocument();
    expect(screen.getByText("Bien. Este paso ya está listo.")).toBeInTheDocument();
  });

  it("shows the OCR's progress on a photo, and a RUT without an e-mail leaves the step open", async () => {
    let report: (fraction: number) => void = () => {};
    let finish: () => void = () => {};
    readDocumentText.mockImplementation((_file, options: { onProgress: (p: object) => void }) => {
      report = (fraction) => options.onProgress({ stage: "ocr", fraction });
      return new Promise((resolve) => (finish = () => resolve({ text: PERSON_RUT, method: "ocr" })));
    });
    await openBusiness();
    await pick(new File(["png"], "rut.png", { type: "image/png" }));
    expect(await screen.findByText("Leyendo la imagen…")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Leyendo…" })).toBeDisabled();
    report(0.42);
    expect(await screen.findByText("Leyendo el RUT… 42%")).toBeInTheDocument();
    finish();
    expect(await screen.findByText(/¡Listo!/)).toBeInTheDocument();
    expect(screen.getByLabelText("Nombre o razón social del RUT *")).toHaveValue("ANA MARÍA RESTREPO GÓMEZ");
    expect(screen.getByLabelText("Nombre de tu negocio *")).toHaveValue("ANA MARÍA RESTREPO GÓMEZ");
    expect(screen.getByLabelText("Correo del negocio *")).toHaveValue("");
    expect(screen.getByText("Completa los campos marcados para continuar.")).toBeInTheDocument();
  });

  it.each([
    ["a file of another type", new File(["x"], "rut.docx", { type: "application/msword" }), undefined, "Sube el RUT en PDF, JPG, PNG o WEBP."],
    ["a file over 8 MB", new File([new Uint8Array(8 * 1024 * 1024 + 1)], "rut.pdf", { type: "application/pdf" }), undefined, "El RUT debe pesar menos de 8 MB."],
    ["a document without a NIT", new File(["%PDF"], "rut.pdf", { type: "application/pdf" }), "Factura de venta", "No pudimos leer con seguridad la identidad del RUT. Prueba con un PDF original o completa los campos manualmente."],
  ])("refuses %s and leaves the fields as they were", async (_what, file, text, message) => {
    if (text) readDocumentText.mockResolvedValue({ text, method: "pdf_text" });
    await openBusiness();
    await userEvent.type(screen.getByLabelText("Ciudad *"), "Cali");
    await pick(file);
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(screen.getByLabelText("Ciudad *")).toHaveValue("Cali");
  });
});

describe("steps operation to documents", () => {
  it("keeps only the digits of the cash base and previews the documents", async () => {
    storeDraft({ users: [{ displayName: "Ana", username: "ana", email: "ana@x.co", role: "direction" }], ...BUSINESS }, "4");
    render(<TenantSetupPage />);
    const base = screen.getByLabelText("Base inicial aproximada");
    await userEvent.clear(base);
    await userEvent.type(base, "1.000");
    expect(base).toHaveValue("1000");
    await next();
    const preview = screen.getByRole("complementary", { name: "Vista previa" });
    expect(within(preview).getByText("Panadería Doña Ana")).toBeInTheDocument();
    expect(within(preview).getByText("NIT 901234567")).toBeInTheDocument();
    expect(within(preview).getByText("¡Gracias por tu compra! Vuelve pronto.")).toBeInTheDocument();
    await userEvent.clear(screen.getByLabelText("Mensaje para tus clientes"));
    expect(screen.getByRole("button", { name: "Guardar y continuar →" })).toBeDisabled();
  });

  it("needs at least one payment method and offers the credit terms only with credit on", async () => {
    storeDraft({ users: [], ...BUSINESS }, "3");
    render(<TenantSetupPage />);
    for (const m of ["Efectivo", "Tarjeta", "Transferencia"]) await userEvent.click(screen.getByRole("button", { name: new RegExp(m) }));
    expect(screen.getByRole("button", { name: "Guardar y continuar →" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: /Nequi \/ Daviplata/ }));
    expect(screen.queryByLabelText("Plazo inicial")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("switch"));
    await userEvent.selectOptions(screen.getByLabelText("Plazo inicial"), "45 días");
    expect(JSON.parse(storedDraft())).toMatchObject({ paymentMethods: ["Nequi / Daviplata"], creditEnabled: true, creditTermDays: "45" });
  });
});

describe("step review", () => {
  it("sums up each step and opens it to edit", async () => {
    storeDraft(
      { users: [{ displayName: "Ana", username: "ana", email: "ana@x.co", role: "direction" }], ...BUSINESS, phone: "", sellerName: "Luis", initialCashBalance: "150000", creditEnabled: true, creditTermDays: "15", cashRule: "daily", electronicInvoice: "activate" },
      "7",
    );
    render(<TenantSetupPage />);
    for (const text of [
      "1 usuario · Dirección activa Torvane BETA",
      "Medellín · Sin teléfono",
      "Bodega Principal · Luis",
      "Efectivo · Tarjeta · Transferencia",
      "Crédito a 15 días activado",
      "Caja diaria",
      "Base inicial $ 150.000",
      "Activar con Quarvel",
      "Tu punto de venta ya tiene forma.",
    ])
      expect(screen.getByText(text)).toBeInTheDocument();
    await userEvent.click(screen.getAllByRole("button", { name: "Editar" })[4]!);
    expect(screen.getByRole("heading", { name: "Dejemos lista la caja" })).toBeInTheDocument();
  });
});

describe("creation", () => {
  let network: FakeNetwork;
  beforeEach(() => {
    network = installFakeNetwork();
    network.on("GET", "/auth/v1/user", { body: hostedUser(OWNER) });
  });

  async function openCreationWithPassword() {
    storeDraft({ users: [{ displayName: " Ana Restrepo ", username: " Ana ", email: "ANA@panaderia.co", role: "direction" }], ...BUSINESS, initialCashBalance: "" }, "0");
    render(<TenantSetupPage />);
    await userEvent.type(screen.getByLabelText("Contraseña *"), "secreto1");
    await userEvent.click(screen.getByRole("button", { name: /Paso 9 Crear/ }));
  }
  const create = () => userEvent.click(screen.getByRole("button", { name: "Crear mi POS y vender →" }));

  it("posts the trimmed request, installs the returned session and shows the way in", async () => {
    network.on("POST", "/v1/setup/tenants", {
      status: 201,
      body: { configurationSaved: true, tenantId: "t-1", tenantName: "Panadería Doña Ana", tenantSlug: "panaderia-dona-ana-t1", userCount: 1, session: { accessToken: accessTokenFor(OWNER), refreshToken: "refresh-1" } },
    });
    await openCreationWithPassword();
    await create();
    expect(await screen.findByRole("heading", { name: "Tu POS está listo" })).toBeInTheDocument();
    expect(screen.getByText("Panadería Doña Ana, llegó el momento de vender.")).toBeInTheDocument();
    expect(screen.getByText("Creamos 1 usuario y activamos Dirección con Torvane BETA.")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Entrar a mi Quarvel POS" })).toHaveAttribute("href", "/");

    const [sent] = network.to("POST", "/v1/setup/tenants");
    expect(sent!.headers.authorization).toBeUndefined();
    expect(sent!.body).toMatchObject({
      users: [{ displayName: "Ana Restrepo", username: "ana", email: "ana@panaderia.co", password: "secreto1", role: "direction" }],
      initialCashBalanceCop: 0,
      creditTermDays: 30,
      nit: "901234567",
    });
    expect(localStorage.getItem(SETUP_COMPLETED_KEY)).toBe("true");
    expect(localStorage.getItem(SETUP_DRAFT_KEY)).toBeNull();
    expect(localStorage.getItem(SETUP_STEP_KEY)).toBeNull();
    expect(sessionStorage.getItem("quarvel-pos:v1:desktop-launch-unlocked")).toBe("true");
    expect(sessionStorage.getItem(`quarvel-pos:v1:tenant:${OWNER.id}`)).toBe("t-1");
  });

  it.each([
    ["the service's limit", () => ({ status: 429, body: { error: { message: "Demasiados intentos de crear un negocio. Espera unos minutos e intenta de nuevo." } } }), "Demasiados intentos de crear un negocio. Espera unos minutos e intenta de nuevo."],
    ["an error without a message", () => ({ status: 500, body: {} }), "No pudimos crear el tenant. Intenta nuevamente."],
    ["an answer that is not an object", () => ({ status: 201, body: [1] }), "El tenant fue creado sin una confirmación válida."],
    ["an answer without its session", () => ({ status: 201, body: { configurationSaved: true, tenantId: "t", tenantName: "n", tenantSlug: "s", userCount: 1 } }), "La confirmación del tenant no tiene el formato esperado."],
  ])("shows %s under the button and keeps the draft", async (_what, reply, message) => {
    network.on("POST", "/v1/setup/tenants", reply);
    await openCreationWithPassword();
    await create();
    expect(await screen.findByRole("alert")).toHaveTextContent(message);
    expect(storedDraft()).toContain("Panadería Doña Ana");
    expect(localStorage.getItem(SETUP_COMPLETED_KEY)).toBeNull();
  });

  it("tells a lost connection apart", async () => {
    await openCreationWithPassword();
    network.offline = true;
    await create();
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "No pudimos conectar con la creación segura del tenant. Revisa tu conexión e intenta nuevamente.",
    );
  });

  it("asks for the missing data before posting", async () => {
    storeDraft({ users: [{ displayName: "Ana", username: "ana", email: "ana@x.co", role: "direction" }], ...BUSINESS }, "8");
    render(<TenantSetupPage />);
    await create();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Completa los usuarios, sus correos, el NIT o cédula y los datos del negocio antes de crear el tenant.",
    );
    await waitFor(() => expect(network.to("POST", "/v1/setup/tenants")).toHaveLength(0));
  });
});
