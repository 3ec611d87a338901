// Which reader a file goes to: by the extension of its name when the readers
// know it (compared in lower case, so "RESOLUCION.PDF" is a PDF), else by its
// type. Anything that is neither a PDF nor an image is read as text (XML and
// plain text alike); an image the OCR engine cannot open has no reader.
export type DocumentKind = "pdf" | "image" | "xml";

const IMAGE_EXTENSIONS = new Set(["jpg", "jpeg", "png", "webp", "tif", "tiff"]);
const IMAGE_TYPES = new Set(["image/jpeg", "image/png", "image/webp", "image/tiff"]);

export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot >= 0 ? name.slice(dot + 1).trim().toLowerCase() : "";
}

export function documentKind(name: string | undefined, type: string): DocumentKind | null {
  const extension = extensionOf(name ?? "");
  if (extension === "pdf") return "pdf";
  if (IMAGE_EXTENSIONS.has(extension)) return "image";
  const mime = (type.split(";")[0] ?? "").trim().toLowerCase();
  if (mime === "application/pdf") return "pdf";
  if (IMAGE_TYPES.has(mime)) return "image";
  if (mime.startsWith("image/")) return null;
  return "xml";
}
