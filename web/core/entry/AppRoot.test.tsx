import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeNetwork } from "../testing/fakeNetwork";
import { AppRoot } from "./AppRoot";
import { isTenantSetupRoute } from "./route";

afterEach(() => window.history.replaceState(null, "", "/"));

describe("entry routes", () => {
  it.each([
    ["/setup", "", true],
    ["/setup///", "", true],
    ["/", "?setup", true],
    ["/", "?setup=1&x=2", true],
    ["/setupx", "", false],
    ["/", "?password-recovery=1", false],
  ])("%s%s opens the setup: %s", (pathname, search, expected) => {
    expect(isTenantSetupRoute({ pathname, search })).toBe(expected);
  });

  it("opens the setup wizard on /setup and marks the document", async () => {
    window.history.replaceState(null, "", "/setup/");
    render(<AppRoot />);
    expect(await screen.findByRole("heading", { name: "Crea los accesos de tu tenant" })).toBeInTheDocument();
    expect(document.documentElement).toHaveClass("tenant-setup-route");
    expect(document.body).toHaveClass("tenant-setup-route");
  });

  it("opens the sign-in gate anywhere else", async () => {
    installFakeNetwork();
    render(<AppRoot />);
    expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
    expect(document.body).not.toHaveClass("tenant-setup-route");
  });
});
