// The login identity of the signed-in user (e-mail, user name, pending e-mail).
import { apiRequest, jsonInit } from "../request";

export interface LoginIdentity {
  email: string;
  username: string;
  pendingEmail: string | null;
}

export interface IdentityUpdate {
  identity: LoginIdentity;
  warning: string | null;
}

function identityOf(value: unknown): LoginIdentity {
  const v = (typeof value === "object" && value !== null ? value : {}) as Record<string, unknown>;
  return {
    email: typeof v.email === "string" ? v.email : "",
    username: typeof v.username === "string" ? v.username : "",
    pendingEmail: typeof v.pendingEmail === "string" && v.pendingEmail !== "" ? v.pendingEmail : null,
  };
}

export async function loadLoginIdentity(tenantId: string): Promise<LoginIdentity> {
  return identityOf(await apiRequest<unknown>("/v1/account/identity", tenantId));
}

// The answer carries the identity as it now stands and, when the service has
// something to say about it, a warning.
export async function saveLoginIdentity(
  tenantId: string,
  input: { email: string; username: string; currentPassword: string },
): Promise<IdentityUpdate> {
  const answer = await apiRequest<Record<string, unknown>>("/v1/account/identity", tenantId, jsonInit("PATCH", input));
  const identity = identityOf("identity" in answer ? answer.identity : answer);
  const warning = typeof answer.warning === "string" && answer.warning.trim() !== "" ? answer.warning : null;
  return { identity, warning };
}
