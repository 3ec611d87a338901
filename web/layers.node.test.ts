// @vitest-environment node
// The layer rule of the interface (README.md, "Layers"): a back-office page
// reaches the shared core only through each core folder's public entry
// (core/<folder>/index.ts) or a single-file module such as core/ids.ts, never
// a file inside a folder; the core reaches the pages only where it loads
// them. Tests may mock a core file and use core/testing, so they are not read.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const webDir = path.dirname(fileURLToPath(import.meta.url));
const coreDir = path.join(webDir, "core");

const SPECIFIER = /\b(?:from|import)\s*\(?\s*"([^"]+)"/g;

/** The core internals a source file at `file` imports, as paths below core/. */
export function coreInternalsImported(file: string, source: string): string[] {
  const out: string[] = [];
  for (const match of source.matchAll(SPECIFIER)) {
    const specifier = match[1]!;
    if (!specifier.startsWith(".")) continue;
    const target = path.relative(coreDir, path.resolve(path.dirname(file), specifier));
    if (target.startsWith("..") || path.isAbsolute(target)) continue;
    const parts = target.split(path.sep);
    if (parts.length > 1 && parts[0] !== "testing" && !(parts.length === 2 && parts[1] === "index")) {
      out.push(parts.join("/"));
    }
  }
  return out;
}

/** The core files that load back-office screens or their workbook builders: the assistant's report workbooks, the entry (the setup wizard), the shell's page table and the invoicing task's views. */
const CORE_FILES_LOADING_PAGES = ["core/assistant/reportLoaders.ts", "core/entry/AppRoot.tsx", "core/sale/InvoicingModulePage.tsx", "core/shell/pageLoaders.ts"];

const PAGE_SPECIFIER = /\b(?:from|import)\s*\(?\s*"((?:\.\.\/)+pages\/[^"]+)"/;

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sources(full);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [full] : [];
  });
}

describe("layers of the interface", () => {
  it("tells an import through a folder's entry from one of a file inside it", () => {
    const page = path.join(webDir, "pages", "returns", "ReturnsPage.tsx");
    const source = [
      'import { formatCop } from "../../core/format";',
      'import { newUuid } from "../../core/ids";',
      'import { fakeNetwork } from "../../core/testing/fakeNetwork";',
      'import { formatCop as f } from "../../core/format/money";',
      'import type { Purchase } from "../../core/api/endpoints/purchasing";',
      'const lazy = () => import("../../core/sale/cartOps");',
      'export { plural } from "../../core/format/index";',
    ].join("\n");
    expect(coreInternalsImported(page, source)).toEqual(["format/money", "api/endpoints/purchasing", "sale/cartOps"]);
  });

  it("keeps every back-office page on the core folders' public entries", () => {
    const offenders = sources(path.join(webDir, "pages")).flatMap((file) =>
      coreInternalsImported(file, readFileSync(file, "utf8")).map((target) => `${path.relative(webDir, file)} → core/${target}`),
    );
    expect(offenders).toEqual([]);
  });

  it("lets the core reach the pages only where it loads them", () => {
    const loading = sources(coreDir)
      .filter((file) => PAGE_SPECIFIER.test(readFileSync(file, "utf8")))
      .map((file) => path.relative(webDir, file).split(path.sep).join("/"))
      .sort();
    expect(loading).toEqual(CORE_FILES_LOADING_PAGES);
  });
});
