import { rmSync } from "node:fs";
import path from "node:path";
import { findBinary } from "./binaries.mjs";
import { buildWebFor } from "./buildWeb.mjs";
import { after, before } from "node:test";
import { launchBrowser, newPage } from "./browser.mjs";
import { freePort, startService } from "./service.mjs";

export const DEMO_PASSWORD = process.env.QUARVEL_DEMO_PASSWORD ?? "demo1234";

// One local service with the demo business, serving an interface built for
// its address, and one browser; both are stopped by `stop`.
export async function startCounter() {
  const binary = findBinary("quarvel-pos-service", "QPOS_SERVICE_BIN");
  if (!binary) throw new Error("quarvel-pos-service not found: build it (make build) or set QPOS_SERVICE_BIN");
  // Under lib/withSharedBuild.mjs every file uses the run's one build and its
  // port; a file run on its own builds for a port of its own.
  const shared = process.env.QPOS_E2E_SHARED_WEB_ROOT && process.env.QPOS_E2E_SHARED_PORT;
  const port = shared ? Number(process.env.QPOS_E2E_SHARED_PORT) : await freePort();
  const outDir = shared ? process.env.QPOS_E2E_SHARED_WEB_ROOT : buildWebFor(port).outDir;
  // The build goes when the run ends (the shared one with the wrapper).
  const removeBuild = () => {
    if (!shared) rmSync(path.dirname(outDir), { recursive: true, force: true });
  };
  let service;
  let browser;
  try {
    service = await startService({ binary, port, webRoot: outDir });
    browser = await launchBrowser();
  } catch (error) {
    await service?.stop();
    removeBuild();
    throw error;
  }
  return {
    url: service.url,
    browser,
    async stop() {
      await browser.close().catch(() => undefined);
      await service.stop();
      removeBuild();
    },
  };
}

export async function signIn(page, identifier, password = DEMO_PASSWORD) {
  const field = page.getByRole("textbox", { name: "USUARIO" });
  await field.fill(identifier);
  await page.getByLabel("CLAVE", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Abrir caja y empezar" }).click();
}

export function sidebar(page) {
  return page.getByRole("navigation", { name: "Módulos del punto de venta" });
}

export async function waitForShell(page) {
  await sidebar(page).waitFor({ timeout: 20_000 });
  await page.getByText("API conectada").waitFor({ timeout: 10_000 });
}

export async function tabNames(page) {
  return page.getByRole("tab").allTextContents();
}

// Registers the hooks of one test file: a counter for the whole file.
export function useCounter() {
  let counter;
  before(async () => {
    counter = await startCounter();
  });
  after(async () => {
    await counter?.stop();
  });
  return {
    get browser() {
      return counter.browser;
    },
    get url() {
      return counter.url;
    },
    newPage(viewport) {
      return newPage(counter.browser, counter.url, viewport);
    },
    // Every test is a fresh launch: a new browser context has no window
    // session.
    async launch(viewport) {
      const opened = await newPage(counter.browser, counter.url, viewport);
      await opened.page.goto("/");
      await opened.page.getByRole("heading", { name: "Abre tu caja" }).waitFor();
      return opened;
    },
  };
}
