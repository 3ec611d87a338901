import type { TenantBranding } from "../shell/branding";

export interface TenantMembership {
  tenantId: string;
  tenantName: string;
  role: string;
  branding: TenantBranding;
  canManageBrand: boolean;
}

export interface PermissionSnapshot {
  email: string;
  expiresAt: string;
  issuedAt: string;
  memberships: TenantMembership[];
  selectedTenantId: string;
  userId: string;
  version: 1;
}

export interface AppSession {
  branding: TenantBranding;
  canManageBrand: boolean;
  role: string;
  tenantId: string;
  tenantName: string;
  email: string;
  userId: string;
  isOfflineSession: boolean;
  isSuperAdmin: boolean;
  isPublicPreview: boolean;
}

export type SignOut = () => Promise<void>;

export const OWNER_ROLE = "owner";
export const ANONYMOUS_EMAIL = "Usuario autenticado";
