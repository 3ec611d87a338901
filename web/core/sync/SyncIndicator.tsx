import { SYNC_PHASE_LABELS, syncAccessibleLabel, syncDetailText } from "./syncIndicatorText";
import type { SyncSnapshot } from "./syncTypes";
import "./SyncIndicator.css";

export interface SyncIndicatorProps {
  snapshot: SyncSnapshot;
}

export function SyncIndicator({ snapshot }: SyncIndicatorProps) {
  const detail = syncDetailText(snapshot);
  return (
    <div
      className="sync-indicator"
      role="status"
      aria-label={syncAccessibleLabel(snapshot)}
      title={detail}
      data-state={snapshot.phase}
    >
      <span className="sync-indicator__dot" aria-hidden="true" />
      <span className="sync-indicator__text">
        <strong className="sync-indicator__label">{SYNC_PHASE_LABELS[snapshot.phase]}</strong>
        <span className="sync-indicator__detail">{detail}</span>
      </span>
      {snapshot.pendingCount > 0 ? (
        <span className="sync-indicator__badge" aria-hidden="true">
          {snapshot.pendingCount}
        </span>
      ) : null}
    </div>
  );
}
