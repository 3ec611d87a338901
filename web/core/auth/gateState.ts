import type { PermissionSnapshot, TenantMembership } from "./authTypes";

export interface SignedInUser {
  id: string;
  email: string;
  isSuperAdmin: boolean;
}

export type GateState =
  | { kind: "configuration-error" }
  | { kind: "checking" }
  | { kind: "signed-out" }
  | { kind: "password-recovery" }
  | { kind: "loading-access" }
  | { kind: "access-error"; message: string }
  | { kind: "no-access" }
  | { kind: "offline-unlock" }
  | { kind: "offline-ready"; snapshot: PermissionSnapshot; selectedTenantId: string }
  | { kind: "ready"; user: SignedInUser; memberships: TenantMembership[]; selectedTenantId: string };

export type GateStateKind = GateState["kind"];

export const MEMBERSHIPS_READ_FAILED = "No pudimos consultar las empresas asignadas a tu usuario.";
export const RECOVERY_QUERY_PARAMETER = "password-recovery";

export function hasRecoveryQuery(): boolean {
  try {
    return new URLSearchParams(window.location.search).get(RECOVERY_QUERY_PARAMETER) === "1";
  } catch {
    return false;
  }
}

// Drops the recovery marker and the link's fragment, so a reload does not
// bring the new-password form back.
export function clearRecoveryAddress(): void {
  const url = new URL(window.location.href);
  url.searchParams.delete(RECOVERY_QUERY_PARAMETER);
  url.hash = "";
  window.history.replaceState(window.history.state, "", `${url.pathname}${url.search}`);
}
