import { offlineSyncCoordinator } from "./offlineSyncCoordinator";

export const SYNC_INTERVAL_MS = 15_000;

let started = false;

// Runs once per page, in every setting; the coordinator's own guards decide
// whether a run does anything.
export function startSyncScheduler(): void {
  if (started || typeof window === "undefined") return;
  started = true;
  const run = () => {
    void offlineSyncCoordinator.flush();
  };
  window.addEventListener("online", run);
  window.addEventListener("offline", run);
  window.setInterval(run, SYNC_INTERVAL_MS);
}
