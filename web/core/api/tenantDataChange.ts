import { newUuid } from "../ids";

export type TenantDataTopic =
  | "advances"
  | "cash"
  | "commercial"
  | "inventory"
  | "operator-modules"
  | "portfolio"
  | "price-lists"
  | "product-groups"
  | "products"
  | "purchases"
  | "sales";

export interface TenantDataChangeMessage {
  occurredAt: number;
  originId: string;
  tenantId: string;
  topics: TenantDataTopic[];
}

export const TENANT_DATA_CHANGE_EVENT = "quarvel:tenant-data-change";
export const TENANT_DATA_CHANNEL = "quarvel-pos-tenant-data";

function makeOriginId(): string {
  try {
    if (typeof globalThis.crypto?.randomUUID === "function" || typeof globalThis.crypto?.getRandomValues === "function") {
      return newUuid();
    }
  } catch {
    // fall through to the time-based id
  }
  return `session-${Date.now()}-${Math.random()}`;
}

// Made once per page load; other pages tell our messages apart by it.
export const pageOriginId = makeOriginId();

let channel: BroadcastChannel | null | undefined;

function tenantDataChannel(): BroadcastChannel | null {
  if (channel === undefined) {
    channel = typeof BroadcastChannel === "function" ? new BroadcastChannel(TENANT_DATA_CHANNEL) : null;
    // Where the runtime supports it, an open channel must not keep it alive.
    (channel as { unref?: () => void } | null)?.unref?.();
  }
  return channel;
}

function uniqueTopics(topics: readonly TenantDataTopic[]): TenantDataTopic[] {
  return [...new Set(topics)];
}

export function broadcastTenantDataChange(tenantId: string, topics: readonly TenantDataTopic[]): void {
  if (typeof window === "undefined") return;
  const message: TenantDataChangeMessage = {
    occurredAt: Date.now(),
    originId: pageOriginId,
    tenantId,
    topics: uniqueTopics(topics),
  };
  window.dispatchEvent(new CustomEvent<TenantDataChangeMessage>(TENANT_DATA_CHANGE_EVENT, { detail: message }));
  tenantDataChannel()?.postMessage(message);
}

function matches(message: unknown, tenantId: string, topics: readonly TenantDataTopic[]): message is TenantDataChangeMessage {
  if (typeof message !== "object" || message === null) return false;
  const candidate = message as Partial<TenantDataChangeMessage>;
  return (
    candidate.tenantId === tenantId &&
    Array.isArray(candidate.topics) &&
    candidate.topics.some((topic) => topics.includes(topic))
  );
}

export function subscribeTenantDataChange(
  tenantId: string,
  topics: readonly TenantDataTopic[],
  callback: (message: TenantDataChangeMessage) => void,
): () => void {
  if (typeof window === "undefined") return () => {};
  const onWindowEvent = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (matches(detail, tenantId, topics)) callback(detail);
  };
  const onChannelMessage = (event: MessageEvent<unknown>) => {
    const data = event.data;
    if (matches(data, tenantId, topics) && data.originId !== pageOriginId) callback(data);
  };
  window.addEventListener(TENANT_DATA_CHANGE_EVENT, onWindowEvent);
  const shared = tenantDataChannel();
  shared?.addEventListener("message", onChannelMessage);
  return () => {
    window.removeEventListener(TENANT_DATA_CHANGE_EVENT, onWindowEvent);
    shared?.removeEventListener("message", onChannelMessage);
  };
}
