// The readers as the page runs them. Everything comes from the app's own
// origin: pdf.js and its worker from the build's assets, the OCR worker, its
// WebAssembly cores and the Spanish model from the folder the build copies
// them into (readerAssets.node.ts). Nothing is fetched from elsewhere and
// nothing is kept in the browser's storage.
import pdfWorkerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { PdfLibrary, ReaderRuntime } from "./readDocument";
import { startTesseract } from "./tesseractEngine";

const ASSETS = __QPOS_READER_ASSETS__;

export const browserRuntime: ReaderRuntime = {
  async pdf(): Promise<PdfLibrary> {
    const pdfjs = await import("pdfjs-dist");
    pdfjs.GlobalWorkerOptions.workerSrc = pdfWorkerUrl;
    return {
      getDocument: (params) => pdfjs.getDocument(params) as unknown as ReturnType<PdfLibrary["getDocument"]>,
      options: { wasmUrl: `${ASSETS}pdf/` },
    };
  },

  ocr: (onFraction) =>
    startTesseract(
      // A worker started from its own address, not from a blob: one.
      { workerPath: `${ASSETS}ocr/worker.min.js`, corePath: `${ASSETS}ocr/`, langPath: `${ASSETS}ocr`, workerBlobURL: false },
      onFraction,
    ),

  async pngOfCanvas(canvas) {
    const blob = await new Promise<Blob | null>((resolve) => (canvas as HTMLCanvasElement).toBlob(resolve, "image/png"));
    if (!blob) throw new Error("the page could not be rendered");
    return new Uint8Array(await blob.arrayBuffer());
  },
};
