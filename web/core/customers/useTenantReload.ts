import { useEffect, useRef, useState } from "react";
import { subscribeTenantDataChange, type TenantDataTopic } from "../api/tenantDataChange";

// Loads a page's data and loads it again whenever one of its topics changes,
// keeping only the answer of the latest load.
export function useTenantReload<T>(
  tenantId: string,
  topics: readonly TenantDataTopic[],
  load: () => Promise<T>,
): { data: T | undefined; error: unknown; loading: boolean; reload(): void } {
  const [data, setData] = useState<T | undefined>(undefined);
  const [error, setError] = useState<unknown>(undefined);
  const [loading, setLoading] = useState(true);
  const [round, setRound] = useState(0);
  const latest = useRef(0);
  const loader = useRef(load);
  loader.current = load;

  useEffect(() => {
    const mine = ++latest.current;
    setLoading(true);
    loader.current().then(
      (value) => {
        if (mine !== latest.current) return;
        setData(value);
        setError(undefined);
        setLoading(false);
      },
      (failure: unknown) => {
        if (mine !== latest.current) return;
        setError(failure);
        setLoading(false);
      },
    );
  }, [tenantId, round]);

  const topicKey = topics.join(",");
  useEffect(
    () => subscribeTenantDataChange(tenantId, topicKey.split(",") as TenantDataTopic[], () => setRound((n) => n + 1)),
    [tenantId, topicKey],
  );

  return { data, error, loading, reload: () => setRound((n) => n + 1) };
}
