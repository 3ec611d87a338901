import { describe, expect, it } from "vitest";
import { greetingFor } from "./greeting";

describe("greeting by the local hour", () => {
  it.each([
    [0, "BUENOS DÍAS"],
    [11, "BUENOS DÍAS"],
    [12, "BUENAS TARDES"],
    [18, "BUENAS TARDES"],
    [19, "BUENAS NOCHES"],
    [23, "BUENAS NOCHES"],
  ])("%i h → %s", (hour, kicker) => {
    expect(greetingFor(hour).kicker).toBe(kicker);
  });
});
