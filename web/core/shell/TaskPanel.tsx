import { Suspense, lazy, useEffect, useState, type ComponentType, type LazyExoticComponent } from "react";
import { loadPage } from "./pageLoaders";
import type { ShellPageProps } from "./pageProps";
import { loadingCopy, type TaskId, type TaskModule } from "./tasks";

export const SLOW_LOADING_DELAY_MS = 12_000;
export const SLOW_LOADING_NOTE = "Está tardando más de lo habitual. Revisa tu conexión; la información aún no ha terminado de cargar.";

export function TaskLoadingCard({ task }: { task: TaskId | "rutas" }) {
  const copy = loadingCopy(task);
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SLOW_LOADING_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div className="task-loading" role="status" aria-live="polite">
      <p className="task-loading__kicker">{copy.kicker}</p>
      <p className="task-loading__title">{copy.title}</p>
      <p className="task-loading__text">{copy.text}</p>
      <div className="task-loading__bar" aria-hidden="true" />
      {slow ? <p className="task-loading__slow">{SLOW_LOADING_NOTE}</p> : null}
    </div>
  );
}

// A page whose code fails to load keeps its loading card (and, after the
// delay, the note) instead of breaking the whole shell.
function pageOrLoadingCard(module: TaskModule): LazyExoticComponent<ComponentType<ShellPageProps>> {
  return lazy(() =>
    loadPage(module).catch(() => ({
      default: ({ taskId }: ShellPageProps) => <TaskLoadingCard task={taskId} />,
    })),
  );
}

const lazyPages = new Map<TaskModule, LazyExoticComponent<ComponentType<ShellPageProps>>>();

function lazyPage(module: TaskModule) {
  let page = lazyPages.get(module);
  if (!page) {
    page = pageOrLoadingCard(module);
    lazyPages.set(module, page);
  }
  return page;
}

export interface TaskPanelProps {
  tabId: string;
  module: TaskModule;
  page: ShellPageProps;
}

// Every open tab keeps its page mounted; only the active one is shown, so a
// half-written sale survives a switch to another tab.
export function TaskPanel({ tabId, module, page }: TaskPanelProps) {
  const Page = lazyPage(module);
  return (
    <section
      id={`panel-${tabId}`}
      role="tabpanel"
      aria-labelledby={`tab-${tabId}`}
      className="shell-panel"
      hidden={!page.isActive}
    >
      <Suspense fallback={<TaskLoadingCard task={page.taskId} />}>
        <Page {...page} />
      </Suspense>
    </section>
  );
}
