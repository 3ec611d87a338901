// Electronic-invoicing activation in the browser against the local service: the
// owner uploads a resolution as a PDF and as a picture, the page reads both
// on this machine (pdf.js, Spanish OCR), and the numbering step takes the
// fields and is saved.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { screenshot } from "../../lib/browser.mjs";
import { signIn, useCounter, waitForShell } from "../../lib/counterHarness.mjs";

const run = promisify(execFile);
const counter = useCounter();
let dir;

// A resolution set by groff as a PDF; its picture is the same page drawn by pdftoppm.
async function resolutionFiles(prefix, number) {
  const source = join(dir, `${prefix}.tr`);
  await writeFile(
    source,
    `.nf\nResolución número ${number}\nPrefijo: ${prefix}\nRango autorizado desde 1 hasta 5.000\nFecha desde: 2025-01-15\nFecha hasta: 15/01/2027\n`,
  );
  const { stdout } = await run("groff", ["-Kutf8", "-Tpdf", source], { encoding: "buffer" });
  const pdf = join(dir, `${prefix}.pdf`);
  await writeFile(pdf, stdout);
  await run("pdftoppm", ["-r", "200", "-png", "-singlefile", pdf, join(dir, prefix)]);
  return { pdf, png: join(dir, `${prefix}.png`) };
}

before(async () => {
  dir = await mkdtemp(join(tmpdir(), "qpos-dian-e2e-"));
});
after(async () => {
  await rm(dir, { recursive: true, force: true });
});

describe("electronic-invoicing activation", () => {
  it("reads a PDF and a PNG resolution and saves the numbering", async () => {
    const first = await resolutionFiles("FE", "18764000001234");
    const second = await resolutionFiles("FV", "18764000005678");
    const { context, page } = await counter.launch();
    // Every file the readers load comes from the app's own origin, their
    // workers included; nothing is fetched from anywhere else.
    const appOrigin = new URL(counter.url).origin;
    const foreign = [];
    const readerFiles = new Set();
    context.on("request", (request) => {
      const url = new URL(request.url());
      if (!["http:", "https:", "ws:", "wss:"].includes(url.protocol)) return;
      if (url.origin !== appOrigin) foreign.push(request.url());
      const reader = /\/assets\/readers-[0-9a-f]+\/(.+)$/.exec(url.pathname);
      if (reader) readerFiles.add(reader[1]);
    });
    await signIn(page, "dueno");
    await waitForShell(page);
    await page.getByRole("button", { name: "Configuración", exact: true }).click();
    await page.getByRole("button", { name: "Abrir o cerrar configuración: Activación DIAN" }).click();
    const section = page.getByRole("region", { name: "Activación DIAN" });
    await section.getByRole("button", { name: "3. Datos seguros" }).click();

    const upload = section.getByLabel("Cargar resolución DIAN");
    await upload.setInputFiles(first.pdf);
    await section.getByText("Resolución guardada. Quarvel leyó los datos para autocompletar la numeración.").waitFor({ timeout: 60_000 });
    await upload.setInputFiles({ name: "foto resolución FV.png", mimeType: "image/png", buffer: await readFile(second.png) });
    await section.getByText("FV · Resolución 18764000005678 · 1–5000").waitFor({ timeout: 90_000 });
    await section.getByText("FE · Resolución 18764000001234 · 1–5000").waitFor();
    await upload.setInputFiles(first.pdf);
    await section.getByText("Esta resolución ya está guardada para este tenant.").waitFor();
    await section.getByRole("list", { name: "Resoluciones guardadas" }).scrollIntoViewIfNeeded();
    await screenshot(page, "dian-documents-1440x900");
    assert.deepEqual(foreign, []);
    assert.ok(readerFiles.has("ocr/spa.traineddata") && readerFiles.has("ocr/worker.min.js"), [...readerFiles].join(", "));

    await section.getByRole("button", { name: "5. Numeración" }).click();
    await section.getByText("Datos tomados de foto resolución FV.png. Revísalos y escribe únicamente la primera factura en Quarvel.").waitFor();
    assert.equal(await section.getByLabel("Prefijo autorizado").inputValue(), "FV");
    assert.equal(await section.getByLabel("Número de autorización DIAN").inputValue(), "18764000005678");
    assert.equal(await section.getByLabel("Válida hasta").inputValue(), "2027-01-15");
    await section.getByLabel("Primera factura en Quarvel").fill("251");
    await section.getByLabel(/Confirmé el siguiente consecutivo/).check();
    await section.getByRole("button", { name: "Guardar y seleccionar numeración" }).click();
    await section
      .getByText("Numeración guardada. La próxima factura usará FV 251. La emisión requiere habilitación y verificación final.")
      .waitFor();
    await section.getByText("FV · Resolución 18764000005678 · 1–5000 · hasta 2027-01-15 · Seleccionada").waitFor();
    await screenshot(page, "dian-numbering-1440x900");
    await context.close();
  });
});
