// Reads the text of a document the user picked, in the page and on this
// machine: a PDF's text layer (pdf.js, first five pages), a PDF without one
// and images (JPEG, PNG, WebP, TIFF) through Spanish OCR of the (rendered)
// pages, and anything else, such as XML, as text.
//
// Failures: the promise rejects with one error class, DocumentReadError,
// whose `message` is a Spanish text to show as it is and whose `reason` tells
// which failure it was ("unsupported", "invalid_pdf", "protected_pdf",
// "unreadable", "aborted"). An abort through `signal` stops the readers and
// rejects with reason "aborted".
import { browserRuntime } from "./browserRuntime";
import { createDocumentReader, type DocumentText, type ReadProgress, type ReadableFile } from "./readDocument";

export type { DocumentText, ReadProgress as DocumentReadProgress } from "./readDocument";
export { DocumentReadError, type DocumentReadFailure } from "./errors";

const read = createDocumentReader(browserRuntime);

export function readDocumentText(
  file: ReadableFile,
  options?: { onProgress?: (p: ReadProgress) => void; signal?: AbortSignal },
): Promise<DocumentText> {
  return read(file, options);
}
