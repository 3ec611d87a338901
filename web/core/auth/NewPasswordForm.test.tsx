import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { OWNER_USER, hostedUser, renderGate, storeHostedSession, useGateNetwork } from "./gateTestKit";

const gate = useGateNetwork();
const setup = gate.setup;

describe("password recovery", () => {
  it.each([
    { status: 200, text: "Si el correo está registrado, recibirás un enlace seguro para crear una nueva clave." },
    { status: 500, text: "No pudimos enviar el correo en este momento. Intenta nuevamente." },
  ])("requests a reset link and answers with status $status", async ({ status, text }) => {
    setup();
    gate.network.on("POST", "/auth/v1/recover", { status, body: {} });
    renderGate();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "¿La olvidaste?" }));
    await user.type(screen.getByRole("textbox", { name: "CORREO DE LA CUENTA" }), "  Dueno@Demo.Local ");
    await user.click(screen.getByRole("button", { name: "Enviar enlace seguro" }));
    expect(await screen.findByText(text)).toBeInTheDocument();
    const request = gate.network.to("POST", "/auth/v1/recover")[0];
    expect(request?.body).toMatchObject({ email: "dueno@demo.local" });
    expect(request?.url.searchParams.get("redirect_to")).toBe(`${window.location.origin}/?password-recovery=1`);
    await user.click(screen.getByRole("button", { name: "Volver al inicio de sesión" }));
    expect(screen.getByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
  });

  describe("arriving from the link", () => {
    beforeEach(() => {
      // The link opens a new window: no launch key, the link's session stored.
      window.history.replaceState(null, "", "/?password-recovery=1");
      setup();
      storeHostedSession();
    });
    afterEach(() => window.history.replaceState(null, "", "/"));

    async function fill(password: string, confirmation: string) {
      const user = userEvent.setup();
      await user.type(await screen.findByLabelText("NUEVA CLAVE"), password);
      await user.type(screen.getByLabelText("CONFIRMAR CLAVE"), confirmation);
      await user.click(screen.getByRole("button", { name: "Guardar nueva clave" }));
      return user;
    }

    it.each([
      { password: "corta", confirmation: "corta", text: "Usa una clave de al menos 6 caracteres." },
      { password: "nueva-clave", confirmation: "otra-clave", text: "Las claves no coinciden." },
    ])("refuses $password / $confirmation", async ({ password, confirmation, text }) => {
      renderGate();
      await fill(password, confirmation);
      expect(await screen.findByRole("alert")).toHaveTextContent(text);
      expect(gate.network.to("PUT", "/auth/v1/user")).toHaveLength(0);
    });

    it("saves the new password, signs out everywhere and returns to the sign-in form", async () => {
      gate.network.on("PUT", "/auth/v1/user", { body: hostedUser(OWNER_USER) });
      renderGate();
      await fill("nueva-clave", "nueva-clave");
      expect(await screen.findByRole("heading", { name: "Abre tu caja" })).toBeInTheDocument();
      expect(gate.network.to("PUT", "/auth/v1/user")[0]?.body).toMatchObject({ password: "nueva-clave" });
      expect(gate.network.to("POST", "/auth/v1/logout")[0]?.url.searchParams.get("scope")).toBe("global");
      expect(window.location.search).toBe("");
    });

    it("keeps the form with its text when the password cannot be saved", async () => {
      gate.network.on("PUT", "/auth/v1/user", { status: 422, body: { msg: "weak" } });
      renderGate();
      await fill("nueva-clave", "nueva-clave");
      expect(await screen.findByRole("alert")).toHaveTextContent("No pudimos guardar la nueva clave. Solicita otro enlace.");
    });
  });
});
