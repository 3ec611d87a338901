import type { SupabaseClient } from "@supabase/supabase-js";
import { BRANDING_BUCKET, signLogoUrl } from "../auth/memberships";
import { newUuid } from "../ids";

export const LOGO_UPLOAD_FAILED = "No pudimos subir el logo. Intenta nuevamente.";
export const LOGO_UPLOAD_INTERRUPTED = "Se interrumpió la carga. Intenta nuevamente.";
export const LOGO_NOT_ACTIVATED = "El archivo subió, pero no pudimos activarlo.";
export const LOGO_SAVED_RELOAD = "El logo se guardó. Recarga la página para verlo.";
export const LOGO_UPDATED = "Logo actualizado en el panel y los documentos.";

export class LogoUploadError extends Error {
  override readonly name = "LogoUploadError";
}

export interface UploadedLogo {
  logoPath: string;
  logoUrl: string | null;
}

function interrupted(error: unknown): boolean {
  if (error instanceof TypeError) return true;
  if (error instanceof DOMException && (error.name === "AbortError" || error.name === "NetworkError")) return true;
  const original = (error as { originalError?: unknown } | null)?.originalError;
  return original !== undefined && original !== error && interrupted(original);
}

export async function uploadTenantLogo(client: SupabaseClient, tenantId: string, userId: string, file: File): Promise<UploadedLogo> {
  const logoPath = `${tenantId}/logos/${newUuid()}`;
  try {
    const { error } = await client.storage.from(BRANDING_BUCKET).upload(logoPath, file, { cacheControl: "3600", contentType: file.type, upsert: false });
    if (error) throw error;
  } catch (failure) {
    throw new LogoUploadError(interrupted(failure) ? LOGO_UPLOAD_INTERRUPTED : LOGO_UPLOAD_FAILED);
  }
  // The row is asked back so that an update which matched nothing is not
  // taken for a success.
  try {
    const { data, error } = await client
      .from("tenant_branding")
      .update({ logo_path: logoPath, updated_by: userId })
      .eq("tenant_id", tenantId)
      .select("logo_path");
    if (error || !Array.isArray(data) || data.length === 0) throw new Error("not activated");
  } catch {
    throw new LogoUploadError(LOGO_NOT_ACTIVATED);
  }
  return { logoPath, logoUrl: await signLogoUrl(client, logoPath) };
}
