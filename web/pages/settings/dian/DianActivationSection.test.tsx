import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { DocumentReadError } from "../../../core/documents";
import { OWNER, signIn } from "../../../core/testing/hostedSession";
import { installFakeNetwork, type FakeNetwork } from "../../../core/testing/fakeNetwork";
import { DianActivationSection } from "./DianActivationSection";

// The readers themselves run on real documents in resolutionFields.test.ts;
// here they answer the text a test gives them.
const { readDocumentText } = vi.hoisted(() => ({ readDocumentText: vi.fn() }));
vi.mock("../../../core/documents", async (original) => ({ ...(await original<object>()), readDocumentText }));

const TENANT = "11111111-1111-4111-8111-111111111111";
let network: FakeNetwork;

const COPIED = {
  portalAccessConfirmed: true,
  softwareModeAssociated: true,
  softwareId: "sw-1",
  testSetId: "set-1",
  testPrefix: "SETP",
  testAuthorizationNumber: "18760000001",
  testRangeFrom: "1",
  testRangeTo: "5000000",
  testValidFrom: "2019-01-19",
  testValidUntil: "2030-01-19",
};

function answerWith(configuration: Record<string, unknown>) {
  network.on("GET", "/v1/settings/dian-activation", { body: { configuration: { tenantId: TENANT, ...configuration } } });
}

// Saves answer the form they were sent, merged over what the test stored.
function savesEcho(extra: Record<string, unknown> = {}) {
  network.on("PUT", "/v1/settings/dian-activation", (request) => ({
    body: { configuration: { tenantId: TENANT, ...(request.body as Record<string, unknown>), ...extra } },
  }));
}

// Files are offered as a person could pick them, whatever the picker suggests.
function renderSection(canManage = true) {
  render(<DianActivationSection tenantId={TENANT} isActive canManage={canManage} />);
  return userEvent.setup({ applyAccept: false });
}

function lastSave(): Record<string, unknown> {
  const saves = network.to("PUT", "/v1/settings/dian-activation");
  return (saves.at(-1)?.body ?? {}) as Record<string, unknown>;
}

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/v1/settings/dian-activation/test-set", { body: { run: { status: "not_started", acceptedDocuments: 0, totalDocuments: 50, rejectedDocuments: 0 } } });
  answerWith({});
  await signIn(network, OWNER);
});

describe("loading and the stepper", () => {
  it("opens the first step the saved data still lacks", async () => {
    answerWith({ portalAccessConfirmed: true, softwareId: "sw-1", status: "in_progress" });
    renderSection();
    expect(await screen.findByText("Paso 2 de 5")).toBeInTheDocument();
    expect(screen.getByText("En preparación", { exact: false })).toBeInTheDocument();
    const stepper = screen.getByRole("navigation", { name: "Pasos para activar DIAN" });
    expect(within(stepper).getAllByRole("button").map((b) => b.textContent)).toEqual([
      "1. Requisitos",
      "2. Portal DIAN",
      "3. Datos seguros",
      "4. Verificar",
      "5. Numeración",
    ]);
  });

  it("falls back to the defaults and step 1 when the read fails", async () => {
    network.on("GET", "/v1/settings/dian-activation", { status: 503, body: { error: { message: "El servicio se está reiniciando." } } });
    renderSection();
    expect(await screen.findByRole("alert")).toHaveTextContent("El servicio se está reiniciando.");
    expect(screen.getByText("Paso 1 de 5")).toBeInTheDocument();
  });

  it("is read-only without permission to manage", async () => {
    const user = renderSection(false);
    expect(await screen.findByRole("checkbox", { name: "Confirmo que puedo entrar a DIAN con la empresa correcta." })).toBeDisabled();
    expect(screen.getByText("Solo un administrador puede activar DIAN. Puedes consultar el avance.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Guardar y ver instrucciones DIAN" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "5. Numeración" }));
    expect(screen.getByText("Tu administrador puede configurar la numeración DIAN.")).toBeInTheDocument();
  });
});

describe("the progress view of a member who is not the owner", () => {
  // What the service answers such a member: the progress without secrets, flags or the test-set id.
  const PROGRESS = {
    readOnly: true,
    status: "in_progress",
    nextStep: "configure_connector_service",
    issuerProfileReady: true,
    portalAccessConfirmed: true,
    softwareModeAssociated: true,
    softwareId: "sw-1",
    testPrefix: "SETP",
  };

  it.each([
    ["without permission to manage", false],
    ["even with permission to manage", true],
  ])("opens the service's pending step read-only, %s", async (_case, canManage) => {
    answerWith(PROGRESS);
    const user = renderSection(canManage);
    expect(await screen.findByText("Paso 4 de 5")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "La información del tenant está completa" })).toBeInTheDocument();
    expect(screen.getByText("Solo un administrador puede activar DIAN. Puedes consultar el avance.")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "2. Portal DIAN" }));
    expect(screen.getByRole("textbox", { name: /^Software ID/ })).toHaveValue("sw-1");
    expect(screen.getByRole("textbox", { name: /^Software ID/ })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Guardar datos copiados de DIAN" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "3. Datos seguros" }));
    expect(screen.getByLabelText(/PIN del software/)).toBeDisabled();
    expect(screen.getByLabelText(/PIN del software/)).not.toHaveAttribute("placeholder");
    await user.click(screen.getByRole("button", { name: "5. Numeración" }));
    expect(screen.getByText("Tu administrador puede configurar la numeración DIAN.")).toBeInTheDocument();
    expect(network.to("GET", "/v1/settings/dian-numbering")).toHaveLength(0);
    expect(network.to("GET", "/rest/v1/dian_numbering_resolution_documents")).toHaveLength(0);
    expect(network.to("PUT", "/v1/settings/dian-activation")).toHaveLength(0);
  });
});

describe("step 1", () => {
  it("asks for the confirmation, then saves and opens step 2", async () => {
    savesEcho();
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "Guardar y ver instrucciones DIAN" }));
    expect(screen.getByRole("alert")).toHaveTextContent("Marca la confirmación para indicar que puedes entrar al portal DIAN con la empresa correcta.");
    expect(network.to("PUT", "/v1/settings/dian-activation")).toHaveLength(0);
    await user.click(screen.getByRole("checkbox", { name: "Confirmo que puedo entrar a DIAN con la empresa correcta." }));
    await user.click(screen.getByRole("button", { name: "Guardar y ver instrucciones DIAN" }));
    expect(await screen.findByText("Paso 2 de 5")).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent("Paso guardado. Puedes continuar.");
    expect(lastSave().portalAccessConfirmed).toBe(true);
  });
});

describe("step 2", () => {
  it("says where to go when the shell cannot open the portal, and offers the address of a failed link", async () => {
    answerWith({ portalAccessConfirmed: true });
    Object.assign(window, { __QUARVEL_DESKTOP__: { invoke: () => Promise.reject("opener failed") } });
    try {
      const user = renderSection();
      await user.click(await screen.findByRole("button", { name: "Abrir portal DIAN en el navegador" }));
      expect(await screen.findByRole("alert")).toHaveTextContent(
        "No pudimos abrir el navegador. Abre Chrome, Edge o Safari y entra a catalogo-vpfe-hab.dian.gov.co",
      );
      network.on("GET", "/v1/settings/dian-numbering", { body: { resolutions: [] } });
      await user.click(screen.getByRole("button", { name: "5. Numeración" }));
      await user.click(await screen.findByRole("link", { name: "DIAN · Facturando electrónicamente" }));
      expect(
        await screen.findByText(/No pudimos abrir el navegador\. Copia este enlace en Chrome, Edge o Safari: https:\/\/catalogo-vpfe\.dian\.gov\.co\/User\/Login/),
      ).toBeInTheDocument();
    } finally {
      Reflect.deleteProperty(window, "__QUARVEL_DESKTOP__");
    }
  });

  it.each([
    [{ ...COPIED, softwareModeAssociated: false, softwareId: "", testValidUntil: "" }, "Falta completar: confirmación de software asociado, Software ID, vigencia hasta."],
    [{ ...COPIED, testRangeFrom: "1.000" }, "Los rangos DIAN deben contener solo números."],
    [{ ...COPIED, testRangeFrom: "90071992547409930", testRangeTo: "90071992547409920" }, "El rango inicial no puede superar el rango final."],
    [{ ...COPIED, testRequiredInvoices: 0 }, "Revisa las tres cantidades requeridas del TestSet."],
  ])("refuses what DIAN would not accept (%#)", async (saved, message) => {
    answerWith(saved);
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "2. Portal DIAN" }));
    await user.click(screen.getByRole("button", { name: "Guardar datos copiados de DIAN" }));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
    expect(network.to("PUT", "/v1/settings/dian-activation")).toHaveLength(0);
  });

  it("saves ranges written with leading zeros, upper-cases the prefix and opens step 3", async () => {
    answerWith({ ...COPIED, testPrefix: "", testRangeFrom: "" });
    savesEcho();
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "2. Portal DIAN" }));
    await user.type(screen.getByRole("textbox", { name: /Prefijo de pruebas/ }), "setp");
    await user.type(screen.getByRole("textbox", { name: /Rango desde/ }), "0001");
    await user.click(screen.getByRole("button", { name: "Guardar datos copiados de DIAN" }));
    expect(await screen.findByText("Paso 3 de 5")).toBeInTheDocument();
    expect(lastSave()).toMatchObject({ testPrefix: "SETP", testRangeFrom: "0001", testRangeTo: "5000000" });
  });
});

describe("step 3", () => {
  it("lists what is missing before saving", async () => {
    answerWith({ ...COPIED, hasSoftwarePin: true });
    const user = renderSection();
    expect(await screen.findByText("Paso 3 de 5")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Guardar datos protegidos" }));
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Falta completar: llave técnica, certificado digital, contraseña del certificado, código DIAN/DANE del municipio.",
    );
  });

  it("sends protected inputs only when typed and clears them after the save", async () => {
    answerWith({ ...COPIED, hasSoftwarePin: true });
    savesEcho({ hasSoftwarePin: true, hasTechnicalKey: true });
    const user = renderSection();
    const pin = await screen.findByLabelText(/PIN del software/);
    expect(pin).toHaveAttribute("placeholder", "Guardado · escribe solo para reemplazar");
    await user.type(screen.getByLabelText(/^Llave técnica/), "llave-123");
    await user.click(screen.getByRole("button", { name: "Guardar avance protegido" }));
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Paso guardado. Puedes continuar."));
    expect(lastSave().technicalKey).toBe("llave-123");
    expect(lastSave()).not.toHaveProperty("softwarePin");
    expect(screen.getByLabelText(/^Llave técnica/)).toHaveValue("");
  });

  it("asks the shell for the certificate sign-in and leaves the certificate authority's requirements an ordinary link", async () => {
    answerWith(COPIED);
    const invoked: unknown[] = [];
    Object.assign(window, { __QUARVEL_DESKTOP__: { invoke: (command: string, args: unknown) => (invoked.push([command, args]), Promise.resolve(null)) } });
    try {
      const user = renderSection();
      const requirements = await screen.findByRole("link", { name: "Consultar requisitos en Andes SCD" });
      expect(requirements).toHaveAttribute("href", "https://www.andesscd.com.co/");
      expect(requirements).toHaveAttribute("target", "_blank");
      requirements.addEventListener("click", (event) => event.preventDefault());
      await user.click(requirements);
      expect(invoked).toEqual([]);
      await user.click(screen.getByRole("link", { name: "Solicitar certificado en Andes SCD" }));
      expect(invoked).toEqual([["desktop_open_official_link", { linkKey: "andes-certificate" }]]);
    } finally {
      Reflect.deleteProperty(window, "__QUARVEL_DESKTOP__");
    }
  });

  it.each([
    ["firma.pem", 1200, "Este campo es para el certificado de firma (.p12 o .pfx)."],
    ["firma.p12", 281_000, "El certificado supera el tamaño permitido de 280 KB."],
  ])("refuses the certificate %s", async (name, size, message) => {
    answerWith(COPIED);
    const user = renderSection();
    const input = await screen.findByLabelText("Certificado de firma (no es la resolución)");
    await user.upload(input, new File([new Uint8Array(size)], name));
    expect(screen.getByRole("alert")).toHaveTextContent(message);
  });

  it("accepts a certificate named in capitals and sends its bytes in base64", async () => {
    answerWith({ ...COPIED, hasSoftwarePin: true, hasTechnicalKey: true, hasCertificatePassword: true, issuerProfileReady: true });
    savesEcho();
    const user = renderSection();
    const input = await screen.findByLabelText("Certificado de firma (no es la resolución)");
    await user.upload(input, new File([new Uint8Array([1, 2, 3])], "FIRMA.P12"));
    expect(await screen.findByText("FIRMA.P12")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Guardar datos protegidos" }));
    await waitFor(() => expect(network.to("PUT", "/v1/settings/dian-activation")).toHaveLength(1));
    expect(lastSave()).toMatchObject({ certificateBase64: "AQID", certificateFileName: "FIRMA.P12" });
  });
});

describe("step 4", () => {
  const COMPLETE = { ...COPIED, hasSoftwarePin: true, hasTechnicalKey: true, hasCertificate: true, hasCertificatePassword: true, issuerProfileReady: true };

  it("says the data is complete while the service's connection is missing, with no test buttons", async () => {
    answerWith({ ...COMPLETE, nextStep: "configure_connector_service" });
    renderSection();
    expect(await screen.findByRole("heading", { name: "La información del tenant está completa" })).toBeInTheDocument();
    expect(screen.getByText("Progreso: 0 de 50 aceptados.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Iniciar TestSet automático" })).not.toBeInTheDocument();
  });

  it("allows the test set only after a passed validation", async () => {
    answerWith({ ...COMPLETE, readyForAutomaticTestSet: true, connectorServiceConfigured: true });
    network.on("POST", "/v1/settings/dian-activation/preflight", {
      body: { tenantId: TENANT, ready: true, notice: "Todo en orden.", certificate: { validUntil: "2027-06-30T17:00:00Z" } },
    });
    const user = renderSection();
    const start = await screen.findByRole("button", { name: "Iniciar TestSet automático" });
    expect(start).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Validar certificado y configuración" }));
    expect(await screen.findByRole("status")).toHaveTextContent("Todo en orden. Certificado vigente hasta 30/6/2027.");
    expect(start).toBeEnabled();
  });

  it("refuses a validation answered for another tenant", async () => {
    answerWith({ ...COMPLETE, readyForAutomaticTestSet: true });
    network.on("POST", "/v1/settings/dian-activation/preflight", { body: { tenantId: "otro", ready: true, notice: "", certificate: {} } });
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "Validar certificado y configuración" }));
    expect(screen.getByRole("alert")).toHaveTextContent("No pudimos confirmar la configuración de esta empresa. Vuelve a validarla.");
  });
});

describe("step 5", () => {
  const SELECTED = {
    id: "r1", authorizationNumber: "18764000001234", prefix: "FE", rangeFrom: 1, rangeTo: 5000, nextNumber: 251,
    validFrom: "2025-01-15", validUntil: "2027-01-15", isSelected: true, hasTechnicalKey: true,
  };

  async function openNumbering(numbering: Record<string, unknown>) {
    network.on("GET", "/v1/settings/dian-numbering", { body: numbering });
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "5. Numeración" }));
    return user;
  }

  it("loads the selected resolution and saves over the counter it read", async () => {
    network.on("PUT", "/v1/settings/dian-numbering", (request) => ({
      body: { emissionEnabled: false, habilitationAccepted: false, currentCounter: 300, currentPrefix: "FE",
              resolutions: [{ ...SELECTED, nextNumber: (request.body as { nextNumber: number }).nextNumber }] },
    }));
    const user = await openNumbering({ emissionEnabled: false, habilitationAccepted: false, currentCounter: 251, currentPrefix: "FE", resolutions: [SELECTED] });
    expect(await screen.findByText("FE · Resolución 18764000001234 · 1–5000 · hasta 2027-01-15 · Seleccionada")).toBeInTheDocument();
    const next = screen.getByRole("spinbutton", { name: "Primera factura en Quarvel" });
    expect(next).toHaveValue(251);
    expect(screen.getByLabelText("Llave técnica de esta resolución")).toHaveAttribute("placeholder", "Guardada; deja vacío para conservar");
    await user.clear(next);
    await user.type(next, "300");
    await user.click(screen.getByRole("checkbox", { name: /Confirmé el siguiente consecutivo/ }));
    await user.click(screen.getByRole("button", { name: "Guardar y seleccionar numeración" }));
    expect(await screen.findByRole("status")).toHaveTextContent(
      "Numeración guardada. La próxima factura usará FE 300. La emisión requiere habilitación y verificación final.",
    );
    expect(network.to("PUT", "/v1/settings/dian-numbering")[0]?.body).toMatchObject({
      id: "r1", nextNumber: 300, expectedCounter: 251, expectedPrefix: "FE", exclusiveUseConfirmed: true,
    });
    expect(network.to("PUT", "/v1/settings/dian-numbering")[0]?.body).not.toHaveProperty("technicalKey");
  });

  it("shows the service's refusal of a stale counter", async () => {
    network.on("PUT", "/v1/settings/dian-numbering", {
      status: 409, body: { error: { message: "La numeración cambió mientras la editabas. Vuelve a abrir este paso para ver la actual." } },
    });
    const user = await openNumbering({ emissionEnabled: false, habilitationAccepted: false, currentCounter: 251, currentPrefix: "FE", resolutions: [SELECTED] });
    await user.click(await screen.findByRole("checkbox", { name: /Confirmé el siguiente consecutivo/ }));
    await user.click(screen.getByRole("button", { name: "Guardar y seleccionar numeración" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("La numeración cambió mientras la editabas.");
  });
});

describe("step 3 · the resolution documents and what they fill in step 5", () => {
  const ROW = {
    id: "d1", file_name: "Resolución FE.PDF", file_size_bytes: 9, storage_path: `${TENANT}/d1.pdf`, upload_status: "uploading",
    resolution_status: "pending_review", created_at: "2026-03-02T15:00:00Z", reused: false,
  };
  const PDF = new File(["%PDF-1.7\n"], "Resolución FE.PDF");

  async function openDocuments(rows: unknown[] = []) {
    answerWith(COPIED);
    network.on("GET", "/rest/v1/dian_numbering_resolution_documents", { body: rows });
    const user = renderSection();
    return { user, input: await screen.findByLabelText("Cargar resolución DIAN") };
  }

  const FORM_TEXT = "Número de autorización: 18764000001234 Prefijo: FE Rango autorizado desde No. 1 hasta No. 5.000 Fecha desde: 2025-01-15 Fecha hasta: 15/01/2027";

  function acceptUpload() {
    network.on("POST", "/rest/v1/rpc/register_dian_resolution_document", { body: ROW });
    network.on("POST", `/storage/v1/object/dian-numbering-resolutions/${TENANT}/d1.pdf`, { body: { Key: "k" } });
    network.on("POST", "/rest/v1/rpc/finish_dian_resolution_document", { body: {} });
    network.on("POST", "/rest/v1/rpc/record_dian_resolution_fields", { body: { resolution_status: "active" } });
  }

  it("uploads a PDF named in capitals, reads it as a PDF in the page, records its fields and lists it first", async () => {
    acceptUpload();
    readDocumentText.mockResolvedValue({ text: FORM_TEXT, method: "pdf_text" });
    const { user, input } = await openDocuments();
    expect(await screen.findByText("Aún no hay resoluciones guardadas para este tenant.")).toBeInTheDocument();
    await user.upload(input, PDF);
    expect(await screen.findByText("Resolución guardada. Quarvel leyó los datos para autocompletar la numeración.")).toBeInTheDocument();
    const list = screen.getByRole("list", { name: "Resoluciones guardadas" });
    expect(list).toHaveTextContent("FE · Resolución 18764000001234 · 1–5000");
    expect(list).toHaveTextContent("Activa");
    expect(list).toHaveTextContent("1 KB");
    const read = readDocumentText.mock.calls[0]?.[0] as File;
    expect([read.name, read.type, await read.text()]).toEqual(["Resolución FE.PDF", "application/pdf", "%PDF-1.7\n"]);
    const registered = network.to("POST", "/rest/v1/rpc/register_dian_resolution_document")[0]?.body as Record<string, unknown>;
    expect(registered).toMatchObject({ p_tenant_id: TENANT, p_file_name: "Resolución FE.PDF", p_file_size_bytes: 9 });
    expect(registered.p_content_sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(network.to("POST", "/rest/v1/rpc/finish_dian_resolution_document")[0]?.body).toMatchObject({ p_uploaded: true });
    expect(network.to("POST", "/rest/v1/rpc/record_dian_resolution_fields")[0]?.body).toEqual({
      p_tenant_id: TENANT, p_document_id: "d1", p_authorization_number: "18764000001234", p_prefix: "FE",
      p_range_from: 1, p_range_to: 5000, p_valid_from: "2025-01-15", p_valid_until: "2027-01-15",
    });
  });

  it("keeps an upload whose reading failed, without fields, ready to be read later", async () => {
    acceptUpload();
    readDocumentText.mockRejectedValue(new DocumentReadError("unreadable"));
    const { user, input } = await openDocuments();
    await user.upload(input, PDF);
    expect(await screen.findByText("Resolución guardada. Usa “Leer datos” para preparar la numeración.")).toBeInTheDocument();
    expect(within(screen.getByRole("list", { name: "Resoluciones guardadas" })).getByRole("button", { name: "Leer datos para numeración" })).toBeEnabled();
    expect(network.to("POST", "/rest/v1/rpc/record_dian_resolution_fields")).toHaveLength(0);
  });

  it("stops a reading still running when the section is left", async () => {
    acceptUpload();
    let signal: AbortSignal | undefined;
    readDocumentText.mockImplementation((_file: File, options: { signal?: AbortSignal }) => {
      signal = options.signal;
      return new Promise(() => undefined);
    });
    const { user, input } = await openDocuments();
    await user.upload(input, PDF);
    await waitFor(() => expect(signal).toBeDefined());
    expect(signal?.aborted).toBe(false);
    cleanup();
    expect(signal?.aborted).toBe(true);
  });

  it.each([
    ["a complete text", FORM_TEXT, "Datos leídos. Ve a Numeración para revisarlos y definir la primera factura."],
    ["a text with only some fields", "Prefijo: FE", "Leímos una parte. Completa lo faltante manualmente en Numeración."],
    ["a text without fields", "Certificado de existencia", "No pudimos leer los campos de la resolución. Puedes escribirlos manualmente en Numeración."],
  ])("reads a stored document again from its file: %s", async (_what, text, message) => {
    network.on("GET", `/storage/v1/object/dian-numbering-resolutions/${TENANT}/d1.pdf`, { rawBody: "%PDF-1.7\n" });
    network.on("POST", "/rest/v1/rpc/record_dian_resolution_fields", { body: { resolution_status: "pending_review" } });
    readDocumentText.mockResolvedValue({ text, method: "pdf_text" });
    const { user } = await openDocuments([{ ...ROW, upload_status: "uploaded" }]);
    await user.click(await screen.findByRole("button", { name: "Leer datos para numeración" }));
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect((readDocumentText.mock.calls[0]?.[0] as File).name).toBe("Resolución FE.PDF");
  });

  it("shows the reader's own message when it cannot read the stored file", async () => {
    network.on("GET", `/storage/v1/object/dian-numbering-resolutions/${TENANT}/d1.pdf`, { rawBody: "%PDF-1.7\n" });
    readDocumentText.mockRejectedValue(new DocumentReadError("protected_pdf"));
    const { user } = await openDocuments([{ ...ROW, upload_status: "uploaded" }]);
    await user.click(await screen.findByRole("button", { name: "Leer datos para numeración" }));
    expect(await screen.findByText("El PDF está protegido con contraseña. Guárdalo sin contraseña e intenta de nuevo.")).toBeInTheDocument();
    expect(network.to("POST", "/rest/v1/rpc/record_dian_resolution_fields")).toHaveLength(0);
  });

  it("says so when the same file is already saved, and uploads nothing", async () => {
    network.on("POST", "/rest/v1/rpc/register_dian_resolution_document", {
      status: 409, body: { code: "P0001", message: "Esta resolución ya está guardada para este tenant.", details: null, hint: null },
    });
    const { user, input } = await openDocuments();
    await user.upload(input, PDF);
    expect(await screen.findByText("Esta resolución ya está guardada para este tenant.")).toBeInTheDocument();
    expect(network.requests.filter((r) => r.path.startsWith("/storage/v1/"))).toHaveLength(0);
  });

  it.each([
    [new File(["hola"], "resolucion.docx"), "Usa un documento DIAN en PDF, JPG, PNG, WebP, TIFF o XML."],
    [new File([""], "resolucion.png"), "El documento DIAN está vacío. Selecciona otro archivo."],
    [new File(["<html>"], "resolucion.pdf"), "El archivo seleccionado no contiene un PDF válido."],
  ])("checks the file before anything is sent (%#)", async (file, message) => {
    const { user, input } = await openDocuments();
    await user.upload(input, file);
    expect(await screen.findByText(message)).toBeInTheDocument();
    expect(network.to("POST", "/rest/v1/rpc/register_dian_resolution_document")).toHaveLength(0);
  });

  it("fills the numbering from the first complete document when none is selected", async () => {
    network.on("GET", "/rest/v1/dian_numbering_resolution_documents", {
      body: [{ ...ROW, upload_status: "uploaded", authorization_number: "18764000001234", prefix: "FE", range_from: 1, range_to: 5000, valid_from: "2025-01-15", valid_until: "2027-01-15" }],
    });
    network.on("GET", "/v1/settings/dian-numbering", { body: { emissionEnabled: false, habilitationAccepted: false, currentCounter: null, currentPrefix: "", resolutions: [] } });
    const user = renderSection();
    await user.click(await screen.findByRole("button", { name: "5. Numeración" }));
    expect(await screen.findByText("Datos tomados de Resolución FE.PDF. Revísalos y escribe únicamente la primera factura en Quarvel.")).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Prefijo autorizado" })).toHaveValue("FE");
    expect(screen.getByRole("spinbutton", { name: "Primera factura en Quarvel" })).toHaveValue(null);
  });
});
