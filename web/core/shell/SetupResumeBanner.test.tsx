import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { SETUP_COMPLETED_KEY, SETUP_DRAFT_KEY, SETUP_STEP_KEY, SetupResumeBanner, readSetupResume } from "./SetupResumeBanner";

describe("setup resume banner", () => {
  it.each([
    ["3", 4],
    ["2.9", 3],
    ["-4", 1],
    ["42", 9],
    ["siete", 1],
  ])("step text %s shows step %i", (stored, step) => {
    localStorage.setItem(SETUP_DRAFT_KEY, "{}");
    localStorage.setItem(SETUP_STEP_KEY, stored);
    expect(readSetupResume()).toEqual({ step });
  });

  it.each([
    { name: "no draft", draft: null, completed: null },
    { name: "a completed setup", draft: "{}", completed: "true" },
  ])("stays hidden with $name", ({ draft, completed }) => {
    if (draft) localStorage.setItem(SETUP_DRAFT_KEY, draft);
    if (completed) localStorage.setItem(SETUP_COMPLETED_KEY, completed);
    render(<SetupResumeBanner />);
    expect(screen.queryByText(/Setup pendiente/)).not.toBeInTheDocument();
  });

  it("appears on a storage event, links to the setup and closes", async () => {
    render(<SetupResumeBanner />);
    localStorage.setItem(SETUP_DRAFT_KEY, "{}");
    localStorage.setItem(SETUP_STEP_KEY, "1");
    act(() => window.dispatchEvent(new StorageEvent("storage")));
    expect(screen.getByText("Setup pendiente · Paso 2 de 9")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Continuar →" })).toHaveAttribute("href", "/setup");
    await userEvent.setup().click(screen.getByRole("button", { name: "Cerrar aviso de configuración" }));
    expect(screen.queryByText(/Setup pendiente/)).not.toBeInTheDocument();
  });
});
