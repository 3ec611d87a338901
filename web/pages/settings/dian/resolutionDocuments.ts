// The tenant's resolution documents: rows of the hosted table, files in the
// private bucket, and their fields, which the page reads out of the file on
// this machine and records on the row.
import { readDocumentText } from "../../../core/documents";
import { getHostedAuthClient } from "../../../core/remote";
import { NOTHING_READ, extractResolutionFields } from "./resolutionFields";

export const NO_SECURE_CONNECTION = "La conexión segura del negocio no está disponible en este ambiente.";
const TABLE = "dian_numbering_resolution_documents";
const BUCKET = "dian-numbering-resolutions";
export const MAX_DOCUMENT_BYTES = 20 * 1024 * 1024;
const ACCEPTED = ["pdf", "jpg", "jpeg", "png", "webp", "tif", "tiff", "xml"];

const MIME: Record<string, string> = {
  pdf: "application/pdf",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
  tif: "image/tiff",
  tiff: "image/tiff",
  xml: "application/xml",
};

export interface ResolutionDocument {
  id: string;
  fileName: string;
  fileSizeBytes: number;
  storagePath: string;
  uploadStatus: string;
  resolutionStatus: string;
  authorizationNumber: string | null;
  prefix: string | null;
  rangeFrom: number | null;
  rangeTo: number | null;
  validFrom: string | null;
  validUntil: string | null;
  createdAt: string;
}

export const RESOLUTION_STATUS_LABELS: Record<string, string> = {
  active: "Activa",
  expired: "Vencida",
  future: "Próxima",
  pending_review: "Pendiente de revisión",
  revoked: "Revocada",
  superseded: "Reemplazada",
};

type Loose = Record<string, unknown>;
const text = (v: unknown) => (typeof v === "string" ? v : null);
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : null);

function documentOf(row: Loose): ResolutionDocument {
  return {
    id: text(row.id) ?? "",
    fileName: text(row.file_name) ?? "",
    fileSizeBytes: num(row.file_size_bytes) ?? 0,
    storagePath: text(row.storage_path) ?? "",
    uploadStatus: text(row.upload_status) ?? "",
    resolutionStatus: text(row.resolution_status) ?? "pending_review",
    authorizationNumber: text(row.authorization_number),
    prefix: text(row.prefix),
    rangeFrom: num(row.range_from),
    rangeTo: num(row.range_to),
    validFrom: text(row.valid_from),
    validUntil: text(row.valid_until),
    createdAt: text(row.created_at) ?? "",
  };
}

export function isComplete(d: ResolutionDocument): boolean {
  return Boolean(d.authorizationNumber && d.prefix && d.rangeFrom && d.rangeTo && d.validFrom && d.validUntil);
}

// "48 KB" below 1 MiB, else "1.5 MB".
export function sizeText(bytes: number): string {
  if (bytes < 1024 * 1024) return `${Math.ceil(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

function client() {
  const hosted = getHostedAuthClient();
  if (!hosted) throw new Error(NO_SECURE_CONNECTION);
  return hosted;
}

export async function listResolutionDocuments(tenantId: string): Promise<ResolutionDocument[]> {
  const { data, error } = await client()
    .from(TABLE)
    .select("id,file_name,file_size_bytes,storage_path,upload_status,resolution_status,authorization_number,prefix,range_from,range_to,valid_from,valid_until,created_at")
    .eq("tenant_id", tenantId)
    .eq("upload_status", "uploaded")
    .order("created_at", { ascending: false });
  if (error) throw new Error("No pudimos consultar las resoluciones guardadas.");
  return ((data ?? []) as Loose[]).map(documentOf);
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot >= 0 ? name.slice(dot + 1).toLowerCase() : "";
}

async function firstBytes(file: File, n: number): Promise<string> {
  const buffer = await file.slice(0, n).arrayBuffer();
  return String.fromCharCode(...new Uint8Array(buffer));
}

// The first file check that fails, or null.
export async function documentFileProblem(file: File): Promise<string | null> {
  const extension = extensionOf(file.name);
  if (!ACCEPTED.includes(extension)) return "Usa un documento DIAN en PDF, JPG, PNG, WebP, TIFF o XML.";
  if (file.size > MAX_DOCUMENT_BYTES) return "El documento DIAN debe pesar máximo 20 MB.";
  if (file.size === 0) return "El documento DIAN está vacío. Selecciona otro archivo.";
  if (extension === "pdf" && (await firstBytes(file, 5)) !== "%PDF-") return "El archivo seleccionado no contiene un PDF válido.";
  return null;
}

async function sha256Hex(file: File): Promise<string> {
  // A copy in this realm's own array: some hosts hand files over in another one.
  const bytes = Uint8Array.from(new Uint8Array(await file.arrayBuffer()));
  const digest = await crypto.subtle.digest("SHA-256", bytes);
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

function rpcMessage(error: unknown, fallback: string): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message !== "" ? message : fallback;
}

// The status the service gave the recorded fields (active, expired…).
function statusOf(data: unknown): string | null {
  return text((data as Loose | null)?.resolution_status);
}

// Reads the fields out of the document's file and keeps them on its row.
// Answers the document with the fields found (null for each one missing).
async function readAndRecord(tenantId: string, document: ResolutionDocument, file: Blob, signal?: AbortSignal): Promise<ResolutionDocument> {
  const named = new File([file], document.fileName, { type: file.type || MIME[extensionOf(document.fileName)] || "" });
  const read = await readDocumentText(named, signal ? { signal } : {});
  const fields = extractResolutionFields(read.text, document.fileName);
  if (!fields) throw new Error(NOTHING_READ);
  const { data, error } = await client().rpc("record_dian_resolution_fields", {
    p_tenant_id: tenantId,
    p_document_id: document.id,
    p_authorization_number: fields.authorizationNumber,
    p_prefix: fields.prefix,
    p_range_from: fields.rangeFrom,
    p_range_to: fields.rangeTo,
    p_valid_from: fields.validFrom,
    p_valid_until: fields.validUntil,
  });
  if (error) throw new Error(rpcMessage(error, "No pudimos leer la resolución."));
  return { ...document, ...fields, resolutionStatus: statusOf(data) ?? document.resolutionStatus };
}

// "Leer datos para numeración": the stored file, read again.
// `signal` stops the reading when the manager is left.
export async function readResolutionDocument(tenantId: string, document: ResolutionDocument, signal?: AbortSignal): Promise<ResolutionDocument> {
  const { data, error } = await client().storage.from(BUCKET).download(document.storagePath);
  if (error || !data) throw new Error("No pudimos leer la resolución.");
  return readAndRecord(tenantId, document, data, signal);
}

export interface UploadResult {
  document: ResolutionDocument;
  read: boolean;  // false: the reading failed and the document has no fields
}

export async function uploadResolutionDocument(tenantId: string, file: File, signal?: AbortSignal): Promise<UploadResult> {
  const hosted = client();
  const problem = await documentFileProblem(file);
  if (problem) throw new Error(problem);
  const extension = extensionOf(file.name);
  const registered = await hosted.rpc("register_dian_resolution_document", {
    p_tenant_id: tenantId,
    p_file_name: file.name.trim(),
    p_file_size_bytes: file.size,
    p_content_sha256: await sha256Hex(file),
  });
  if (registered.error) throw new Error(rpcMessage(registered.error, "No pudimos subir la resolución. Intenta nuevamente."));
  const row = (registered.data ?? {}) as Loose;
  const document = documentOf(row);
  const uploaded = await hosted.storage
    .from(BUCKET)
    .upload(document.storagePath, file, { cacheControl: "3600", contentType: MIME[extension] ?? "application/octet-stream", upsert: row.reused === true });
  if (uploaded.error) {
    await hosted.rpc("finish_dian_resolution_document", { p_tenant_id: tenantId, p_document_id: document.id, p_uploaded: false });
    throw new Error("No pudimos subir la resolución. Intenta nuevamente.");
  }
  const finished = await hosted.rpc("finish_dian_resolution_document", { p_tenant_id: tenantId, p_document_id: document.id, p_uploaded: true });
  if (finished.error) throw new Error(rpcMessage(finished.error, "No pudimos subir la resolución. Intenta nuevamente."));
  const done = { ...document, uploadStatus: "uploaded" };
  try {
    return { document: await readAndRecord(tenantId, done, file, signal), read: true };
  } catch {
    return { document: done, read: false };
  }
}
