// Reading a document's text: a PDF's text layer through pdf.js (the first
// five pages, each page's text items joined by spaces, pages by a line break),
// a PDF without a text layer and any image through Spanish OCR, anything else
// as UTF-8 text. The platform part (where pdf.js, the OCR worker and its model
// come from) is a ReaderRuntime, so the same reading runs in the page and,
// in the tests, on node.
import { DocumentReadError } from "./errors";
import { documentKind } from "./kind";

export type DocumentText = { text: string; method: "pdf_text" | "ocr" | "xml" };
export type ReadProgress = { stage: "pdf" | "ocr" | "xml"; fraction: number };
export type ReadOptions = { onProgress?: (p: ReadProgress) => void; signal?: AbortSignal };
export type ReadableFile = Blob & { name?: string; type: string };

export const MAX_PDF_PAGES = 5;

export interface OcrEngine {
  /** The text of an image file's bytes (PNG, JPEG, WebP, TIFF). */
  recognize(image: Uint8Array): Promise<string>;
  terminate(): Promise<void>;
}

/** The part of pdf.js the reading uses, with the loading options of the platform. */
export interface PdfLibrary {
  getDocument(params: Record<string, unknown>): PdfLoadingTask;
  options: Record<string, unknown>;
}
export interface PdfLoadingTask {
  promise: Promise<PdfDocument>;
  destroy(): Promise<void>;
}
export interface PdfDocument {
  numPages: number;
  getPage(n: number): Promise<PdfPage>;
  canvasFactory: unknown;
}
export interface PdfPage {
  getTextContent(): Promise<{ items: ReadonlyArray<object> }>;
  getViewport(p: { scale: number }): { width: number; height: number };
  render(p: Record<string, unknown>): { promise: Promise<void> };
  cleanup(): void;
}

export interface ReaderRuntime {
  pdf(): Promise<PdfLibrary>;
  /** A started OCR engine with the Spanish model; `onFraction` hears its recognition progress. */
  ocr(onFraction: (fraction: number) => void): Promise<OcrEngine>;
  /** A page rendered by pdf.js on the platform's canvas, as PNG bytes. */
  pngOfCanvas(canvas: unknown): Promise<Uint8Array>;
}

// About 200 dots per inch, enough for the OCR engine on printed text, and no
// side above 4000 pixels so one page stays within the platform's canvas limits.
const RENDER_SCALE = 200 / 72;
const MAX_RENDER_SIDE = 4000;

// A text layer that holds no letter or digit (a scan saved as PDF, or one
// with only blank items) is no text layer.
const HAS_TEXT = /[\p{L}\p{N}]/u;

function stopIfAborted(signal: AbortSignal | undefined) {
  if (signal?.aborted) throw new DocumentReadError("aborted");
}

function pdfFailure(error: unknown): DocumentReadError {
  if (error instanceof DocumentReadError) return error;
  const name = (error as { name?: unknown } | null)?.name;
  if (name === "PasswordException") return new DocumentReadError("protected_pdf", { cause: error });
  if (name === "InvalidPDFException") return new DocumentReadError("invalid_pdf", { cause: error });
  return new DocumentReadError("unreadable", { cause: error });
}

function itemText(item: object): string {
  return "str" in item && typeof item.str === "string" ? item.str : "";
}

async function withOcr<T>(
  runtime: ReaderRuntime,
  onFraction: (fraction: number) => void,
  signal: AbortSignal | undefined,
  use: (engine: OcrEngine) => Promise<T>,
): Promise<T> {
  stopIfAborted(signal);
  let engine: OcrEngine;
  try {
    engine = await runtime.ocr(onFraction);
  } catch (error) {
    throw new DocumentReadError("unreadable", { cause: error });
  }
  // An abort ends the engine at once and the reading with it: a recognition
  // in flight on a terminated engine never answers.
  let onAbort = () => {};
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      void engine.terminate().catch(() => undefined);
      reject(new DocumentReadError("aborted"));
    };
  });
  signal?.addEventListener("abort", onAbort, { once: true });
  const work = (async () => {
    stopIfAborted(signal);
    return use(engine);
  })();
  // Whichever loses the race below is settled later or never; neither may
  // surface as an unhandled rejection.
  work.catch(() => undefined);
  aborted.catch(() => undefined);
  try {
    return await Promise.race([work, aborted]);
  } catch (error) {
    if (signal?.aborted) throw error instanceof DocumentReadError && error.reason === "aborted" ? error : new DocumentReadError("aborted", { cause: error });
    throw error instanceof DocumentReadError ? error : new DocumentReadError("unreadable", { cause: error });
  } finally {
    signal?.removeEventListener("abort", onAbort);
    if (!signal?.aborted) await engine.terminate().catch(() => undefined);
  }
}

async function readPdf(runtime: ReaderRuntime, file: Blob, options: ReadOptions): Promise<DocumentText> {
  const { onProgress, signal } = options;
  let library: PdfLibrary;
  try {
    library = await runtime.pdf();
  } catch (error) {
    throw new DocumentReadError("unreadable", { cause: error });
  }
  stopIfAborted(signal);
  const data = new Uint8Array(await file.arrayBuffer());
  // Fonts are never compiled to code: the font renderer's eval path stays off.
  const task = library.getDocument({ ...library.options, data, isEvalSupported: false });
  const onAbort = () => void task.destroy().catch(() => undefined);
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    const document = await task.promise;
    const pages = Math.min(document.numPages, MAX_PDF_PAGES);
    const texts: string[] = [];
    onProgress?.({ stage: "pdf", fraction: 0 });
    for (let n = 1; n <= pages; n += 1) {
      stopIfAborted(signal);
      const page = await document.getPage(n);
      const content = await page.getTextContent();
      texts.push(content.items.map(itemText).join(" "));
      page.cleanup();
      onProgress?.({ stage: "pdf", fraction: n / pages });
    }
    const text = texts.join("\n");
    if (HAS_TEXT.test(text)) return { text, method: "pdf_text" };
    return await ocrPdfPages(runtime, document, pages, options);
  } catch (error) {
    if (signal?.aborted) throw new DocumentReadError("aborted", { cause: error });
    throw pdfFailure(error);
  } finally {
    signal?.removeEventListener("abort", onAbort);
    await task.destroy().catch(() => undefined);
  }
}

type CanvasAndContext = { canvas: unknown; context: unknown };
type CanvasFactory = {
  create(width: number, height: number): CanvasAndContext;
  destroy(c: CanvasAndContext): void;
};

async function ocrPdfPages(runtime: ReaderRuntime, document: PdfDocument, pages: number, options: ReadOptions): Promise<DocumentText> {
  const { onProgress, signal } = options;
  let current = 0;
  const report = (fraction: number) => onProgress?.({ stage: "ocr", fraction: (current + fraction) / pages });
  const texts = await withOcr(runtime, report, signal, async (engine) => {
    const out: string[] = [];
    const factory = document.canvasFactory as CanvasFactory;
    report(0);
    for (current = 0; current < pages; current += 1) {
      stopIfAborted(signal);
      const page = await document.getPage(current + 1);
      const unit = page.getViewport({ scale: 1 });
      const scale = Math.min(RENDER_SCALE, MAX_RENDER_SIDE / Math.max(unit.width, unit.height));
      const viewport = page.getViewport({ scale });
      const target = factory.create(Math.ceil(viewport.width), Math.ceil(viewport.height));
      try {
        await page.render({ canvas: target.canvas, canvasContext: target.context, viewport }).promise;
        out.push(await engine.recognize(await runtime.pngOfCanvas(target.canvas)));
      } finally {
        factory.destroy(target);
        page.cleanup();
      }
      report(1);
    }
    return out;
  });
  return { text: texts.join("\n"), method: "ocr" };
}

async function readImage(runtime: ReaderRuntime, file: Blob, options: ReadOptions): Promise<DocumentText> {
  const { onProgress, signal } = options;
  const report = (fraction: number) => onProgress?.({ stage: "ocr", fraction });
  const text = await withOcr(runtime, report, signal, async (engine) => {
    report(0);
    const recognized = await engine.recognize(new Uint8Array(await file.arrayBuffer()));
    report(1);
    return recognized;
  });
  return { text, method: "ocr" };
}

async function readXml(file: Blob, options: ReadOptions): Promise<DocumentText> {
  options.onProgress?.({ stage: "xml", fraction: 0 });
  const bytes = await file.arrayBuffer();
  stopIfAborted(options.signal);
  let text: string;
  try {
    text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    // Not UTF-8: an older export in Latin-1, which decodes every byte.
    text = new TextDecoder("windows-1252").decode(bytes);
  }
  options.onProgress?.({ stage: "xml", fraction: 1 });
  return { text, method: "xml" };
}

export function createDocumentReader(runtime: ReaderRuntime) {
  return async function readDocumentText(file: ReadableFile, options: ReadOptions = {}): Promise<DocumentText> {
    stopIfAborted(options.signal);
    const kind = documentKind(file.name, file.type);
    if (kind === null) throw new DocumentReadError("unsupported");
    if (kind === "pdf") return readPdf(runtime, file, options);
    if (kind === "image") return readImage(runtime, file, options);
    return readXml(file, options);
  };
}
