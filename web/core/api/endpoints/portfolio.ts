import type { OfflineQueuedResult } from "../../sync/syncTypes";
import { invalidateCommercialBootstrap } from "../bootstrapMemo";
import { portfolioCacheKey } from "../readThroughKeys";
import { financialIntentFor } from "../financialIntent";
import { isOfflineDesktop, queueOffline } from "../offlineRouting";
import { readThroughCache } from "../readThroughCache";
import { apiRequest, jsonInit, withQuery } from "../request";
import { broadcastTenantDataChange } from "../tenantDataChange";

export interface PortfolioPaymentInput {
  requestId?: string;
  amountCop: number;
  branchId: string;
  customerId: string;
  note?: string;
  paymentMethodId: string;
  [field: string]: unknown;
}

export function getPortfolio<T = unknown>(tenantId: string): Promise<T> {
  return readThroughCache(portfolioCacheKey(tenantId), () => apiRequest<T>("/v1/portfolio", tenantId), tenantId);
}

export async function createPortfolioPayment<T = unknown>(
  tenantId: string,
  input: PortfolioPaymentInput,
): Promise<T | OfflineQueuedResult> {
  if (isOfflineDesktop()) {
    return queueOffline("portfolio.payment", `customer:${input.customerId}:portfolio`, input);
  }
  const intent = await financialIntentFor("portfolio", tenantId, input, input.requestId || undefined);
  const answer = await apiRequest<T>("/v1/portfolio/payments", tenantId, jsonInit("POST", { ...input, requestId: intent.id }));
  intent.acknowledge();
  invalidateCommercialBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["cash", "commercial", "portfolio"]);
  return answer;
}

export async function createCustomer<T = unknown>(tenantId: string, customer: object): Promise<T> {
  const answer = await apiRequest<T>("/v1/customers", tenantId, jsonInit("POST", customer));
  invalidateCommercialBootstrap(tenantId);
  return answer;
}

export function searchCustomers<T = unknown>(tenantId: string, text: string): Promise<T> {
  return apiRequest<T>(withQuery("/v1/customers/search", { q: text.trim() }), tenantId);
}

export function lookupAcquirer<T = unknown>(tenantId: string, input: object): Promise<T> {
  return apiRequest<T>("/v1/customers/acquirer-lookup", tenantId, jsonInit("POST", input));
}
