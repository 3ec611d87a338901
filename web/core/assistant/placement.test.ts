import { describe, expect, it } from "vitest";
import { defaultLauncher, panelBox, panelReserve } from "./placement";

const LAUNCHER = { width: 40, height: 40 };

describe("placement over the counter's windows", () => {
  it.each([
    { width: 1440, height: 900, top: 0, launcher: { x: 1384, y: 8 }, panel: { left: 1032, top: 64, width: 392, maxHeight: 630 }, right: 424 },
    { width: 1280, height: 800, top: 0, launcher: { x: 1224, y: 8 }, panel: { left: 872, top: 64, width: 392, maxHeight: 630 }, right: 424 },
    // Beside the chat the page would keep a column: the chat lies over it.
    { width: 1279, height: 800, top: 0, launcher: { x: 1223, y: 8 }, panel: { left: 871, top: 64, width: 392, maxHeight: 630 }, right: 0 },
    { width: 1024, height: 700, top: 0, launcher: { x: 968, y: 8 }, panel: { left: 616, top: 64, width: 392, maxHeight: 628 }, right: 0 },
    // Below the business switcher's bar, the shell's top row is lower.
    { width: 1024, height: 700, top: 45, launcher: { x: 968, y: 53 }, panel: { left: 616, top: 109, width: 392, maxHeight: 583 }, right: 0 },
  ])("at $width×$height, the shell $top px down, the launcher waits in the top row's corner and the chat opens below it", ({ width, height, top, launcher, panel, right }) => {
    const viewport = { width, height };
    const place = defaultLauncher(LAUNCHER, viewport, top);
    expect(place).toEqual(launcher);
    const box = panelBox({ ...place, ...LAUNCHER }, viewport);
    expect(box).toEqual(panel);
    expect(panelReserve(box, viewport)).toEqual({ left: 0, right });
  });

  it.each([
    { name: "a launcher moved to the bottom left opens the chat above it, room kept on the left", at: { x: 20, y: 840 }, box: { left: 20, top: 194, width: 392, maxHeight: 630 }, reserve: { left: 428, right: 0 } },
    { name: "a launcher in the middle of the right half keeps room on the right", at: { x: 1000, y: 400 }, box: { left: 648, top: 456, width: 392, maxHeight: 436 }, reserve: { left: 0, right: 808 } },
  ])("$name", ({ at, box, reserve }) => {
    const viewport = { width: 1440, height: 900 };
    const placed = panelBox({ ...at, ...LAUNCHER }, viewport);
    expect(placed).toEqual(box);
    expect(panelReserve(placed, viewport)).toEqual(reserve);
  });

  it("keeps no room on a narrow screen, where the chat takes the width", () => {
    const viewport = { width: 400, height: 800 };
    const box = panelBox({ ...defaultLauncher(LAUNCHER, viewport), ...LAUNCHER }, viewport);
    expect(box.width).toBe(372);
    expect(panelReserve(box, viewport)).toEqual({ left: 0, right: 0 });
  });
});
