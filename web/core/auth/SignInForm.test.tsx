import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { LAUNCH_UNLOCKED_KEY, REMEMBERED_LOGIN_KEY } from "./authStorage";
import { renderGate, signInWith, useGateNetwork } from "./gateTestKit";

const gate = useGateNetwork();
const setup = gate.setup;

describe("sign-in form", () => {
  it.each([
    { identifier: "  Dueno@Demo.Local ", used: "/auth/v1/token", unused: "/v1/auth/username-login" },
    { identifier: " dueno ", used: "/v1/auth/username-login", unused: "/auth/v1/token" },
  ])("signs in with $identifier through $used only", async ({ identifier, used, unused }) => {
    setup();
    renderGate();
    await signInWith(identifier, "demo1234");
    expect(await screen.findByText("Caja de Tienda Demo · owner · en línea")).toBeInTheDocument();
    expect(gate.network.to("POST", used)).toHaveLength(1);
    expect(gate.network.to("POST", unused)).toHaveLength(0);
    if (used === "/auth/v1/token") expect(gate.network.to("POST", used)[0]?.body).toMatchObject({ email: "dueno@demo.local" });
    else expect(gate.network.to("POST", used)[0]?.body).toEqual({ password: "demo1234", username: "dueno" });
    expect(sessionStorage.getItem(LAUNCH_UNLOCKED_KEY)).toBe("true");
  });

  it.each(["dueno", "dueno@demo.local"])("shows one text for a wrong password with %s", async (identifier) => {
    setup();
    renderGate();
    await signInWith(identifier, "equivocada");
    expect(await screen.findByRole("alert")).toHaveTextContent("Usuario o contraseña incorrectos. Revisa e intenta de nuevo.");
    expect(screen.getByRole("button", { name: "Abrir caja y empezar" })).toBeEnabled();
  });

  it.each([
    { identifier: "   ", password: "demo1234" },
    { identifier: "dueno", password: "" },
  ])("does nothing with identifier '$identifier' and password '$password'", async ({ identifier, password }) => {
    setup();
    renderGate();
    await signInWith(identifier, password);
    expect(gate.network.to("POST", "/v1/auth/username-login")).toHaveLength(0);
    expect(gate.network.to("POST", "/auth/v1/token")).toHaveLength(0);
  });

  it("fills in the remembered login and forgets it when the box is cleared", async () => {
    setup();
    localStorage.setItem(REMEMBERED_LOGIN_KEY, "dueno");
    renderGate();
    expect(await screen.findByRole("textbox", { name: "USUARIO" })).toHaveValue("dueno");
    const user = userEvent.setup();
    await user.click(screen.getByRole("checkbox", { name: "Recordar mi usuario en este equipo" }));
    await user.type(screen.getByLabelText("CLAVE"), "demo1234");
    await user.click(screen.getByRole("button", { name: "Abrir caja y empezar" }));
    await screen.findByText(/Caja de Tienda Demo/);
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBeNull();
  });

  it("remembers the trimmed identifier when the box stays checked", async () => {
    setup();
    renderGate();
    await signInWith("  dueno  ", "demo1234");
    await screen.findByText(/Caja de Tienda Demo/);
    expect(localStorage.getItem(REMEMBERED_LOGIN_KEY)).toBe("dueno");
  });
});
