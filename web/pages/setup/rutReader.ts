// Reading a RUT the user picked: checked, read in this browser by the shared
// document readers (never uploaded), and turned into the identity fields.
import { readDocumentText } from "../../core/documents";
import { extractRutFields, type RutFields } from "./rutFields";

export const RUT_TYPES = ["application/pdf", "image/jpeg", "image/png", "image/webp"] as const;
export const MAX_RUT_BYTES = 8 * 1024 * 1024;

export const RUT_TEXTS = {
  wrongType: "Sube el RUT en PDF, JPG, PNG o WEBP.",
  tooLarge: "El RUT debe pesar menos de 8 MB.",
  preparing: "Preparando el RUT…",
  readingPdf: "Leyendo el PDF…",
  readingImage: "Leyendo la imagen…",
  organising: "Organizando los datos…",
  unsure: "No pudimos leer con seguridad la identidad del RUT. Prueba con un PDF original o completa los campos manualmente.",
  failed: "No pudimos leer el RUT. Completa los datos manualmente.",
} as const;

export const ocrStatus = (fraction: number) => `Leyendo el RUT… ${Math.round(fraction * 100)}%`;

/** The RUT's fields; rejects with the Spanish text to show. `onStatus` hears each stage. */
export async function readRut(file: File, onStatus: (status: string) => void, signal?: AbortSignal): Promise<RutFields> {
  if (!(RUT_TYPES as readonly string[]).includes(file.type)) throw new Error(RUT_TEXTS.wrongType);
  if (file.size > MAX_RUT_BYTES) throw new Error(RUT_TEXTS.tooLarge);
  onStatus(RUT_TEXTS.preparing);
  const isPdf = file.type === "application/pdf";
  onStatus(isPdf ? RUT_TEXTS.readingPdf : RUT_TEXTS.readingImage);
  const read = await readDocumentText(file, {
    ...(signal ? { signal } : {}),
    onProgress: (p) => {
      if (p.stage === "ocr") onStatus(ocrStatus(p.fraction));
    },
  });
  onStatus(RUT_TEXTS.organising);
  const fields = extractRutFields(read.text);
  if (!fields.nit || !fields.legalName) throw new Error(RUT_TEXTS.unsure);
  return fields;
}
