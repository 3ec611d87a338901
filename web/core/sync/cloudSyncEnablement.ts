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
