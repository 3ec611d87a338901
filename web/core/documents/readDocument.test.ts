// @vitest-environment node
// The real readers on documents the test makes: a PDF set by groff, the same
// page as PNG, JPEG and TIFF pictures and as a scanned PDF without a text
// layer.
import { describe, expect, it } from "vitest";
import { fileOf, makeDocuments, passwordProtectedPdf, readDocumentTextOnNode as read } from "../testing/documentReaders";
import { DocumentReadError } from "./errors";
import type { ReadProgress } from "./readDocument";

const PAGE = ["Resolución de prueba número 18764000001234", "Prefijo: SETP", "Lectura en español: año, señal"].join("\n");
const made = makeDocuments(PAGE);
const squash = (s: string) => s.replace(/\s+/g, " ").trim();

describe("reading a document's text", () => {
  it.each([
    ["a PDF's text layer", fileOf(made.pdf, "Resolución.PDF"), "pdf_text", "pdf"],
    ["a PNG through Spanish OCR", fileOf(made.png, "foto.png", "image/png"), "ocr", "ocr"],
    ["a JPEG named in capitals", fileOf(made.jpeg, "FOTO.JPEG"), "ocr", "ocr"],
    ["a TIFF scan", fileOf(made.tiff, "escaneo.tif", "image/tiff"), "ocr", "ocr"],
    ["a scanned PDF through OCR of its rendered page", fileOf(made.scannedPdf, "escaneo.pdf"), "ocr", "ocr"],
    ["a nameless PDF by its type", new Blob([made.pdf as BlobPart], { type: "application/pdf" }), "pdf_text", "pdf"],
  ] as const)("reads %s", async (_what, file, method, stage) => {
    const progress: ReadProgress[] = [];
    const result = await read(file, { onProgress: (p) => progress.push(p) });
    expect(result.method).toBe(method);
    expect(squash(result.text)).toContain("Resolución de prueba número 18764000001234 Prefijo: SETP Lectura en español: año, señal");
    expect(progress.at(-1)).toEqual({ stage, fraction: 1 });
  });

  it("reads XML and other text as it is, UTF-8 or Latin-1", async () => {
    const xml = '<?xml version="1.0"?><Resolucion prefijo="FE">Número 18764000001234</Resolucion>';
    expect(await read(fileOf(xml, "dian.XML"))).toEqual({ text: xml, method: "xml" });
    const latin1 = new Uint8Array([...Buffer.from("N", "latin1"), 0xfa, ...Buffer.from("mero", "latin1")]);
    expect(await read(fileOf(latin1, "viejo.xml"))).toEqual({ text: "Número", method: "xml" });
  });

  it.each([
    ["bytes that are not a PDF", fileOf("<html>hola</html>", "resolucion.pdf"), "invalid_pdf", "El archivo seleccionado no contiene un PDF válido."],
    ["a PDF that asks for a password", fileOf(passwordProtectedPdf(), "protegido.pdf"), "protected_pdf", "El PDF está protegido con contraseña. Guárdalo sin contraseña e intenta de nuevo."],
    ["an image the OCR engine does not open", new Blob(["x"], { type: "image/heic" }), "unsupported", "Usa un documento en PDF, JPG, PNG, WebP, TIFF o XML."],
    ["a picture that is not one", fileOf("no es una imagen", "foto.jpg"), "unreadable", "No pudimos leer el texto del documento."],
  ] as const)("fails with a Spanish message on %s", async (_what, file, reason, message) => {
    const failure = await read(file).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(DocumentReadError);
    expect(failure).toMatchObject({ reason, message });
  });

  it("stops when the caller aborts, before or during the OCR", async () => {
    const before = new AbortController();
    before.abort();
    await expect(read(fileOf(made.png, "foto.png"), { signal: before.signal })).rejects.toMatchObject({ reason: "aborted" });
    const during = new AbortController();
    const reading = read(fileOf(made.png, "foto.png"), {
      signal: during.signal,
      onProgress: (p) => p.stage === "ocr" && during.abort(),
    });
    await expect(reading).rejects.toMatchObject({ reason: "aborted" });
  });
});
