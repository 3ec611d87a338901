import { getHostedAuthClient, readHostedSession } from "../../remote/hostedAuth";
import { invalidateInventoryBootstrap } from "../bootstrapMemo";
import { NOT_CONFIGURED_MESSAGE, serviceErrorMessage } from "../errors";
import { JSON_HEADERS, apiRequest, jsonInit, posApiUrl } from "../request";
import { broadcastTenantDataChange } from "../tenantDataChange";

export const PRODUCT_SIGN_IN_MESSAGE = "Inicia sesión antes de guardar productos.";
export const PRODUCT_SAVE_FAILED_MESSAGE = "No pudimos guardar el producto. Intenta nuevamente.";

export interface CatalogPriceList {
  id: string;
  name: string;
  isDefault: boolean;
}

export interface CatalogProductGroup {
  id: string;
  name: string;
}

export interface PriceListsAnswer {
  priceLists: CatalogPriceList[];
}

export interface ProductGroupsAnswer {
  groups?: CatalogProductGroup[];
}

export interface PriceListCreated {
  priceList: CatalogPriceList;
}

export interface ProductGroupCreated {
  group: CatalogProductGroup;
}

export function listPriceLists<T = unknown>(tenantId: string): Promise<T> {
  return apiRequest<T>("/v1/price-lists", tenantId);
}

export async function createPriceList<T = unknown>(tenantId: string, name: string): Promise<T> {
  const answer = await apiRequest<T>("/v1/price-lists", tenantId, jsonInit("POST", { name }));
  invalidateInventoryBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["price-lists", "products", "inventory"]);
  return answer;
}

export function listProductGroups<T = unknown>(tenantId: string): Promise<T> {
  return apiRequest<T>("/v1/product-groups", tenantId);
}

export async function createProductGroup<T = unknown>(tenantId: string, name: string): Promise<T> {
  const answer = await apiRequest<T>("/v1/product-groups", tenantId, jsonInit("POST", { name }));
  invalidateInventoryBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["product-groups", "inventory"]);
  return answer;
}

export interface CreatedProduct {
  product: Record<string, unknown>;
  [field: string]: unknown;
}

// Product creation has its own request: the page needs the answer's product
// and its own failure text, and a network failure reaches it unmapped.
export async function createProduct(tenantId: string, fields: object): Promise<CreatedProduct> {
  if (!getHostedAuthClient() || !tenantId) throw new Error(NOT_CONFIGURED_MESSAGE);
  const session = await readHostedSession();
  if (!session) throw new Error(PRODUCT_SIGN_IN_MESSAGE);
  const response = await fetch(posApiUrl("/v1/products"), {
    method: "POST",
    headers: { Authorization: `Bearer ${session.accessToken}`, ...JSON_HEADERS, "x-tenant-id": tenantId },
    body: JSON.stringify(fields),
  });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = undefined;
  }
  const product = typeof body === "object" && body !== null ? (body as { product?: unknown }).product : undefined;
  if (!response.ok || typeof product !== "object" || product === null) {
    throw new Error(serviceErrorMessage(body) ?? PRODUCT_SAVE_FAILED_MESSAGE);
  }
  invalidateInventoryBootstrap(tenantId);
  broadcastTenantDataChange(tenantId, ["products", "inventory"]);
  return body as CreatedProduct;
}
