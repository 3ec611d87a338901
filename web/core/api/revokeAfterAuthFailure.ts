import { DesktopOfflineBridge } from "../desktop/offlineBridge";
import type { ExpectedScope } from "../desktop/offlineRecords";
import { isDesktopShell } from "../desktop/shell";
import { clearBootstrapMemos } from "./bootstrapMemo";
import { raisePermissionEpoch } from "./permissionEpoch";

export interface AuthFailureScope {
  tenantId: string;
  userId: string | undefined;
}

// An account that lost access must not be unlockable offline afterwards, so
// the grant of that user goes with the memos.
export async function revokeAfterAuthFailure(scope: AuthFailureScope): Promise<void> {
  raisePermissionEpoch();
  clearBootstrapMemos();
  // Without a user there is no scope to name, and an unscoped logout would
  // revoke whichever grant happens to be active.
  if (!isDesktopShell() || !scope.userId) return;
  const expectedScope: ExpectedScope = { tenantId: scope.tenantId, userId: scope.userId };
  try {
    await DesktopOfflineBridge.logout(true, expectedScope);
  } catch {
    // The store may have no active session or another scope; nothing to undo.
  }
}
