import type { SupabaseClient } from "@supabase/supabase-js";
import { buildTenantBranding, type BrandingRow, type TenantBranding } from "../shell/branding";
import { OWNER_ROLE, type TenantMembership } from "./authTypes";

export const BRANDING_BUCKET = "tenant-branding";
export const SIGNED_URL_SECONDS = 3600;
export const TENANT_MANAGE_PERMISSION = "tenant.manage";

export type MembershipDraft = Omit<TenantMembership, "canManageBrand">;

function firstOf(value: unknown): Record<string, unknown> | null {
  const item = Array.isArray(value) ? value[0] : value;
  return typeof item === "object" && item !== null ? (item as Record<string, unknown>) : null;
}

// Rows that lack a role, a tenant or a tenant name cannot be worked in.
export function membershipsFromRows(rows: readonly unknown[]): MembershipDraft[] {
  const memberships: MembershipDraft[] = [];
  for (const raw of rows) {
    const row = firstOf(raw);
    if (!row || typeof row.role_key !== "string" || typeof row.tenant_id !== "string") continue;
    const tenant = firstOf(row.tenants);
    if (!tenant || typeof tenant.display_name !== "string") continue;
    const brandingRow = firstOf(tenant.tenant_branding) as BrandingRow | null;
    memberships.push({
      tenantId: row.tenant_id,
      tenantName: tenant.display_name,
      role: row.role_key,
      branding: buildTenantBranding(brandingRow, tenant.display_name),
    });
  }
  return memberships;
}

export async function readActiveMemberships(client: SupabaseClient, userId: string): Promise<MembershipDraft[]> {
  const { data, error } = await client
    .from("tenant_memberships")
    .select("role_key, tenant_id, tenants(display_name, tenant_branding(*))")
    .eq("user_id", userId)
    .eq("status", "active");
  if (error) throw error;
  return membershipsFromRows(Array.isArray(data) ? data : []);
}

async function rolesThatManageTenant(client: SupabaseClient, roles: string[]): Promise<Set<string> | null> {
  try {
    const { data, error } = await client
      .from("role_permissions")
      .select("role_key")
      .eq("permission_key", TENANT_MANAGE_PERMISSION)
      .in("role_key", roles);
    if (error || !Array.isArray(data)) return null;
    return new Set(data.map((row) => (row as { role_key?: unknown }).role_key).filter((r): r is string => typeof r === "string"));
  } catch {
    return null;
  }
}

export async function signLogoUrl(client: SupabaseClient, path: string): Promise<string | null> {
  try {
    const { data, error } = await client.storage.from(BRANDING_BUCKET).createSignedUrl(path, SIGNED_URL_SECONDS);
    return error || !data?.signedUrl ? null : data.signedUrl;
  } catch {
    return null;
  }
}

async function withSignedLogo(client: SupabaseClient, branding: TenantBranding): Promise<TenantBranding> {
  if (!branding.logoPath) return branding;
  const url = await signLogoUrl(client, branding.logoPath);
  return url ? { ...branding, logoUrl: url } : branding;
}

// The permission read and the logo signatures run side by side; a failure of
// either keeps what is already known.
export async function completeMemberships(client: SupabaseClient, drafts: MembershipDraft[]): Promise<TenantMembership[]> {
  const roles = [...new Set(drafts.map((m) => m.role))];
  const [managing, brandings] = await Promise.all([
    rolesThatManageTenant(client, roles),
    Promise.all(drafts.map((m) => withSignedLogo(client, m.branding))),
  ]);
  return drafts.map((m, index) => ({
    ...m,
    branding: brandings[index] ?? m.branding,
    canManageBrand: m.role === OWNER_ROLE || (managing !== null && managing.has(m.role)),
  }));
}

export function chooseTenant(memberships: readonly { tenantId: string }[], stored: string | null): string | undefined {
  if (stored && memberships.some((m) => m.tenantId === stored)) return stored;
  return memberships[0]?.tenantId;
}
