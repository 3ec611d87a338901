import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { LocalViewSwitcher } from "./LocalViewSwitcher";

const OPTIONS = [
  { value: "stock", label: "Existencias" },
  { value: "moves", label: "Movimientos" },
  { value: "report", label: "Reporte" },
] as const;

function Harness({ behaviour }: { behaviour: "switcher" | "tabs" }) {
  const [value, setValue] = useState<(typeof OPTIONS)[number]["value"]>("stock");
  return (
    <>
      <LocalViewSwitcher label="Vista de inventario" options={OPTIONS} value={value} onChange={setValue} behaviour={behaviour} />
      <p>Vista: {value}</p>
    </>
  );
}

describe("local view switcher", () => {
  it("as tabs keeps one tab stop and moves cyclically with the keyboard", async () => {
    const user = userEvent.setup();
    render(<Harness behaviour="tabs" />);
    expect(screen.getByRole("tablist", { name: "Vista de inventario" })).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: "Movimientos" })).toHaveAttribute("tabindex", "-1");
    screen.getByRole("tab", { name: "Existencias" }).focus();
    await user.keyboard("{ArrowLeft}");
    expect(screen.getByRole("tab", { name: "Reporte" })).toHaveFocus();
    expect(screen.getByText("Vista: report")).toBeInTheDocument();
    await user.keyboard("{ArrowRight}");
    expect(screen.getByRole("tab", { name: "Existencias", selected: true })).toHaveFocus();
    await user.keyboard("{End}");
    expect(screen.getByText("Vista: report")).toBeInTheDocument();
  });

  it("as a switcher marks the pressed button and changes on click", async () => {
    render(<Harness behaviour="switcher" />);
    expect(screen.getByRole("group", { name: "Vista de inventario" })).toBeInTheDocument();
    await userEvent.setup().click(screen.getByRole("button", { name: "Movimientos" }));
    expect(screen.getByRole("button", { name: "Movimientos", pressed: true })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Existencias", pressed: false })).toBeInTheDocument();
  });
});
