// Resolution documents in the real desktop shell: a PDF and a PNG resolution
// are uploaded through its web view and read by the page itself (pdf.js and
// Spanish OCR, their workers and WebAssembly) under the shell's security
// policy, which must refuse nothing; the numbering step takes the fields and
// saves.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { findBinary, findOnPath } from "../../lib/binaries.mjs";
import { interfaceForFreePort } from "../../lib/buildWeb.mjs";
import { startService } from "../../lib/service.mjs";
import { DesktopSession, waitFor } from "../../lib/webdriver.mjs";
import { startXvfb } from "../../lib/xvfb.mjs";
import { click, fill } from "./counterPage.mjs";
import { desktopEnv } from "./desktopEnv.mjs";

const desktopBinary = findBinary("quarvel-pos-desktop-e2e", "QPOS_DESKTOP_E2E_BIN");
const serviceBinary = findBinary("quarvel-pos-service", "QPOS_SERVICE_BIN");
const tools = ["Xvfb", "WebKitWebDriver", "groff", "pdftoppm"].filter((tool) => !findOnPath(tool));
const reasons = [
  ...(desktopBinary ? [] : ["quarvel-pos-desktop-e2e (build it, or set QPOS_DESKTOP_E2E_BIN)"]),
  ...(serviceBinary ? [] : ["quarvel-pos-service (build it, or set QPOS_SERVICE_BIN)"]),
  ...(tools.length > 0 ? [`tools ${tools.join(", ")}`] : []),
];
const skip = reasons.length > 0 && !process.env.CI ? `needs ${reasons.join("; ")}` : false;

// Hands a file to the page's picker as a person choosing it would.
const CHOOSE_FILE = `
  const [label, name, type, base64] = arguments;
  const input = document.querySelector('input[type="file"][aria-label="' + label + '"]');
  if (!input) return false;
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const files = new DataTransfer();
  files.items.add(new File([bytes], name, { type }));
  input.files = files.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  return true;`;

const textOf = (session) => session.script("return document.body.innerText;");

describe("desktop shell: resolution documents", { skip }, () => {
  let xvfb;
  let web;
  let service;
  let dataHome;
  let files;

  before(async () => {
    assert.deepEqual(reasons, [], `missing: ${reasons.join("; ")}`);
    files = mkdtempSync(path.join(os.tmpdir(), "qpos-e2e-dian-"));
    const source = path.join(files, "resolucion.tr");
    writeFileSync(
      source,
      ".nf\nResolución número 18764000009012\nPrefijo: FD\nRango autorizado desde 1 hasta 9.000\nFecha desde: 2025-02-01\nFecha hasta: 01/02/2027\n",
    );
    writeFileSync(path.join(files, "resolucion.pdf"), execFileSync("groff", ["-Kutf8", "-Tpdf", source]));
    execFileSync("pdftoppm", ["-r", "200", "-png", "-singlefile", path.join(files, "resolucion.pdf"), path.join(files, "resolucion")]);
    xvfb = await startXvfb();
    web = await interfaceForFreePort();
    service = await startService({ binary: serviceBinary, port: web.port });
    dataHome = mkdtempSync(path.join(os.tmpdir(), "qpos-e2e-dian-home-"));
  });

  after(async () => {
    await service?.stop();
    web?.remove();
    await xvfb?.stop();
    for (const dir of [dataHome, files]) if (dir) rmSync(dir, { recursive: true, force: true });
  });

  it("uploads a PDF and a PNG resolution, fills the numbering and saves it", async () => {
    const session = await DesktopSession.start({ binary: desktopBinary, env: { ...desktopEnv(xvfb.display, dataHome), ...web.desktopEnv } });
    try {
      await session.s("POST", "/window/rect", { x: 0, y: 0, width: 1440, height: 900 });
      await waitFor("the sign-in form", () => session.script("return !!document.querySelector('input[autocomplete=\"username\"]');"), 60_000);
      await session.type('input[autocomplete="username"]', "dueno");
      await session.type('input[autocomplete="current-password"]', "demo1234");
      await session.click('button[type="submit"]');
      await waitFor("the shell", () => session.script("return !!document.querySelector('nav[aria-label=\"Módulos del punto de venta\"]');"), 30_000);
      // Whatever the policy refuses in the page is reported here.
      await session.script(
        "window.__refused = []; document.addEventListener('securitypolicyviolation', (e) => window.__refused.push(e.violatedDirective + ' ' + e.blockedURI)); return true;",
      );
      await click(session, "Configuración");
      await click(session, "Abrir o cerrar configuración: Activación DIAN");
      await click(session, "3. Datos seguros");

      const choose = (name, type, file) =>
        waitFor(`the picker for ${name}`, () => session.script(CHOOSE_FILE, "Cargar resolución DIAN", name, type, readFileSync(path.join(files, file)).toString("base64")), 20_000);
      await choose("Resolución FD.pdf", "application/pdf", "resolucion.pdf");
      await session.waitForText("Resolución guardada. Quarvel leyó los datos para autocompletar la numeración.", 60_000);
      await choose("Resolución FD foto.png", "image/png", "resolucion.png");
      await waitFor("both documents read", async () => ((await textOf(session)).match(/FD · Resolución 18764000009012 · 1–9000/g) ?? []).length === 2, 90_000);
      await session.script("document.querySelector('ul[aria-label=\"Resoluciones guardadas\"]').scrollIntoView({ block: 'center' }); return true;");
      await session.screenshot("desktop-dian-documents-1440x900");
      assert.deepEqual(await session.script("return window.__refused;"), []);
      // pdf.js falls back to parsing in the page when its worker cannot start;
      // that fallback leaves its handler on the page's global object.
      assert.equal(await session.script("return typeof globalThis.pdfjsWorker;"), "undefined", "the PDF was parsed in pdf.js's own worker");

      await click(session, "5. Numeración");
      await session.waitForText("Revísalos y escribe únicamente la primera factura en Quarvel.", 20_000);
      assert.equal(await session.script("return document.querySelector('input[placeholder=\"Ej. FE\"]').value;"), "FD");
      await fill(session, "Primera factura en Quarvel", "1");
      await session.script(
        "const box = [...document.querySelectorAll('label')].find((l) => l.textContent.includes('Confirmé el siguiente consecutivo')).querySelector('input'); box.click(); return box.checked;",
      );
      await click(session, "Guardar y seleccionar numeración");
      await session.waitForText("Numeración guardada. La próxima factura usará FD 1.", 20_000);
      await session.screenshot("desktop-dian-numbering-1440x900");
    } finally {
      await session.close();
    }
  });
});
