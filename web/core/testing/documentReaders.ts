// The document readers on node, for tests: pdf.js's legacy build (with its
// node canvas for rendering pages), tesseract.js in a worker thread with the
// Spanish model from the same Debian folder the build copies it from, and the
// Debian tools the tests make documents with (groff sets a text as a PDF,
// pdftoppm renders it as a picture). Use from a file that runs in the node
// environment (`// @vitest-environment node`).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { deflateSync } from "node:zlib";
import { SPANISH_MODEL_DIR } from "../../readerAssets.node";
import { createDocumentReader, type PdfLibrary, type ReaderRuntime } from "../documents/readDocument";
import { startTesseract } from "../documents/tesseractEngine";

const PDF_WASM_DIR = path.resolve(import.meta.dirname, "../../node_modules/pdfjs-dist/wasm") + "/";

export const nodeRuntime: ReaderRuntime = {
  async pdf(): Promise<PdfLibrary> {
    const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");
    return {
      getDocument: (params) => pdfjs.getDocument(params) as unknown as ReturnType<PdfLibrary["getDocument"]>,
      // Errors only: the fonts the test PDFs name but do not embed are
      // irrelevant to their text.
      options: { wasmUrl: PDF_WASM_DIR, verbosity: 0 },
    };
  },
  ocr: (onFraction) => startTesseract({ langPath: SPANISH_MODEL_DIR }, onFraction),
  pngOfCanvas: async (canvas) => new Uint8Array((canvas as { toBuffer(type: string): Buffer }).toBuffer("image/png")),
};

export const readDocumentTextOnNode = createDocumentReader(nodeRuntime);

/** A file as the page gets it from a file picker. */
export function fileOf(bytes: Uint8Array | string, name: string, type = ""): File {
  return new File([typeof bytes === "string" ? new TextEncoder().encode(bytes) : new Uint8Array(bytes)], name, { type });
}

export interface MadeDocuments {
  /** The text set by groff: a PDF with a text layer. */
  pdf: Uint8Array;
  /** Its first page rendered at 200 dpi by pdftoppm, as PNG, JPEG and TIFF. */
  png: Uint8Array;
  jpeg: Uint8Array;
  tiff: Uint8Array;
  /** The same page as a picture inside a PDF: a scan, without a text layer. */
  scannedPdf: Uint8Array;
}

/** The lines of `text` as one printed page, in the three forms a resolution reaches the page. */
export function makeDocuments(text: string): MadeDocuments {
  const dir = mkdtempSync(path.join(tmpdir(), "qpos-documents-"));
  try {
    const source = path.join(dir, "page.tr");
    writeFileSync(source, `.ll 7i\n.nf\n${text}\n`);
    const pdf = execFileSync("groff", ["-Kutf8", "-Tpdf", source], { maxBuffer: 16 << 20 });
    const pdfPath = path.join(dir, "page.pdf");
    writeFileSync(pdfPath, pdf);
    const page = path.join(dir, "page");
    for (const format of [["-png"], ["-jpeg"], ["-tiff", "-tiffcompression", "lzw"], ["-gray"]])
      execFileSync("pdftoppm", ["-r", "200", ...format, "-singlefile", pdfPath, page]);
    const bytes = (extension: string) => new Uint8Array(readFileSync(`${page}.${extension}`));
    return {
      pdf: new Uint8Array(pdf),
      png: bytes("png"),
      jpeg: bytes("jpg"),
      tiff: bytes("tif"),
      scannedPdf: pdfOfGrayImage(readFileSync(`${page}.pgm`), 200),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A one-page PDF holding a binary PGM ("P5") picture as its only content.
function pdfOfGrayImage(pgm: Buffer, dpi: number): Uint8Array {
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(pgm.toString("latin1", 0, 64));
  if (!header) throw new Error("not a binary PGM");
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = deflateSync(pgm.subarray(header[0].length));
  const [w, h] = [(width * 72) / dpi, (height * 72) / dpi];
  const draw = Buffer.from(`q ${w.toFixed(2)} 0 0 ${h.toFixed(2)} 0 0 cm /Im0 Do Q`);
  const objects: Buffer[] = [
    Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
    Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
    Buffer.from(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${w.toFixed(2)} ${h.toFixed(2)}] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>`),
    Buffer.concat([
      Buffer.from(`<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length ${pixels.length} >>\nstream\n`),
      pixels,
      Buffer.from("\nendstream"),
    ]),
    Buffer.concat([Buffer.from(`<< /Length ${draw.length} >>\nstream\n`), draw, Buffer.from("\nendstream")]),
  ];
  return assemblePdf(objects);
}

/**
 * A one-page PDF that asks for a password to open (the standard security
 * handler, with an owner and a user password neither of which is empty).
 */
export function passwordProtectedPdf(): Uint8Array {
  const bytes = (n: number, seed: number) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 37 + seed) & 0xff)).toString("hex");
  return assemblePdf(
    [
      Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
      Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
      Buffer.from("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"),
      Buffer.from(`<< /Filter /Standard /V 1 /R 2 /O <${bytes(32, 1)}> /U <${bytes(32, 2)}> /P -4 >>`),
    ],
    `/Encrypt 4 0 R /ID [<${bytes(16, 3)}> <${bytes(16, 3)}>]`,
  );
}

// Numbered objects (the first is the catalogue) with their cross-reference table.
function assemblePdf(objects: Buffer[], trailer = ""): Uint8Array {
  const parts: Buffer[] = [Buffer.from("%PDF-1.4\n")];
  const offsets: number[] = [];
  let size = parts[0]!.length;
  objects.forEach((body, i) => {
    offsets.push(size);
    const object = Buffer.concat([Buffer.from(`${i + 1} 0 obj\n`), body, Buffer.from("\nendobj\n")]);
    parts.push(object);
    size += object.length;
  });
  const xref = [`xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`, ...offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`)].join("");
  parts.push(Buffer.from(`${xref}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R ${trailer}>>\nstartxref\n${size}\n%%EOF\n`));
  return new Uint8Array(Buffer.concat(parts));
}
