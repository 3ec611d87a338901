import { APP_VERSION } from "./config/buildSettings";
import { SyncIndicator } from "./sync/SyncIndicator";
import { useSyncSnapshot } from "./sync/useSyncSnapshot";

// Placeholder until the sign-in gate and the application shell arrive.
export function App() {
  const snapshot = useSyncSnapshot(undefined);
  return (
    <main className="app-placeholder">
      <h1>Quarvel POS</h1>
      <p>Versión {APP_VERSION}</p>
      <SyncIndicator snapshot={snapshot} />
    </main>
  );
}
