// The files the document readers load at run time, copied into the build
// (and served by the development server) under one folder of the app's own
// origin: the OCR worker, its WebAssembly cores (the LSTM-only builds, with
// and without SIMD), the Spanish model from Debian's tesseract-ocr-spa, and
// pdf.js's image decoders. The folder's name carries a hash of the contents,
// so the service may cache it for good and a new model or core is a new name.
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";

export const SPANISH_MODEL_DIR = process.env.QPOS_TESSDATA_DIR ?? "/usr/share/tesseract-ocr/5/tessdata";

export interface ReaderAsset {
  /** Path below the readers' folder, as the page asks for it. */
  name: string;
  source: string;
}

export function readerAssetList(webDir: string): ReaderAsset[] {
  const modules = path.join(webDir, "node_modules");
  const core = (variant: string) => ({
    name: `ocr/tesseract-core${variant}-lstm.wasm.js`,
    source: path.join(modules, "tesseract.js-core", `tesseract-core${variant}-lstm.wasm.js`),
  });
  const pdfWasm = (file: string) => ({ name: `pdf/${file}`, source: path.join(modules, "pdfjs-dist", "wasm", file) });
  return [
    { name: "ocr/worker.min.js", source: path.join(modules, "tesseract.js", "dist", "worker.min.js") },
    core(""),
    core("-simd"),
    core("-relaxedsimd"),
    { name: "ocr/spa.traineddata", source: path.join(SPANISH_MODEL_DIR, "spa.traineddata") },
    pdfWasm("openjpeg.wasm"),
    pdfWasm("jbig2.wasm"),
    pdfWasm("qcms_bg.wasm"),
  ];
}

function readAll(assets: ReaderAsset[]): Map<string, Buffer> {
  const out = new Map<string, Buffer>();
  for (const asset of assets) {
    if (!existsSync(asset.source)) {
      const hint = asset.name.endsWith(".traineddata")
        ? "install Debian's tesseract-ocr-spa (scripts/bootstrap does) or set QPOS_TESSDATA_DIR"
        : "run npm ci in web/";
      throw new Error(`document readers: ${asset.source} is missing; ${hint}`);
    }
    out.set(asset.name, readFileSync(asset.source));
  }
  return out;
}

/** The readers' folder as the page addresses it, e.g. "/assets/readers-1a2b3c4d/". */
export function readerFolder(files: Map<string, Buffer>): string {
  const hash = createHash("sha256");
  for (const [name, bytes] of [...files].sort(([a], [b]) => a.localeCompare(b))) hash.update(name).update("\0").update(bytes);
  return `/assets/readers-${hash.digest("hex").slice(0, 10)}/`;
}

export function readerAssetsPlugin(webDir: string): Plugin {
  let files: Map<string, Buffer> | undefined;
  const load = () => (files ??= readAll(readerAssetList(webDir)));
  return {
    name: "quarvel-reader-assets",
    config() {
      return { define: { __QPOS_READER_ASSETS__: JSON.stringify(readerFolder(load())) } };
    },
    configureServer(server) {
      const folder = readerFolder(load());
      server.middlewares.use((req, res, next) => {
        const url = (req.url ?? "").split("?")[0]!;
        const bytes = url.startsWith(folder) ? load().get(url.slice(folder.length)) : undefined;
        if (!bytes) return next();
        const type = url.endsWith(".js") ? "text/javascript" : url.endsWith(".wasm") ? "application/wasm" : "application/octet-stream";
        res.setHeader("Content-Type", type);
        res.end(bytes);
      });
    },
    generateBundle() {
      const all = load();
      const folder = readerFolder(all).slice(1);
      for (const [name, source] of all) this.emitFile({ type: "asset", fileName: `${folder}${name}`, source });
    },
  };
}
