import { taskById, type TaskId } from "./tasks";

export interface Tab {
  id: string;
  taskId: TaskId;
}

export interface TabsState {
  tabs: Tab[];
  activeId: string | null;
  nextNumber: number;
}

// Every shell starts with the sale screen open.
export function initialTabs(): TabsState {
  return { tabs: [{ id: "facturacion-1", taskId: "facturacion" }], activeId: "facturacion-1", nextNumber: 2 };
}

export function openTab(state: TabsState, taskId: TaskId): TabsState {
  const tab: Tab = { id: `${taskId}-${state.nextNumber}`, taskId };
  return { tabs: [...state.tabs, tab], activeId: tab.id, nextNumber: state.nextNumber + 1 };
}

export function lastTabOf(state: TabsState, taskId: TaskId): Tab | undefined {
  return state.tabs.filter((tab) => tab.taskId === taskId).at(-1);
}

export function activateTab(state: TabsState, tabId: string): TabsState {
  return state.tabs.some((tab) => tab.id === tabId) ? { ...state, activeId: tabId } : state;
}

// The tab before a closed active tab takes over; the first one when the
// closed tab was first.
export function closeTab(state: TabsState, tabId: string): TabsState {
  const index = state.tabs.findIndex((tab) => tab.id === tabId);
  if (index < 0) return state;
  const tabs = state.tabs.filter((tab) => tab.id !== tabId);
  if (state.activeId !== tabId) return { ...state, tabs };
  const next = tabs[Math.max(0, index - 1)];
  return { ...state, tabs, activeId: next ? next.id : null };
}

export function keepVisibleTabs(state: TabsState, isVisible: (taskId: TaskId) => boolean): TabsState {
  const tabs = state.tabs.filter((tab) => isVisible(tab.taskId));
  if (tabs.length === state.tabs.length) return state;
  const activeStays = tabs.some((tab) => tab.id === state.activeId);
  return { ...state, tabs, activeId: activeStays ? state.activeId : (tabs[0]?.id ?? null) };
}

// "Facturación 2" is the second open sale tab counted from the left; a task
// open once carries no number.
export function tabLabels(tabs: readonly Tab[]): Map<string, string> {
  const totals = new Map<TaskId, number>();
  for (const tab of tabs) totals.set(tab.taskId, (totals.get(tab.taskId) ?? 0) + 1);
  const seen = new Map<TaskId, number>();
  const labels = new Map<string, string>();
  for (const tab of tabs) {
    const position = (seen.get(tab.taskId) ?? 0) + 1;
    seen.set(tab.taskId, position);
    const label = taskById(tab.taskId).label;
    labels.set(tab.id, (totals.get(tab.taskId) ?? 0) > 1 ? `${label} ${position}` : label);
  }
  return labels;
}

export type TabKey = "ArrowLeft" | "ArrowRight" | "Home" | "End";

export function tabIndexAfterKey(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowLeft":
      return (current - 1 + count) % count;
    case "ArrowRight":
      return (current + 1) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}
