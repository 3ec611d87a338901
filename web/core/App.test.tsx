import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { App } from "./App";

describe("App placeholder", () => {
  it("shows the product name, its version and the sync indicator", async () => {
    render(<App />);
    expect(screen.getByRole("heading", { name: "Quarvel POS" })).toBeInTheDocument();
    expect(screen.getByText("Versión 0.27.93")).toBeInTheDocument();
    expect(await screen.findByRole("status", { name: "Sincronización: Al día. Todo guardado" })).toBeInTheDocument();
  });
});
