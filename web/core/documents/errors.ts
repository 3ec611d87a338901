// The one failure of document reading: a Spanish message fit to show as it
// is, and a reason the caller may branch on.
export type DocumentReadFailure =
  | "unsupported" // a kind of file the readers do not open
  | "invalid_pdf" // not a PDF, or a damaged one
  | "protected_pdf" // the PDF asks for a password
  | "unreadable" // the reader opened the file but could not take text out of it
  | "aborted"; // the caller's signal stopped the reading

const MESSAGES: Record<DocumentReadFailure, string> = {
  unsupported: "Usa un documento en PDF, JPG, PNG, WebP, TIFF o XML.",
  invalid_pdf: "El archivo seleccionado no contiene un PDF válido.",
  protected_pdf: "El PDF está protegido con contraseña. Guárdalo sin contraseña e intenta de nuevo.",
  unreadable: "No pudimos leer el texto del documento.",
  aborted: "Se canceló la lectura del documento.",
};

export class DocumentReadError extends Error {
  readonly reason: DocumentReadFailure;

  constructor(reason: DocumentReadFailure, options?: { cause?: unknown }) {
    super(MESSAGES[reason], options);
    this.name = "DocumentReadError";
    this.reason = reason;
  }
}
