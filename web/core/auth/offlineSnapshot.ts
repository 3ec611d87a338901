import type { OnlineSessionGrant } from "../desktop/offlineRecords";
import { isTenantBranding } from "../shell/branding";
import type { PermissionSnapshot, TenantMembership } from "./authTypes";

export const OFFLINE_GRANT_LIFETIME_MS = 86_400_000;
export const OFFLINE_AUTHORIZATION_EXPIRED = "La autorización offline venció. Conéctate para renovarla.";

export interface GrantCredentials {
  loginIdentifier: string;
  offlineUnlockSecret: string;
}

export interface GrantSubject {
  email: string;
  userId: string;
  memberships: TenantMembership[];
  selectedTenantId: string;
}

export function buildOnlineSessionGrant(subject: GrantSubject, credentials: GrantCredentials, now: Date): OnlineSessionGrant {
  const issuedAt = now.toISOString();
  const expiresAt = new Date(now.getTime() + OFFLINE_GRANT_LIFETIME_MS).toISOString();
  const snapshot: PermissionSnapshot = {
    email: subject.email,
    expiresAt,
    issuedAt,
    memberships: subject.memberships,
    selectedTenantId: subject.selectedTenantId,
    userId: subject.userId,
    version: 1,
  };
  return {
    expiresAt,
    loginIdentifier: credentials.loginIdentifier,
    offlineUnlockSecret: credentials.offlineUnlockSecret,
    permissionSnapshot: snapshot as unknown as Record<string, unknown>,
    tenantId: subject.selectedTenantId,
    userId: subject.userId,
  };
}

function membershipOf(value: unknown): TenantMembership | null {
  if (typeof value !== "object" || value === null) return null;
  const m = value as Record<string, unknown>;
  if (typeof m.tenantId !== "string" || typeof m.tenantName !== "string" || typeof m.role !== "string") return null;
  if (!isTenantBranding(m.branding)) return null;
  return {
    tenantId: m.tenantId,
    tenantName: m.tenantName,
    role: m.role,
    branding: m.branding,
    canManageBrand: m.canManageBrand === true,
  };
}

// The store hands back whatever was granted; only a complete snapshot that
// has not expired opens an offline session.
export function validPermissionSnapshot(value: unknown, now: Date): PermissionSnapshot | null {
  if (typeof value !== "object" || value === null) return null;
  const s = value as Record<string, unknown>;
  const texts = [s.email, s.expiresAt, s.issuedAt, s.selectedTenantId, s.userId];
  if (!texts.every((t) => typeof t === "string") || s.version !== 1) return null;
  const memberships = (Array.isArray(s.memberships) ? s.memberships : []).map(membershipOf).filter((m): m is TenantMembership => m !== null);
  if (memberships.length === 0 || !memberships.some((m) => m.tenantId === s.selectedTenantId)) return null;
  const expiry = Date.parse(s.expiresAt as string);
  if (!Number.isFinite(expiry) || expiry <= now.getTime()) return null;
  return {
    email: s.email as string,
    expiresAt: s.expiresAt as string,
    issuedAt: s.issuedAt as string,
    memberships,
    selectedTenantId: s.selectedTenantId as string,
    userId: s.userId as string,
    version: 1,
  };
}
