import { financialIntentFor } from "../financialIntent";
import { apiRequest, jsonInit } from "../request";
import { broadcastTenantDataChange } from "../tenantDataChange";

export interface SupplierPaymentInput {
  idempotencyKey?: string;
  [field: string]: unknown;
}

export async function createSupplierPayment<T = unknown>(tenantId: string, input: SupplierPaymentInput): Promise<T> {
  const { idempotencyKey, ...rest } = input;
  const intent = await financialIntentFor("supplier-payment", tenantId, rest, idempotencyKey || undefined);
  const answer = await apiRequest<T>(
    "/v1/supplier-payments",
    tenantId,
    jsonInit("POST", { ...rest, idempotencyKey: intent.id }),
  );
  intent.acknowledge();
  broadcastTenantDataChange(tenantId, ["purchases"]);
  return answer;
}
