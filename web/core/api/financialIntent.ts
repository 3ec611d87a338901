import { newUuid } from "../ids";
import { readHostedSession } from "../remote/hostedAuth";
import { SIGN_IN_REQUIRED_MESSAGE } from "./errors";

// A money-moving request keeps its request id in local storage until the
// service confirms it, so a retry after a failure or a reload repeats the same
// id and the service applies the request once.

export const FINANCIAL_INTENT_PREFIX = "quarvel:financial-intent:";

export interface FinancialIntent {
  id: string;
  acknowledge(): void;
}

type Body = Record<string, unknown>;

async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function financialIntentKey(scope: string, body: Body): Promise<string> {
  const { requestId: _requestId, advanceRequestId: _advanceRequestId, ...content } = body;
  return `${FINANCIAL_INTENT_PREFIX}${scope}:${await sha256Hex(JSON.stringify(content))}`;
}

async function underLock<T>(name: string, work: () => T): Promise<T> {
  const locks = typeof navigator !== "undefined" ? navigator.locks : undefined;
  if (locks && typeof locks.request === "function") {
    return (await locks.request(name, { mode: "exclusive" }, async () => work())) as T;
  }
  return work();
}

export async function acquireFinancialIntent(
  scope: string,
  body: Body,
  preferredId?: string,
  storage: Storage = localStorage,
): Promise<FinancialIntent> {
  const key = await financialIntentKey(scope, body);
  const id = await underLock(key, () => {
    const chosen = storage.getItem(key) || preferredId || newUuid();
    storage.setItem(key, chosen);
    return chosen;
  });
  return {
    id,
    acknowledge() {
      if (storage.getItem(key) === id) storage.removeItem(key);
    },
  };
}

export async function financialIntentFor(
  kind: string,
  tenantId: string,
  body: Body,
  preferredId?: string,
): Promise<FinancialIntent> {
  const session = await readHostedSession();
  if (!session?.userId) throw new Error(SIGN_IN_REQUIRED_MESSAGE);
  return acquireFinancialIntent(`${tenantId}:${session.userId}:${kind}`, { ...body }, preferredId);
}
