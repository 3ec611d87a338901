import { mkdirSync } from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";
import { chromiumPath } from "./binaries.mjs";
import { artifactsDir } from "./paths.mjs";

export { artifactsDir } from "./paths.mjs";

export async function launchBrowser() {
  const executablePath = chromiumPath();
  if (!executablePath) throw new Error("Chromium not found: install Debian's chromium package or set QPOS_CHROMIUM");
  return chromium.launch({
    executablePath,
    headless: true,
    // A fake microphone that needs no permission prompt, and audio that may
    // play without a click, for the assistant's voice notes and replies.
    args: [
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--lang=es-CO",
      "--use-fake-device-for-media-stream",
      "--use-fake-ui-for-media-stream",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
}

export async function newPage(browser, baseURL, viewport = { width: 1440, height: 900 }) {
  const context = await browser.newContext({ baseURL, viewport, locale: "es-CO", timezoneId: "America/Bogota" });
  const page = await context.newPage();
  return { context, page };
}

export async function screenshot(page, name) {
  mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: path.join(artifactsDir, `${name}.png`), fullPage: false });
}

// Waits for the page's running transitions and animations to end, so a
// screenshot shows where they land. Endless ones (a spinner) are not waited on.
export async function animationsDone(page) {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => Number.isFinite(animation.effect?.getComputedTiming().endTime))
        .map((animation) => animation.finished.catch(() => undefined)),
    ),
  );
}

export const MM = 96 / 25.4;

// Presses a document's print button with the print rules applied and returns
// the width the marked document takes on paper, read inside the print call
// (window.print is replaced, so no system dialog opens). The print bar itself
// is not on paper, so its button is pressed by event; hiding it takes the
// focus away, which is given back after.
export async function printedWidth(page, dialog, button) {
  await page.evaluate(() => {
    window.__focusBeforePrint = document.activeElement;
    window.__printedWidth = null;
    window.print = () => {
      window.__printedWidth = document.querySelector("[data-quarvel-print-target='true']")?.getBoundingClientRect().width ?? null;
    };
  });
  await page.emulateMedia({ media: "print" });
  try {
    await dialog.getByRole("button", { name: button, includeHidden: true }).dispatchEvent("click");
    await page.waitForFunction(() => window.__printedWidth !== null);
  } finally {
    await page.emulateMedia({ media: "screen" });
    await page.evaluate(() => window.__focusBeforePrint?.focus?.());
  }
  return page.evaluate(() => window.__printedWidth);
}
