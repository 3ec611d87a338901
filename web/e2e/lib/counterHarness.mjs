import { findBinary } from "./binaries.mjs";
import { interfaceForFreePort } from "./buildWeb.mjs";
import { after, before } from "node:test";
import { launchBrowser, newPage } from "./browser.mjs";
import { startService } from "./service.mjs";

export const DEMO_PASSWORD = process.env.QUARVEL_DEMO_PASSWORD ?? "demo1234";

// A free port can be taken by another program between the check and the
// service's bind; a new port is tried a few times before giving up.
const START_ATTEMPTS = 3;

// One local service with the demo business on a free port, serving an
// interface built for that address, and one browser; both are stopped by
// `stop`. Every test file has its own, so files run side by side.
// `settings` are deployment settings that file changes (see buildWeb.mjs).
export async function startCounter(settings) {
  const binary = findBinary("quarvel-pos-service", "QPOS_SERVICE_BIN");
  if (!binary) throw new Error("quarvel-pos-service not found: build it (make build) or set QPOS_SERVICE_BIN");
  let web;
  let service;
  for (let attempt = 1; !service; attempt += 1) {
    web = await interfaceForFreePort(settings);
    try {
      service = await startService({ binary, port: web.port, webRoot: web.outDir });
    } catch (error) {
      web.remove();
      if (attempt >= START_ATTEMPTS) throw error;
    }
  }
  let browser;
  try {
    browser = await launchBrowser();
  } catch (error) {
    await service.stop();
    web.remove();
    throw error;
  }
  return {
    url: service.url,
    browser,
    async stop() {
      await browser.close().catch(() => undefined);
      await service.stop();
      web.remove();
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
export function useCounter(settings) {
  let counter;
  before(async () => {
    counter = await startCounter(settings);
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
