import { buildSettings } from "../config/buildSettings";
import { getHostedAuthClient, readHostedSession } from "../remote/hostedAuth";
import {
  ApiNetworkError,
  ApiResponseError,
  GENERIC_FAILURE_MESSAGE,
  INVALID_ANSWER_MESSAGE,
  NOT_CONFIGURED_MESSAGE,
  SIGN_IN_REQUIRED_MESSAGE,
  isNetworkFailure,
  permissionsChanged,
  serviceErrorMessage,
} from "./errors";
import { currentPermissionEpoch } from "./permissionEpoch";
import { revokeAfterAuthFailure } from "./revokeAfterAuthFailure";

export interface ApiRequestInit {
  method?: string;
  body?: string;
  headers?: Record<string, string>;
  cache?: RequestCache;
  signal?: AbortSignal;
  /** Another service of the system that takes the same session and tenant (the assistant's); the POS service when absent. */
  baseUrl?: string;
  /** "blob" for an answer of bytes (audio) instead of JSON. */
  read?: "json" | "blob";
}

export const JSON_HEADERS: Readonly<Record<string, string>> = Object.freeze({ "Content-Type": "application/json" });

export function posApiUrl(path: string): string {
  return `${buildSettings.posApiUrl}${path}`;
}

async function readJsonBody(response: Response): Promise<unknown> {
  let text: string;
  try {
    text = await response.text();
  } catch {
    return undefined;
  }
  if (text.trim() === "") return undefined;
  try {
    return JSON.parse(text) ?? undefined;
  } catch {
    return undefined;
  }
}

export async function sendToService(url: string, init: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (failure) {
    if (isNetworkFailure(failure)) throw new ApiNetworkError();
    throw failure;
  }
}

function isRead(method: string | undefined): boolean {
  return method === undefined || method.toUpperCase() === "GET";
}

export function apiRequest(path: string, tenantId: string, init: ApiRequestInit & { read: "blob" }): Promise<Blob>;
export function apiRequest<T = unknown>(path: string, tenantId: string, init?: ApiRequestInit): Promise<T>;
export async function apiRequest<T = unknown>(path: string, tenantId: string, init: ApiRequestInit = {}): Promise<T | Blob> {
  if (!getHostedAuthClient() || !tenantId) throw new Error(NOT_CONFIGURED_MESSAGE);
  const session = await readHostedSession();
  if (!session) throw new ApiResponseError(SIGN_IN_REQUIRED_MESSAGE, 401);
  const epoch = currentPermissionEpoch();

  const requestInit: RequestInit = {
    headers: { ...init.headers, Authorization: `Bearer ${session.accessToken}`, "x-tenant-id": tenantId },
  };
  if (init.method !== undefined) requestInit.method = init.method;
  if (init.body !== undefined) requestInit.body = init.body;
  if (init.cache !== undefined) requestInit.cache = init.cache;
  if (init.signal !== undefined) requestInit.signal = init.signal;

  const url = init.baseUrl === undefined ? posApiUrl(path) : `${init.baseUrl}${path}`;
  const response = await sendToService(url, requestInit);
  if (response.ok && init.read === "blob") return await response.blob();
  const body = await readJsonBody(response);

  if (!response.ok) {
    // Only the POS service speaks for the account's access: another service
    // refusing one question says nothing about the offline grant.
    if ((response.status === 401 || response.status === 403) && init.baseUrl === undefined) {
      await revokeAfterAuthFailure({ tenantId, userId: session.userId });
    }
    throw new ApiResponseError(serviceErrorMessage(body) ?? GENERIC_FAILURE_MESSAGE, response.status);
  }
  if (body === undefined) throw new Error(INVALID_ANSWER_MESSAGE);
  // A write already happened on the server; its answer is returned even if
  // the permissions changed meanwhile.
  if (isRead(init.method) && currentPermissionEpoch() !== epoch) throw permissionsChanged();
  return body as T;
}

export function jsonInit(method: string, payload: unknown, extra: Omit<ApiRequestInit, "method" | "body"> = {}): ApiRequestInit {
  return { ...extra, method, body: JSON.stringify(payload), headers: { ...extra.headers, ...JSON_HEADERS } };
}

export function withQuery(path: string, query: Record<string, string | number | boolean | null | undefined>): string {
  const parts: string[] = [];
  for (const [key, value] of Object.entries(query)) {
    if (value === undefined || value === null || value === "") continue;
    parts.push(`${encodeURIComponent(key)}=${encodeURIComponent(String(value))}`);
  }
  return parts.length === 0 ? path : `${path}?${parts.join("&")}`;
}
