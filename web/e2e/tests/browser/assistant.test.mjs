// The support assistant against the local service: the owner sells twice and
// asks what was sold today, asks for the day's sales workbook, hears a
// spoken reply and reports a problem; the widget is kept as screenshots at
// the counter's two window sizes, where on the smaller one the chat lies
// over the page instead of squeezing it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import { screenshot } from "../../lib/browser.mjs";
import { signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";
import { saleScreen, sell } from "./remittanceFixture.mjs";

const counter = useCounter();
// Each test is a browser that has not welcomed the business yet.
const launch = (viewport) => counter.launch(viewport, { welcome: true });

function bogotaToday() {
  return new Intl.DateTimeFormat("en-CA", { timeZone: "America/Bogota", year: "numeric", month: "2-digit", day: "2-digit" }).format(new Date());
}

const chat = (page) => page.getByRole("dialog", { name: "Quarvel AI" });
const answers = (page) => chat(page).locator(".assistant-message--assistant");

async function ask(page, question) {
  const before = await answers(page).count();
  await chat(page).getByRole("textbox", { name: "Escribe tu pregunta" }).fill(question);
  await chat(page).getByRole("button", { name: "Enviar" }).click();
  await answers(page).nth(before).waitFor({ timeout: 20_000 });
  return answers(page).nth(before);
}

// How wide the document scrolls, the window and the shell's page area are.
function widths(page) {
  return page.evaluate(() => ({
    document: document.documentElement.scrollWidth,
    window: window.innerWidth,
    page: document.querySelector(".shell-workspace").clientWidth,
  }));
}

async function openChat(page) {
  await page.getByRole("button", { name: "Abrir asistente Quarvel AI" }).click();
  await chat(page).waitFor();
}

describe("support assistant", () => {
  it("answers today's sales, writes the workbook, speaks a reply and takes a problem report", async () => {
    const { context, page } = await launch({ width: 1440, height: 900 });
    await signIn(page, "dueno");
    await waitForShell(page);
    // The first visit of a business opens the chat with its welcome.
    await chat(page).getByText(/^¡Bienvenido a Quarvel POS, .+! Soy Quarvel AI\./).waitFor();
    await screenshot(page, "assistant-welcome-1440x900");
    await chat(page).getByRole("button", { name: "Minimizar" }).click();

    await saleScreen(page);
    await sell(page, "Arroz blanco 1 kg", "2"); // 9 000
    await sell(page, "Aceite de girasol 1 L"); // 12 900

    await openChat(page);
    const total = await ask(page, "¿cuánto vendí hoy?");
    assert.match(await total.textContent(), /vendiste \$\s21\.900 netos en 2 ventas/);

    const report = await ask(page, "reporte de ventas de hoy");
    await report.getByText("Toca “Descargar Excel” para abrirlo.", { exact: false }).waitFor();
    const download = page.waitForEvent("download");
    await report.getByRole("link", { name: "Descargar Excel" }).click();
    const file = await download;
    const today = bogotaToday();
    assert.equal(file.suggestedFilename(), `reporte-ventas-${today}-${today}.xlsx`);
    // The workbook's parts are stored uncompressed: its sheets read as text.
    const workbook = readFileSync(await file.path()).toString("utf8");
    for (const sheet of ["Resumen", "Remisiones", "Facturas electrónicas", "Devoluciones", "Productos vendidos"]) assert.ok(workbook.includes(`name="${sheet}"`), sheet);
    assert.ok(workbook.includes("<v>21900</v>"), "the day's sales in the summary");
    await screenshot(page, "assistant-answers-1440x900");

    // This machine has no speech recognition: the service says so, and the
    // chat does not pretend to have understood the note.
    const record = chat(page).getByRole("button", { name: "Grabar nota de voz" });
    const stop = chat(page).getByRole("button", { name: "Detener y enviar nota de voz" });
    // A second of the fake microphone, read off the recording's clock.
    const recordSecond = async () => {
      await record.click();
      await chat(page).getByText("Grabando nota de voz · 0:01 / 1:00").waitFor();
      await stop.click();
    };
    let before = await answers(page).count();
    await recordSecond();
    await answers(page).nth(before).getByText("Quarvel AI todavía no está disponible en esta beta.").waitFor({ timeout: 20_000 });

    // With a transcription standing in for that service, the answer comes back spoken by the local service.
    await page.route("**/v1/assistant/elevenlabs/transcribe", (route) => route.fulfill({ json: { text: "¿cuánto vendí hoy?" } }));
    before = await answers(page).count();
    await recordSecond();
    const spoken = answers(page).nth(before);
    await spoken.getByText("Nota de voz procesada por Quarvel AI").waitFor({ timeout: 30_000 });
    assert.match(await spoken.textContent(), /\$\s21\.900/);
    const played = await spoken.locator("audio").evaluate(
      (audio) =>
        new Promise((resolve, reject) => {
          audio.addEventListener("ended", () => resolve({ duration: audio.duration, played: audio.played.length }), { once: true });
          audio.addEventListener("error", () => reject(new Error(`audio error ${audio.error?.code}`)), { once: true });
          audio.play().catch(reject);
        }),
    );
    assert.ok(played.duration > 0 && played.played > 0, JSON.stringify(played));
    await page.unroute("**/v1/assistant/elevenlabs/transcribe");

    await chat(page).getByRole("button", { name: "Reportar un problema" }).click();
    const form = chat(page).getByRole("form", { name: "Reportar un problema" });
    await form.getByRole("textbox", { name: "Cuéntanos brevemente qué ocurrió" }).fill("El total del día no coincide con la caja.");
    await screenshot(page, "assistant-report-form-1440x900");
    await form.getByRole("button", { name: "Enviar reporte" }).click();
    const saved = chat(page).getByText(/^Listo\. Registré el problema para revisión y corrección\. Código: [0-9a-f-]{8}\.$/);
    await saved.waitFor({ timeout: 15_000 });
    await context.close();
  });

  it("shows the widget and a help strip at 1024x700", async () => {
    const { context, page } = await launch({ width: 1024, height: 700 });
    await signIn(page, "dueno");
    await waitForShell(page);
    // A new browser has not welcomed this business yet.
    await chat(page).getByText(/^¡Bienvenido a Quarvel POS, .+! Soy Quarvel AI\./).waitFor();
    await screenshot(page, "assistant-chat-1024x700");
    await ask(page, "¿quién me debe más?");
    await screenshot(page, "assistant-answer-1024x700");
    // On this window the chat lies over the page instead of squeezing it
    // beside the chat: nothing scrolls sideways and the page keeps its width.
    const chatting = await widths(page);
    assert.ok(chatting.document <= chatting.window, JSON.stringify(chatting));
    await chat(page).getByRole("button", { name: "Minimizar" }).click();
    assert.equal((await widths(page)).page, chatting.page);
    await page.getByRole("navigation", { name: "Módulos del punto de venta" }).getByRole("button", { name: "Inventario", exact: true }).click();
    const strip = page.getByRole("complementary", { name: "Ayuda contextual de Quarvel AI" });
    await strip.getByRole("button", { name: "Analizar inventario" }).click();
    assert.equal(await chat(page).getByRole("textbox", { name: "Escribe tu pregunta" }).inputValue(), "Analiza mi inventario actual y dime qué requiere atención primero.");
    await screenshot(page, "assistant-nudge-1024x700");
    // Going back to the page puts the chat aside.
    await page.getByRole("heading", { name: "Existencias de Tienda Demo" }).click();
    await chat(page).waitFor({ state: "detached" });
    await context.close();
  });
});
