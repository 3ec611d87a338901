import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AuthGate } from "./AuthGate";

vi.mock("../remote/hostedAuth", () => ({ getHostedAuthClient: () => null, isHostedAuthConfigured: () => false, readHostedSession: async () => null }));

describe("an environment without the sign-in service", () => {
  it("says so and offers nothing else", () => {
    render(<AuthGate>{() => <p>Caja</p>}</AuthGate>);
    expect(screen.getByRole("heading", { name: "Acceso no configurado" })).toBeInTheDocument();
    expect(screen.getByText("Faltan las variables de Supabase para este ambiente.")).toBeInTheDocument();
    expect(screen.queryByRole("button")).not.toBeInTheDocument();
  });
});
