import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { bogotaBusinessDate } from "../format/dates";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn } from "../testing/hostedSession";
import { AssistantWidget } from "./AssistantWidget";
import { CONTEXT_EVENT } from "./events";
import { openAssistantWith } from "./nudges";
import { welcomeKey, WIDGET_KEY } from "./placement";

const TENANT = "7a1e2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";
const OTHER = "0c1d2e3f-4a5b-4c6d-8e7f-8091a2b3c4d5";
let network: FakeNetwork;
let blobs: Blob[];

beforeEach(async () => {
  network = installFakeNetwork();
  network.on("GET", "/health/live", { body: { status: "ok" } });
  await signIn(network, OWNER, "owner-token");
  blobs = [];
  vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: (b: Blob) => (blobs.push(b), `blob:${blobs.length}`), revokeObjectURL: () => {} }));
});

function Shell({ tenantId = TENANT, tenantName = "Tienda Demo", page = { page_id: "facturacion", page_label: "Facturación" } }: { tenantId?: string; tenantName?: string; page?: { page_id: string; page_label: string } }) {
  const [hidden, setHidden] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setHidden((h) => !h)}>
        {hidden ? "Mostrar Quarvel AI" : "Ocultar Quarvel AI"}
      </button>
      <AssistantWidget
        tenantId={tenantId}
        tenantName={tenantName}
        isDirection
        page={page}
        module="facturacion"
        hidden={hidden}
        onHiddenChange={setHidden}
      />
    </>
  );
}

const chat = () => screen.getByRole("dialog", { name: "Quarvel AI" });
const input = () => screen.getByRole("textbox", { name: "Escribe tu pregunta" });

async function ask(question: string) {
  await userEvent.type(input(), `${question}{Enter}`);
}

describe("the assistant's opening", () => {
  it("welcomes a business the first time, open, and greets it closed afterwards", async () => {
    const { unmount } = render(<Shell />);
    expect(within(chat()).getByText(/^¡Bienvenido a Quarvel POS, Tienda Demo! Soy Quarvel AI\./)).toBeInTheDocument();
    expect(localStorage.getItem(welcomeKey(TENANT))).toBe("true");
    unmount();
    render(<Shell />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Abrir asistente Quarvel AI" }));
    expect(within(chat()).getByText("Hola, soy Quarvel AI. Puedo ayudarte con el POS y, según tus permisos, revisar inventario, clientes, ventas y cartera de Tienda Demo.")).toBeInTheDocument();
    expect(within(chat()).getByRole("button", { name: "¿Cómo van mis ventas?" })).toBeInTheDocument();
  });

  it("starts over for another business", async () => {
    network.on("POST", "/v1/assistant/questions", { body: { answer: "Hoy vendiste $ 45.000.", mode: "tenant_business", outcome: "answered", facts: [1] } });
    const { rerender } = render(<Shell />);
    await ask("¿cuánto vendí hoy?");
    await within(chat()).findByText("Hoy vendiste $ 45.000.");
    // A business this browser already welcomed starts closed, with its greeting.
    localStorage.setItem(welcomeKey(OTHER), "true");
    rerender(<Shell tenantId={OTHER} tenantName="Ferretería Sur" />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Abrir asistente Quarvel AI" }));
    expect(within(chat()).queryByText("Hoy vendiste $ 45.000.")).toBeNull();
    expect(within(chat()).getByText(/^Hola, soy Quarvel AI\. .* cartera de Ferretería Sur\.$/)).toBeInTheDocument();
  });
});

describe("asking", () => {
  it("ignores an empty question", async () => {
    render(<Shell />);
    await ask("   ");
    expect(within(chat()).getByRole("button", { name: "Enviar" })).toBeDisabled();
    expect(network.to("POST", "/v1/assistant/questions")).toHaveLength(0);
  });

  it("answers with the rating, and sends the previous question with a follow-up", async () => {
    network.on("POST", "/v1/assistant/questions", (r) => ({
      body: { answer: (r.body as { question: string }).question === "y ayer?" ? "Ayer vendiste $ 80.000." : "Hoy vendiste $ 45.000.", mode: "tenant_business", outcome: "answered", facts: [1], ai: { status: "fallback" } },
    }));
    network.on("POST", "/v1/assistant/feedback", { body: { feedback: { incident_id: "a1b2c3d4-e5f6-4000-8000-000000000000" } } });
    render(<Shell />);
    await ask("¿cuánto vendí hoy?");
    const answer = (await within(chat()).findByText("Hoy vendiste $ 45.000.")).closest("li")!;
    expect(within(answer).getByText("Respuesta segura de respaldo")).toBeInTheDocument();
    await ask("y ayer?");
    await within(chat()).findByText("Ayer vendiste $ 80.000.");
    const [, second] = network.to("POST", "/v1/assistant/questions");
    expect(second?.body).toMatchObject({ context: { page_id: "facturacion", previous_user_question: "¿cuánto vendí hoy?" } });

    await userEvent.click(within(answer).getByRole("button", { name: "Sí, me ayudó" }));
    await within(chat()).findByText("Gracias. Tu calificación quedó registrada.");
    expect(within(answer).queryByRole("button", { name: "Sí, me ayudó" })).toBeNull();
    expect(network.to("POST", "/v1/assistant/feedback")[0]?.body).toMatchObject({ kind: "helpful", module: "facturacion" });
  });

  it("sends the cash draft the register publishes while it is the active page", async () => {
    network.on("POST", "/v1/assistant/questions", { body: { answer: "Te faltan $ 5.000.", mode: "tenant_business", outcome: "answered", facts: [1] } });
    render(<Shell page={{ page_id: "cuadre-caja", page_label: "Cuadre de caja" }} />);
    const draft = { branch_id: "b1", cash_expenses_cop: 0, counted_cop: 95000, expected_cop: 100000, other_income_cop: 0, safeguarded_cash_cop: 0 };
    act(() => {
      window.dispatchEvent(new CustomEvent(CONTEXT_EVENT, { detail: { page_id: "cuadre-caja", page_label: "Cuadre de caja", cash_draft: draft } }));
    });
    await ask("Mi caja no cuadra");
    await within(chat()).findByText("Te faltan $ 5.000.");
    expect(network.to("POST", "/v1/assistant/questions")[0]?.body).toMatchObject({ context: { page_id: "cuadre-caja", cash_draft: draft } });
  });

  it("reuses the answer to the same question asked again", async () => {
    network.on("POST", "/v1/assistant/questions", { body: { answer: "Tienes 3 productos agotados.", mode: "tenant_business", outcome: "answered", facts: [1] } });
    render(<Shell />);
    await ask("¿Qué se agotó?");
    await within(chat()).findByText("Tienes 3 productos agotados.");
    await ask("  ¿qué   se agotó? ");
    expect(await within(chat()).findAllByText("Tienes 3 productos agotados.")).toHaveLength(2);
    expect(network.to("POST", "/v1/assistant/questions")).toHaveLength(1);
  });

  it("asks a follow-up again after another question", async () => {
    network.on("POST", "/v1/assistant/questions", (r) => {
      const { question, context } = r.body as { question: string; context?: { previous_user_question?: string } };
      return { body: { answer: `${question} → ${context?.previous_user_question ?? "-"}`, mode: "tenant_business", outcome: "answered", facts: [1] } };
    });
    render(<Shell />);
    await ask("¿cuánto vendí hoy?");
    await within(chat()).findByText("¿cuánto vendí hoy? → -");
    await ask("y ayer?");
    await within(chat()).findByText("y ayer? → ¿cuánto vendí hoy?");
    await ask("¿quién me debe más?");
    await within(chat()).findByText("¿quién me debe más? → ¿cuánto vendí hoy?");
    await ask("y ayer?");
    await within(chat()).findByText("y ayer? → ¿quién me debe más?");
    expect(network.to("POST", "/v1/assistant/questions")).toHaveLength(4);
  });

  it("shows the service's failure text", async () => {
    network.on("POST", "/v1/assistant/questions", { status: 403 });
    render(<Shell />);
    await ask("¿cuál es mi utilidad?");
    expect(await within(chat()).findByText("Tu usuario no tiene acceso a esa información.")).toBeInTheDocument();
  });

  it("writes the workbook a report request asks for", async () => {
    const today = bogotaBusinessDate();
    network.on("GET", "/v1/reports/sales", { body: { sales: [], returns: [], summary: { costsVisible: true } } });
    render(<Shell />);
    await ask("reporte de ventas de hoy");
    const link = await within(chat()).findByRole("link", { name: "Descargar Excel" });
    expect(link).toHaveAttribute("download", `reporte-ventas-${today}-${today}.xlsx`);
    expect(within(chat()).getByText(/^Listo\. Preparé el reporte de ventas del /)).toBeInTheDocument();
    expect(network.to("GET", "/v1/reports/sales")[0]?.url.searchParams.get("from")).toBe(today);
    expect(blobs[0]?.size).toBeGreaterThan(0);
    expect(network.to("POST", "/v1/assistant/questions")).toHaveLength(0);
  });

  it("asks which report when none is named", async () => {
    render(<Shell />);
    await ask("mándame un informe");
    expect(await within(chat()).findByText(/^Claro\. ¿De qué necesitas el reporte:/)).toBeInTheDocument();
  });
});

// A recorder that hands over a note of `size` bytes when it stops.
function fakeRecorder(size: number) {
  class FakeMediaRecorder {
    static isTypeSupported = (type: string) => type === "audio/webm";
    state = "inactive";
    mimeType = "audio/webm";
    ondataavailable: ((event: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    start() {
      this.state = "recording";
    }
    stop() {
      this.state = "inactive";
      this.ondataavailable?.({ data: new Blob([new Uint8Array(size)], { type: "audio/webm" }) });
      this.onstop?.();
    }
  }
  vi.stubGlobal("MediaRecorder", FakeMediaRecorder);
  Object.defineProperty(navigator, "mediaDevices", {
    configurable: true,
    value: { getUserMedia: () => Promise.resolve({ getTracks: () => [{ stop() {} }] }) },
  });
}

describe("voice notes", () => {
  it.each([
    [9 * 1024 * 1024, "La nota de voz es demasiado grande. Graba una más corta."],
    [0, "No escuché nada en la nota de voz. Intenta nuevamente."],
  ])("refuses a note of %d bytes before any upload", async (size, text) => {
    fakeRecorder(size);
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Grabar nota de voz" }));
    await userEvent.click(await within(chat()).findByRole("button", { name: "Detener y enviar nota de voz" }));
    expect(await within(chat()).findByText(text)).toBeInTheDocument();
    expect(network.to("POST", "/v1/assistant/elevenlabs/transcribe")).toHaveLength(0);
  });

  it("speaks the answer to a transcribed note", async () => {
    fakeRecorder(2048);
    network.on("POST", "/v1/assistant/elevenlabs/transcribe", { body: { text: "¿cuánto vendí hoy?" } });
    network.on("POST", "/v1/assistant/questions", { body: { answer: "Hoy vendiste $ 45.000.", mode: "tenant_business", outcome: "answered", facts: [1] } });
    network.on("POST", "/v1/assistant/elevenlabs/speech", { rawBody: "RIFF0000WAVEfmt " });
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Grabar nota de voz" }));
    await userEvent.click(await within(chat()).findByRole("button", { name: "Detener y enviar nota de voz" }));
    const answer = (await within(chat()).findByText("Hoy vendiste $ 45.000.")).closest("li")!;
    expect(await within(answer).findByText("Nota de voz procesada por Quarvel AI")).toBeInTheDocument();
    expect(network.to("POST", "/v1/assistant/elevenlabs/speech")[0]?.body).toEqual({ text: "Hoy vendiste $ 45.000." });
  });

  it("says so where the browser cannot record", async () => {
    vi.stubGlobal("MediaRecorder", undefined);
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Grabar nota de voz" }));
    expect(await within(chat()).findByText("Este navegador no permite grabar notas de voz. Puedes escribirme la pregunta.")).toBeInTheDocument();
  });
});

describe("reporting a problem", () => {
  it("needs three characters and answers with the incident code", async () => {
    network.on("POST", "/v1/assistant/feedback", { body: { feedback: { incident_id: "a1b2c3d4-e5f6-4000-8000-000000000000" } } });
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Reportar un problema" }));
    const form = within(chat()).getByRole("form", { name: "Reportar un problema" });
    const description = within(form).getByRole("textbox", { name: "Cuéntanos brevemente qué ocurrió" });
    await userEvent.type(description, "no");
    expect(within(form).getByRole("button", { name: "Enviar reporte" })).toBeDisabled();
    await userEvent.type(description, " guardó la compra");
    await userEvent.click(within(form).getByRole("radio", { name: "Puede afectar a todos" }));
    await userEvent.click(within(form).getByRole("button", { name: "Enviar reporte" }));
    expect(await within(chat()).findByText("Listo. Registré el problema para revisión y corrección. Código: a1b2c3d4.")).toBeInTheDocument();
    expect(network.to("POST", "/v1/assistant/feedback")[0]?.body).toMatchObject({ kind: "bug", description: "no guardó la compra", scope: "product_general", module: "facturacion" });
  });

  it("keeps the form with the failure text when the report is not saved", async () => {
    network.on("POST", "/v1/assistant/feedback", { status: 500 });
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Reportar un problema" }));
    await userEvent.type(within(chat()).getByRole("textbox", { name: "Cuéntanos brevemente qué ocurrió" }), "la caja no abre");
    await userEvent.click(within(chat()).getByRole("button", { name: "Enviar reporte" }));
    expect(await within(chat()).findByRole("alert")).toHaveTextContent("No pude registrar el reporte. Intenta nuevamente.");
  });
});

describe("placement", () => {
  it("minimises, hides completely and comes back from the side tab or the sidebar", async () => {
    render(<Shell />);
    await userEvent.click(within(chat()).getByRole("button", { name: "Minimizar" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Abrir asistente Quarvel AI" }));
    await userEvent.click(within(chat()).getByRole("button", { name: "Ocultar por completo" }));
    expect(screen.queryByRole("button", { name: "Abrir asistente Quarvel AI" })).toBeNull();
    expect(JSON.parse(localStorage.getItem(WIDGET_KEY)!)).toMatchObject({ hidden: true });
    await userEvent.click(screen.getByRole("button", { name: "Volver a mostrar Quarvel AI" }));
    expect(screen.getByRole("button", { name: "Abrir asistente Quarvel AI" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Ocultar Quarvel AI" }));
    expect(screen.queryByRole("button", { name: "Abrir asistente Quarvel AI" })).toBeNull();
  });

  it("closes on Escape and opens with a prompt from a help strip", async () => {
    render(<Shell />);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => openAssistantWith("Analiza mi inventario actual y dime qué requiere atención primero."));
    expect(input()).toHaveValue("Analiza mi inventario actual y dime qué requiere atención primero.");
  });

  it.each([
    { width: 1024, closes: true },
    { width: 1440, closes: false },
  ])("at $width px wide, a press on the page closes the open chat: $closes", ({ width, closes }) => {
    vi.stubGlobal("innerWidth", width);
    render(<Shell />);
    // Presses in the chat and on its launcher are the user's chatting.
    fireEvent.pointerDown(input());
    fireEvent.pointerDown(screen.getByRole("button", { name: "Abrir asistente Quarvel AI" }));
    expect(chat()).toBeInTheDocument();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole("dialog") === null).toBe(closes);
  });

  it("keeps a dragged launcher inside the window and remembers it", () => {
    render(<Shell />);
    fireEvent.keyDown(window, { key: "Escape" });
    const launcher = screen.getByRole("button", { name: "Abrir asistente Quarvel AI" });
    fireEvent.pointerDown(launcher, { button: 0, clientX: 500, clientY: 500, pointerId: 1 });
    fireEvent.pointerMove(launcher, { clientX: -900, clientY: -900, pointerId: 1 });
    fireEvent.pointerUp(launcher, { clientX: -900, clientY: -900, pointerId: 1 });
    expect(JSON.parse(localStorage.getItem(WIDGET_KEY)!)).toEqual({ hidden: false, position: { x: 8, y: 8 } });
    expect(launcher).toHaveStyle({ left: "8px", top: "8px" });
  });
});
