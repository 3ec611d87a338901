// @vitest-environment node
// The fields of a resolution, read from the shared table of texts and from
// what the real readers make of documents this test makes: the authority's
// form set as a PDF by groff, the same page rendered as a PNG by pdftoppm,
// and that picture inside a PDF without a text layer (a scan).
import { describe, expect, it } from "vitest";
import { fileOf, makeDocuments, readDocumentTextOnNode } from "../../../core/testing/documentReaders";
import { sharedCases } from "../../../core/testing/sharedCases";
import { extractResolutionFields, normaliseResolutionText } from "./resolutionFields";

const { cases } = sharedCases("resolution_fields");

describe("fields of a resolution text", () => {
  it.each(cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(extractResolutionFields(c.text, c.fileName)).toEqual(c.fields);
  });

  it("normalises non-breaking spaces and runs of white space", () => {
    expect(normaliseResolutionText(" Prefijo:\u00a0FE\n\n\tRango  desde 1 ")).toBe("Prefijo: FE Rango desde 1");
  });
});

describe("fields of documents read by the real readers", () => {
  const form = cases[0]!;
  const made = makeDocuments(form.text);

  it.each([
    ["the PDF's text layer", fileOf(made.pdf, "Resolución FE.PDF"), "pdf_text"],
    ["the PNG through Spanish OCR", fileOf(made.png, "foto resolución.png", "image/png"), "ocr"],
    ["the scanned PDF through OCR of its page", fileOf(made.scannedPdf, "escaneo.pdf", "application/pdf"), "ocr"],
  ] as const)("%s yields the form's fields", async (_what, file, method) => {
    const read = await readDocumentTextOnNode(file);
    expect(read.method).toBe(method);
    expect(extractResolutionFields(read.text, file.name), read.text).toEqual(form.fields);
  });
});
