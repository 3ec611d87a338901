import { afterEach, describe, expect, it, vi } from "vitest";

afterEach(() => {
  vi.useRealTimers();
  vi.resetModules();
});

async function freshScheduler() {
  vi.resetModules();
  const { offlineSyncCoordinator } = await import("./offlineSyncCoordinator");
  const { startSyncScheduler, SYNC_INTERVAL_MS } = await import("./syncScheduler");
  const flush = vi.spyOn(offlineSyncCoordinator, "flush").mockResolvedValue(undefined);
  return { startSyncScheduler, flush, SYNC_INTERVAL_MS };
}

describe("startSyncScheduler", () => {
  it("flushes with the default topics on online, offline and every 15 000 ms, once however often it is started", async () => {
    vi.useFakeTimers();
    const { startSyncScheduler, flush, SYNC_INTERVAL_MS } = await freshScheduler();
    startSyncScheduler();
    startSyncScheduler();
    expect(SYNC_INTERVAL_MS).toBe(15_000);

    window.dispatchEvent(new Event("online"));
    window.dispatchEvent(new Event("offline"));
    expect(flush).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(14_999);
    expect(flush).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(1);
    expect(flush).toHaveBeenCalledTimes(3);
    vi.advanceTimersByTime(15_000);
    expect(flush).toHaveBeenCalledTimes(4);
    expect(flush.mock.calls.every((args) => args.length === 0)).toBe(true);
  });
});
