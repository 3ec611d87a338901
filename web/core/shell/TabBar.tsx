import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { tabIndexAfterKey, type Tab } from "./tabs";
import type { TaskDefinition, TaskId } from "./tasks";

export interface TabBarProps {
  tabs: readonly Tab[];
  labels: ReadonlyMap<string, string>;
  activeId: string | null;
  menuTasks: readonly TaskDefinition[];
  onActivate(tabId: string): void;
  onClose(tabId: string): void;
  onOpenTask(taskId: TaskId): void;
}

export function TabBar({ tabs, labels, activeId, menuTasks, onActivate, onClose, onOpenTask }: TabBarProps) {
  const tabRefs = useRef(new Map<string, HTMLButtonElement>());
  const [menuOpen, setMenuOpen] = useState(false);
  const [focusTarget, setFocusTarget] = useState<string | null>(null);

  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return undefined;
    const closeOutside = (event: PointerEvent) => {
      if (!menu.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener("pointerdown", closeOutside);
    return () => document.removeEventListener("pointerdown", closeOutside);
  }, [menuOpen]);

  useEffect(() => {
    if (focusTarget === null) return;
    tabRefs.current.get(focusTarget)?.focus();
    setFocusTarget(null);
  }, [focusTarget]);

  function onKeyDown(event: KeyboardEvent<HTMLButtonElement>, index: number) {
    const target = tabIndexAfterKey(event.key, index, tabs.length);
    if (target === null) return;
    event.preventDefault();
    const tab = tabs[target];
    if (!tab) return;
    onActivate(tab.id);
    setFocusTarget(tab.id);
  }

  const openTasks = new Set(tabs.map((tab) => tab.taskId));
  return (
    <div className="shell-tabbar">
      <div className="shell-tabs" role="tablist" aria-label="Tareas abiertas">
        {tabs.map((tab, index) => {
          const label = labels.get(tab.id) ?? tab.taskId;
          const selected = tab.id === activeId;
          return (
            <div key={tab.id} className="shell-tab" data-selected={selected || undefined}>
              <button
                ref={(element) => {
                  if (element) tabRefs.current.set(tab.id, element);
                  else tabRefs.current.delete(tab.id);
                }}
                type="button"
                role="tab"
                id={`tab-${tab.id}`}
                aria-selected={selected}
                aria-controls={`panel-${tab.id}`}
                tabIndex={selected || (activeId === null && index === 0) ? 0 : -1}
                className="shell-tab__label"
                onClick={() => onActivate(tab.id)}
                onKeyDown={(event) => onKeyDown(event, index)}
              >
                {label}
              </button>
              <button type="button" className="shell-tab__close" aria-label={`Cerrar ${label}`} onClick={() => onClose(tab.id)}>
                ×
              </button>
            </div>
          );
        })}
      </div>
      <div className="shell-taskmenu" ref={menu}>
        <button
          type="button"
          className="shell-taskmenu__open"
          aria-label="Abrir otra tarea"
          aria-expanded={menuOpen}
          aria-haspopup="menu"
          onClick={() => setMenuOpen((open) => !open)}
        >
          +
        </button>
        {menuOpen ? (
          <div className="shell-taskmenu__panel" role="menu" aria-label="Abrir tarea" onKeyDown={(event) => event.key === "Escape" && setMenuOpen(false)}>
            <div className="shell-taskmenu__header">
              <span>Abrir tarea</span>
              <button type="button" role="menuitem" className="shell-taskmenu__hide" aria-label="Ocultar menú de tareas" onClick={() => setMenuOpen(false)}>
                ×
              </button>
            </div>
            {menuTasks.map((task) => (
              <button
                key={task.id}
                type="button"
                role="menuitem"
                className="shell-taskmenu__item"
                onClick={() => {
                  setMenuOpen(false);
                  onOpenTask(task.id);
                }}
              >
                <span>{task.label}</span>
                {openTasks.has(task.id) ? (
                  <>
                    {" "}
                    <span className="shell-taskmenu__badge">Abierta</span>
                  </>
                ) : null}
              </button>
            ))}
          </div>
        ) : null}
      </div>
    </div>
  );
}
