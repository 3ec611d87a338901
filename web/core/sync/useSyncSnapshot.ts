import { useEffect, useState } from "react";
import { offlineSyncCoordinator } from "./offlineSyncCoordinator";
import type { SyncSnapshot } from "./syncTypes";

export function useSyncSnapshot(tenantId: string | undefined): SyncSnapshot {
  const [snapshot, setSnapshot] = useState<SyncSnapshot>(() => offlineSyncCoordinator.getSnapshot());

  useEffect(() => {
    const unsubscribe = offlineSyncCoordinator.subscribe(() => setSnapshot(offlineSyncCoordinator.getSnapshot()));
    setSnapshot(offlineSyncCoordinator.getSnapshot());
    if (tenantId) {
      offlineSyncCoordinator.setTenant(tenantId).catch(() => {
        // A store failure here shows up in the next run's snapshot.
      });
    }
    return unsubscribe;
  }, [tenantId]);

  return snapshot;
}
