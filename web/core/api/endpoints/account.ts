import { apiRequest, jsonInit } from "../request";

export interface AccountIdentity {
  email: string;
  username: string;
  pendingEmail?: string | null;
}

export function getAccountIdentity(tenantId: string): Promise<AccountIdentity> {
  return apiRequest<AccountIdentity>("/v1/account/identity", tenantId);
}

export function updateAccountIdentity(
  tenantId: string,
  input: { email: string; username: string; currentPassword: string },
): Promise<AccountIdentity> {
  return apiRequest<AccountIdentity>("/v1/account/identity", tenantId, jsonInit("PATCH", input));
}
