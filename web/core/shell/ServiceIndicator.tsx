import { useEffect, useState } from "react";
import { checkServiceHealth } from "../api/endpoints/publicService";

export type ServiceState = "checking" | "online" | "unavailable";

const LABELS: Record<ServiceState, string> = {
  checking: "API checking",
  online: "API conectada",
  unavailable: "API unavailable",
};

// One liveness probe when the shell starts; it does not poll.
export function useServiceState(): ServiceState {
  const [state, setState] = useState<ServiceState>("checking");
  useEffect(() => {
    let active = true;
    checkServiceHealth().then(
      () => active && setState("online"),
      () => active && setState("unavailable"),
    );
    return () => {
      active = false;
    };
  }, []);
  return state;
}

export function ServiceIndicator({ state }: { state: ServiceState }) {
  return (
    <div className="service-indicator" data-state={state}>
      <span className="service-indicator__dot" aria-hidden="true" />
      {LABELS[state]}
    </div>
  );
}
