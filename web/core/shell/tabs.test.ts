import { describe, expect, it } from "vitest";
import { closeTab, initialTabs, keepVisibleTabs, lastTabOf, openTab, tabIndexAfterKey, tabLabels, type TabsState } from "./tabs";
import type { TaskId } from "./tasks";

function open(...tasks: TaskId[]): TabsState {
  return tasks.reduce(openTab, initialTabs());
}

const labelsOf = (state: TabsState) => state.tabs.map((tab) => tabLabels(state.tabs).get(tab.id));

describe("opening and closing tabs", () => {
  it("starts with the sale tab and numbers new tabs from 2", () => {
    const state = open("clientes", "facturacion");
    expect(state.tabs.map((t) => t.id)).toEqual(["facturacion-1", "clientes-2", "facturacion-3"]);
    expect(state.activeId).toBe("facturacion-3");
    expect(lastTabOf(state, "facturacion")?.id).toBe("facturacion-3");
  });

  it.each([
    { closed: "clientes-2", active: "clientes-2", expected: "facturacion-1" },
    { closed: "facturacion-1", active: "facturacion-1", expected: "clientes-2" },
    { closed: "cartera-3", active: "clientes-2", expected: "clientes-2" },
  ])("closing $closed while $active is active leaves $expected active", ({ closed, active, expected }) => {
    const state = { ...open("clientes", "cartera"), activeId: active };
    expect(closeTab(state, closed).activeId).toBe(expected);
  });

  it("leaves no active tab when the last one closes", () => {
    expect(closeTab(initialTabs(), "facturacion-1")).toMatchObject({ tabs: [], activeId: null });
  });

  it("drops tabs of tasks that became invisible and activates the first remaining one", () => {
    const state = open("inventario", "clientes", "inventario");
    const kept = keepVisibleTabs({ ...state, activeId: "inventario-2" }, (task) => task !== "inventario");
    expect(kept.tabs.map((t) => t.id)).toEqual(["facturacion-1", "clientes-3"]);
    expect(kept.activeId).toBe("facturacion-1");
  });
});

describe("tab labels", () => {
  it("numbers tabs of the same task from the left and renumbers after a close", () => {
    const state = open("facturacion", "clientes", "facturacion");
    expect(labelsOf(state)).toEqual(["Facturación 1", "Facturación 2", "Mis clientes", "Facturación 3"]);
    const closedFirst = closeTab(closeTab(state, "facturacion-1"), "facturacion-4");
    expect(labelsOf(closedFirst)).toEqual(["Facturación", "Mis clientes"]);
  });
});

describe("keyboard moves between tabs", () => {
  it.each([
    ["ArrowRight", 0, 1],
    ["ArrowRight", 2, 0],
    ["ArrowLeft", 0, 2],
    ["ArrowLeft", 2, 1],
    ["Home", 2, 0],
    ["End", 0, 2],
  ])("%s from %i of 3 goes to %i", (key, from, to) => {
    expect(tabIndexAfterKey(key, from, 3)).toBe(to);
  });

  it("ignores other keys and empty rows", () => {
    expect(tabIndexAfterKey("Enter", 0, 3)).toBeNull();
    expect(tabIndexAfterKey("End", 0, 0)).toBeNull();
  });
});
