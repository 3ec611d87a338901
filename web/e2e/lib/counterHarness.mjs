import { findBinary } from "./binaries.mjs";
import { buildWebFor } from "./buildWeb.mjs";
import { launchBrowser } from "./browser.mjs";
import { freePort, startService } from "./service.mjs";

export const DEMO_PASSWORD = process.env.QUARVEL_DEMO_PASSWORD ?? "demo1234";

// One local service with the demo business, serving an interface built for
// its address, and one browser; both are stopped by `stop`.
export async function startCounter() {
  const binary = findBinary("quarvel-pos-service", "QPOS_SERVICE_BIN");
  if (!binary) throw new Error("quarvel-pos-service not found: build it (make build) or set QPOS_SERVICE_BIN");
  const port = await freePort();
  const { outDir } = buildWebFor(port);
  const service = await startService({ binary, port, webRoot: outDir });
  let browser;
  try {
    browser = await launchBrowser();
  } catch (error) {
    await service.stop();
    throw error;
  }
  return {
    url: service.url,
    browser,
    async stop() {
      await browser.close().catch(() => undefined);
      await service.stop();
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
