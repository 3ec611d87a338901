import { useEffect } from "react";
import { isDesktopShell } from "../desktop/shell";
import { createCloudSyncTransport, type CloudSyncTransport } from "./cloudSyncTransport";
import { offlineSyncCoordinator, type OfflineSyncCoordinator } from "./offlineSyncCoordinator";

export interface CloudSyncSession {
  tenantId: string;
  isOfflineSession: boolean;
}

// Called by the application shell whenever the session's tenant or offline
// flag changes; the returned function turns the transport off again.
export function enableCloudSync(
  session: CloudSyncSession,
  coordinator: OfflineSyncCoordinator = offlineSyncCoordinator,
  makeTransport: () => CloudSyncTransport = createCloudSyncTransport,
): () => void {
  let active = true;
  coordinator.configureCloudTransport(null);
  const online = typeof navigator === "undefined" || navigator.onLine !== false;
  if (isDesktopShell() && !session.isOfflineSession && online) {
    const transport = makeTransport();
    transport.offlineCapabilities(session.tenantId).then(
      (capabilities) => {
        if (!active || !capabilities.cloudWorkerReady) return;
        coordinator.configureCloudTransport(transport);
        void coordinator.flush();
      },
      () => {
        if (active) coordinator.configureCloudTransport(null);
      },
    );
  }
  return () => {
    active = false;
    coordinator.configureCloudTransport(null);
  };
}

// The application shell's hook: the transport follows the session's tenant and
// offline flag and is turned off when the shell unmounts.
export function useCloudSync(session: CloudSyncSession | null): void {
  const tenantId = session?.tenantId;
  const isOfflineSession = session?.isOfflineSession;
  useEffect(() => {
    if (tenantId === undefined || isOfflineSession === undefined) return undefined;
    return enableCloudSync({ tenantId, isOfflineSession });
  }, [tenantId, isOfflineSession]);
}
