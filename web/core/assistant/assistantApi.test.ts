import { beforeEach, describe, expect, it } from "vitest";
import { currentPermissionEpoch } from "../api/permissionEpoch";
import { installFakeNetwork, type FakeNetwork } from "../testing/fakeNetwork";
import { OWNER, signIn, signOut } from "../testing/hostedSession";
import { askAssistant, assistantBaseUrl, openAgentSession, sendFeedback, speakAnswer, transcribeVoiceNote } from "./assistantApi";
import { MAX_NOTE_BYTES, noteBase64, noteRefusal, recordingFormat } from "./voiceNotes";

const TENANT = "7a1e2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b";
const QUESTIONS = "/v1/assistant/questions";
const ANSWER = { answer: "Hoy vendiste $ 45.000.", mode: "tenant_business", outcome: "answered", facts: [{ value_cop: 45000 }] };
let network: FakeNetwork;

beforeEach(async () => {
  network = installFakeNetwork();
  await signIn(network, OWNER, "owner-token");
});

const ask = (question = "¿cuánto vendí hoy?", context: Parameters<typeof askAssistant>[1]["context"] = null) =>
  askAssistant(TENANT, { question, module: "facturacion", context });

describe("a question to the assistant service", () => {
  it("carries the session, the tenant, the version and the context it has", async () => {
    network.on("POST", QUESTIONS, { body: ANSWER });
    const answer = await ask("y ayer?", { page_id: "facturacion", page_label: "Facturación", previous_user_question: "¿cuánto vendí hoy?" });
    expect(answer).toMatchObject({ answer: ANSWER.answer, analysis_depth: "factual", response_strategy: "direct" });
    const [sent] = network.to("POST", QUESTIONS);
    expect(sent?.url.origin).toBe(assistantBaseUrl());
    expect(sent?.headers).toMatchObject({ authorization: "Bearer owner-token", "x-tenant-id": TENANT });
    expect(sent?.body).toEqual({
      app_version: expect.any(String),
      module: "facturacion",
      question: "y ayer?",
      context: { page_id: "facturacion", page_label: "Facturación", previous_user_question: "¿cuánto vendí hoy?" },
    });
  });

  it("leaves out a context with nothing in it", async () => {
    network.on("POST", QUESTIONS, { body: ANSWER });
    await ask("¿cuánto vendí hoy?", { page_id: "", page_label: "" });
    expect(network.to("POST", QUESTIONS)[0]?.body).not.toHaveProperty("context");
  });

  it.each([
    ["a busy service", [{ status: 503 }, { body: ANSWER }], 2, ANSWER.answer],
    ["a rate limit", [{ status: 429 }, { body: ANSWER }], 2, ANSWER.answer],
    ["a second failure, whose text stands", [{ status: 502 }, { status: 500 }], 2, "El asistente no pudo responder. Intenta nuevamente."],
    ["an error of the service, not retried", [{ status: 500 }, { body: ANSWER }], 1, "El asistente no pudo responder. Intenta nuevamente."],
    ["an expired session", [{ status: 401 }], 1, "Tu sesión venció. Vuelve a iniciar sesión."],
    ["a question the user may not see", [{ status: 403, body: { error: { message: "forbidden" } } }], 1, "Tu usuario no tiene acceso a esa información."],
    ["a question over the accepted size", [{ status: 413, body: { error: { message: "La pregunta es demasiado larga: máximo 2000 caracteres." } } }], 1, "La pregunta es demasiado larga: máximo 2000 caracteres."],
    ["an answer without text", [{ body: { mode: "tenant_business" } }], 1, "El asistente no pudo responder. Intenta nuevamente."],
  ])("%s", async (_case, replies, attempts, result) => {
    let n = 0;
    network.on("POST", QUESTIONS, () => replies[Math.min(n++, replies.length - 1)]!);
    const outcome = await ask().then(
      (a) => a.answer,
      (e: unknown) => (e as Error).message,
    );
    expect(outcome).toBe(result);
    expect(network.to("POST", QUESTIONS)).toHaveLength(attempts);
  });

  it("tries once more after a lost connection, then says the connection broke", async () => {
    network.offline = true;
    await expect(ask()).rejects.toThrow("La conexión con tus datos se interrumpió. Puedes enviarme la pregunta nuevamente.");
    expect(network.to("POST", QUESTIONS)).toHaveLength(2);
  });

  it("leaves the account's access alone when the assistant refuses one question", async () => {
    const epoch = currentPermissionEpoch();
    network.on("POST", QUESTIONS, { status: 403 });
    await ask().catch(() => undefined);
    expect(currentPermissionEpoch()).toBe(epoch);
  });

  it("asks to sign in without a session", async () => {
    await signOut();
    await expect(ask()).rejects.toThrow("Inicia sesión para conversar con el asistente.");
  });
});

describe("the voice and feedback requests", () => {
  it.each([
    [200, { signed_url: "wss://agent.example/convai?token=x" }, "wss://agent.example/convai?token=x"],
    [503, { error: { message: "voice agent not configured" } }, "Quarvel AI todavía no está disponible en esta beta."],
    [403, undefined, "Tu usuario no tiene acceso a este tenant."],
    [401, undefined, "Tu sesión venció. Vuelve a iniciar sesión."],
  ])("a conversation session answered %s", async (status, body, result) => {
    network.on("POST", "/v1/assistant/elevenlabs/session", { status, body });
    expect(await openAgentSession(TENANT).catch((e: unknown) => (e as Error).message)).toBe(result);
  });

  it.each([
    [200, { text: "  ¿cuánto vendí hoy?  " }, "¿cuánto vendí hoy?"],
    [413, undefined, "La nota de voz es demasiado larga. Graba una más corta."],
    [429, undefined, "Hay muchas solicitudes. Espera un momento e intenta de nuevo."],
    [503, { error: { message: "no speech service" } }, "Quarvel AI no pudo entender la nota de voz. Intenta grabarla nuevamente."],
    [501, { error: { message: "Quarvel AI todavía no está disponible en esta beta." } }, "Quarvel AI todavía no está disponible en esta beta."],
  ])("a transcription answered %s", async (status, body, result) => {
    network.on("POST", "/v1/assistant/elevenlabs/transcribe", { status, body });
    expect(await transcribeVoiceNote(TENANT, "AAAA", "").catch((e: unknown) => (e as Error).message)).toBe(result);
    expect(network.to("POST", "/v1/assistant/elevenlabs/transcribe")[0]?.body).toEqual({ audio_base64: "AAAA", mime_type: "audio/webm" });
  });

  it.each([
    [{ rawBody: "RIFF0000WAVEfmt " }, 16],
    [{ rawBody: "" }, "La nota de voz llegó vacía. Intenta nuevamente."],
    [{ status: 500 }, "La respuesta llegó, pero no pude crear el audio."],
    [{ status: 401 }, "Tu sesión venció. Vuelve a iniciar sesión."],
  ])("a spoken answer %j", async (reply, result) => {
    network.on("POST", "/v1/assistant/elevenlabs/speech", reply);
    expect(await speakAnswer(TENANT, "Hoy vendiste $ 45.000.").then((b) => b.size, (e: unknown) => (e as Error).message)).toBe(result);
  });

  it("a spoken answer without a connection", async () => {
    network.offline = true;
    await expect(speakAnswer(TENANT, "Hola")).rejects.toThrow("La respuesta llegó, pero no pude crear su nota de voz.");
  });

  it("a problem report with its incident, trimmed and with defaults", async () => {
    network.on("POST", "/v1/assistant/feedback", { body: { feedback: { incident_id: "3f2a9c1e-0000-4000-8000-000000000001" } } });
    const saved = await sendFeedback(
      TENANT,
      { kind: "bug", correlationId: null, description: "  No cambió el inventario  ", module: " ", page: "", scope: "tenant_specific" },
      new Date("2026-03-18T15:00:00.000Z"),
    );
    expect(saved).toEqual({ incidentId: "3f2a9c1e-0000-4000-8000-000000000001" });
    expect(network.to("POST", "/v1/assistant/feedback")[0]?.body).toEqual({
      app_version: expect.any(String),
      correlation_id: null,
      description: "No cambió el inventario",
      kind: "bug",
      module: "quarvel-ai",
      occurred_at: "2026-03-18T15:00:00.000Z",
      page: "/",
      scope: "tenant_specific",
    });
  });

  it.each([
    [{ status: 500 }, "No pude registrar el reporte. Intenta nuevamente."],
    [{ status: 429 }, "Hay muchas solicitudes. Espera un momento e intenta de nuevo."],
    [{ body: { ok: true } }, "No pude registrar el reporte. Intenta nuevamente."],
  ])("a problem report answered %j", async (reply, text) => {
    network.on("POST", "/v1/assistant/feedback", reply);
    await expect(sendFeedback(TENANT, { kind: "helpful", correlationId: "3", description: null, module: "x", page: "y", scope: null })).rejects.toThrow(text);
  });
});

describe("voice notes", () => {
  it.each([
    [0, "No escuché nada en la nota de voz. Intenta nuevamente."],
    [9 * 1024 * 1024, "La nota de voz es demasiado grande. Graba una más corta."],
    [MAX_NOTE_BYTES + 1, "La nota de voz es demasiado grande. Graba una más corta."],
    [MAX_NOTE_BYTES, null],
    [1200, null],
  ])("a note of %d bytes → %s", (size, refusal) => {
    expect(noteRefusal(new Blob([new Uint8Array(size)]))).toBe(refusal);
  });

  it.each([
    [["audio/webm;codecs=opus", "audio/webm"], "audio/webm;codecs=opus"],
    [["audio/mp4", "audio/ogg;codecs=opus"], "audio/mp4"],
    [["audio/ogg;codecs=opus"], "audio/ogg;codecs=opus"],
    [[], ""],
  ])("records as the first supported of %j", (supported, format) => {
    expect(recordingFormat((type) => supported.includes(type))).toBe(format);
  });

  it("sends the note's bytes as plain base64", async () => {
    expect(await noteBase64(new Blob([new Uint8Array([0, 1, 2, 250, 251, 252])]))).toBe("AAEC+vv8");
  });
});
