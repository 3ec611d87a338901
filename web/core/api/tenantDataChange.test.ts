import { describe, expect, it, vi } from "vitest";
import {
  TENANT_DATA_CHANGE_EVENT,
  TENANT_DATA_CHANNEL,
  broadcastTenantDataChange,
  pageOriginId,
  subscribeTenantDataChange,
  type TenantDataChangeMessage,
} from "./tenantDataChange";

function otherPage(): BroadcastChannel {
  return new BroadcastChannel(TENANT_DATA_CHANNEL);
}

describe("broadcastTenantDataChange", () => {
  it("dispatches the message on this page and posts it to other pages", async () => {
    const seenHere: TenantDataChangeMessage[] = [];
    const onEvent = (event: Event) => seenHere.push((event as CustomEvent<TenantDataChangeMessage>).detail);
    window.addEventListener(TENANT_DATA_CHANGE_EVENT, onEvent);
    const peer = otherPage();
    const seenThere = new Promise<TenantDataChangeMessage>((resolve) => {
      peer.onmessage = (event: MessageEvent<TenantDataChangeMessage>) => resolve(event.data);
    });

    broadcastTenantDataChange("t1", ["cash", "sales", "cash", "inventory"]);

    const expected = { originId: pageOriginId, tenantId: "t1", topics: ["cash", "sales", "inventory"] };
    expect(seenHere).toEqual([expect.objectContaining(expected)]);
    expect(typeof seenHere[0]?.occurredAt).toBe("number");
    await expect(seenThere).resolves.toEqual(expect.objectContaining(expected));
    window.removeEventListener(TENANT_DATA_CHANGE_EVENT, onEvent);
    peer.close();
  });
});

describe("subscribeTenantDataChange", () => {
  it.each([
    ["same tenant, one topic in common", "t1", ["inventory", "products"], 1],
    ["another tenant", "t2", ["inventory"], 0],
    ["no topic in common", "t1", ["purchases"], 0],
  ])("window event, %s", (_case, tenantId, topics, calls) => {
    const callback = vi.fn();
    const unsubscribe = subscribeTenantDataChange("t1", ["inventory", "cash"], callback);
    broadcastTenantDataChange(tenantId, topics as ["inventory"]);
    expect(callback).toHaveBeenCalledTimes(calls);
    unsubscribe();
  });

  it("takes channel messages from other pages only, and stops after unsubscribing", async () => {
    const callback = vi.fn();
    const unsubscribe = subscribeTenantDataChange("t1", ["cash"], callback);
    const peer = otherPage();
    peer.postMessage({ occurredAt: 1, originId: pageOriginId, tenantId: "t1", topics: ["cash"] });
    peer.postMessage({ occurredAt: 2, originId: "other-page", tenantId: "t1", topics: ["cash"] });
    await vi.waitFor(() => expect(callback).toHaveBeenCalledTimes(1));
    expect(callback.mock.calls[0]?.[0]).toMatchObject({ originId: "other-page" });

    unsubscribe();
    peer.postMessage({ occurredAt: 3, originId: "other-page", tenantId: "t1", topics: ["cash"] });
    broadcastTenantDataChange("t1", ["cash"]);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(callback).toHaveBeenCalledTimes(1);
    peer.close();
  });
});
