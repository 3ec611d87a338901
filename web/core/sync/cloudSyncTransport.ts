import { apiRequest, jsonInit } from "../api/request";
import type { JsonObject, OutboxOperation, RemoteChange } from "../desktop/offlineRecords";

export interface PushResult {
  operationId: string;
  status: string;
  cursor: number;
  serverResult?: JsonObject;
  message?: string;
}

export interface PullPage {
  events: RemoteChange[];
  hasMore: boolean;
  nextCursor: number;
}

export interface CloudSyncTransport {
  offlineCapabilities(tenantId: string): Promise<{ cloudWorkerReady: boolean }>;
  registerDevice(tenantId: string, deviceId: string): Promise<void>;
  push(tenantId: string, deviceId: string, operations: OutboxOperation[]): Promise<PushResult[]>;
  pull(tenantId: string, cursor: number): Promise<PullPage>;
}

export const DEVICE_NAME = "Quarvel POS Desktop";
export const PULL_PAGE_LIMIT = 100;

export function createCloudSyncTransport(): CloudSyncTransport {
  return {
    async offlineCapabilities(tenantId) {
      const answer = await apiRequest<{ cloudWorkerReady?: unknown }>("/v1/offline/capabilities", tenantId);
      return { cloudWorkerReady: answer.cloudWorkerReady === true };
    },
    async registerDevice(tenantId, deviceId) {
      await apiRequest(
        "/v1/offline/devices",
        tenantId,
        jsonInit("POST", { deviceId, name: DEVICE_NAME, platform: "desktop" }),
      );
    },
    async push(tenantId, deviceId, operations) {
      const answer = await apiRequest<{ results?: unknown }>(
        "/v1/offline/push",
        tenantId,
        jsonInit("POST", { deviceId, operations }),
      );
      return Array.isArray(answer.results) ? (answer.results as PushResult[]) : [];
    },
    async pull(tenantId, cursor) {
      // The cursor goes as a plain decimal integer.
      const answer = await apiRequest<Partial<PullPage>>(
        `/v1/offline/pull?cursor=${Math.trunc(cursor)}&limit=${PULL_PAGE_LIMIT}`,
        tenantId,
      );
      return {
        events: Array.isArray(answer.events) ? answer.events : [],
        hasMore: answer.hasMore === true,
        nextCursor: typeof answer.nextCursor === "number" ? answer.nextCursor : cursor,
      };
    },
  };
}
