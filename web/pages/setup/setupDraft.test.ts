// The users step's rule on the cases the service checks too.
import { describe, expect, it } from "vitest";
import { sharedCases } from "../../core/testing/sharedCases";
import { usersValid } from "./setupDraft";

describe("the users of a new tenant", () => {
  it.each(sharedCases("setup_users").cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(usersValid(c.users.map((u, i) => ({ ...u, id: `u${i}` })))).toBe(c.valid);
  });
});
