import { lazy, Suspense, useCallback, useEffect, useMemo, useState, type CSSProperties } from "react";
import { AccountDialog } from "../account/AccountDialog";
import { AssistantNudge } from "../assistant/AssistantNudge";
import type { AppSession, SignOut } from "../auth/authTypes";
import { useCloudSync } from "../sync/cloudSyncEnablement";
import { useSyncSnapshot } from "../sync/useSyncSnapshot";
import { brandingCustomProperties, displayedBranding, type TenantBranding } from "./branding";
import { DuplicateTabDialog } from "./DuplicateTabDialog";
import { EmptyWorkspace } from "./EmptyWorkspace";
import type { InvoiceOrder, ShellPageProps } from "./pageProps";
import { useServiceState } from "./ServiceIndicator";
import { useLeaveSaleGuard } from "./saleInProgress";
import { SetupResumeBanner } from "./SetupResumeBanner";
import { Sidebar } from "./Sidebar";
import { sidebarGroups } from "./sidebarModel";
import { TabBar } from "./TabBar";
import { activateTab, closeTab, initialTabs, keepVisibleTabs, lastTabOf, openTab, tabLabels, type TabsState } from "./tabs";
import { TaskPanel } from "./TaskPanel";
import { moduleViews, taskById, type TaskId } from "./tasks";
import { useAssistantToggle } from "./useAssistantToggle";
import { useCreditFlag } from "./useCreditFlag";
import { useOperatorModules } from "./useOperatorModules";
import { hasFullAccess, isTaskVisible, visibleTasks } from "./visibility";
import { warmUpConnection } from "./warmUp";
import "./shell.css";

// The assistant's chat loads after the first screen.
const AssistantWidget = lazy(() => import("../assistant/AssistantWidget").then((m) => ({ default: m.AssistantWidget })));

export interface AppShellProps {
  session: AppSession;
  signOut: SignOut;
}

interface ShellTabs extends TabsState {
  orders: Record<string, InvoiceOrder>;
}

function withoutClosedOrders(state: ShellTabs, next: TabsState): ShellTabs {
  const open = new Set(next.tabs.map((tab) => tab.id));
  const orders = Object.fromEntries(Object.entries(state.orders).filter(([id]) => open.has(id)));
  return { ...next, orders };
}

export function AppShell({ session, signOut }: AppShellProps) {
  const { tenantId, tenantName, role, isSuperAdmin } = session;
  const fullAccess = hasFullAccess(role, isSuperAdmin);
  const modules = useOperatorModules(tenantId, fullAccess);
  const access = useMemo(() => ({ fullAccess, modules }), [fullAccess, modules]);
  const creditEnabled = useCreditFlag(tenantId);
  const serviceState = useServiceState();
  const snapshot = useSyncSnapshot(tenantId);
  useCloudSync({ tenantId, isOfflineSession: session.isOfflineSession });
  const assistant = useAssistantToggle();

  const [tabs, setTabs] = useState<ShellTabs>(() => ({ ...initialTabs(), orders: {} }));
  const [question, setQuestion] = useState<TaskId | null>(null);
  const [accountOpen, setAccountOpen] = useState(false);
  const [email, setEmail] = useState(session.email);
  const [branding, setBranding] = useState<TenantBranding>(session.branding);

  useEffect(() => setBranding(session.branding), [session.branding, tenantId]);
  useEffect(() => setEmail(session.email), [session.email]);
  useEffect(() => warmUpConnection(), []);

  // Tabs of tasks the user may no longer see close as soon as the modules
  // change.
  useEffect(() => {
    setTabs((current) => withoutClosedOrders(current, keepVisibleTabs(current, (taskId) => isTaskVisible(taskId, access))));
  }, [access]);

  const onOpenTask = useCallback(
    (taskId: TaskId) => {
      if (!isTaskVisible(taskId, access)) return;
      if (tabs.tabs.some((tab) => tab.taskId === taskId)) {
        setQuestion(taskId);
        return;
      }
      setTabs((current) => ({ ...current, ...openTab(current, taskId) }));
    },
    [access, tabs.tabs],
  );

  const onActivateTask = useCallback(
    (taskId: TaskId) => {
      if (!isTaskVisible(taskId, access)) return;
      setTabs((current) => {
        const last = lastTabOf(current, taskId);
        return last ? { ...current, ...activateTab(current, last.id) } : { ...current, ...openTab(current, taskId) };
      });
    },
    [access],
  );

  const onInvoiceOrder = useCallback(
    (order: InvoiceOrder) => {
      if (!isTaskVisible("facturacion", access)) return;
      setTabs((current) => {
        const next = openTab(current, "facturacion");
        return { ...current, ...next, orders: { ...current.orders, [next.activeId as string]: order } };
      });
    },
    [access],
  );

  const onOpenAccount = useCallback(() => setAccountOpen(true), []);
  const closeQuestion = useCallback(() => setQuestion(null), []);
  const leaving = useLeaveSaleGuard();
  const { guard } = leaving;
  const onSignOut = useCallback(() => guard("sign-out", () => void signOut().catch(() => undefined)), [guard, signOut]);

  const labels = useMemo(() => tabLabels(tabs.tabs), [tabs.tabs]);
  const activeTab = tabs.tabs.find((tab) => tab.id === tabs.activeId) ?? null;
  const groups = useMemo(() => sidebarGroups({ fullAccess, role, modules, creditEnabled }), [fullAccess, role, modules, creditEnabled]);
  const menuTasks = useMemo(() => visibleTasks(access), [access]);
  const shown = displayedBranding(branding);
  const style = brandingCustomProperties(shown) as CSSProperties;
  const isDirection = role === "owner";
  const activeTask = activeTab ? taskById(activeTab.taskId) : null;
  const assistantPage = useMemo(() => (activeTask ? { page_id: activeTask.id, page_label: activeTask.label } : null), [activeTask]);

  return (
    <div className="app-shell" style={style} data-tenant={tenantId}>
      <Sidebar
        tenantName={tenantName}
        branding={shown}
        groups={groups}
        activeTaskId={activeTab?.taskId ?? null}
        fullAccess={fullAccess}
        email={email}
        serviceState={serviceState}
        snapshot={snapshot}
        assistant={assistant}
        onOpenTask={onOpenTask}
        onActivateTask={onActivateTask}
        onOpenAccount={onOpenAccount}
        onSignOut={onSignOut}
      />
      <div className="shell-main">
        <SetupResumeBanner />
        <TabBar
          tabs={tabs.tabs}
          labels={labels}
          activeId={tabs.activeId}
          menuTasks={menuTasks}
          onActivate={(tabId) => setTabs((current) => ({ ...current, ...activateTab(current, tabId) }))}
          onClose={(tabId) => setTabs((current) => withoutClosedOrders(current, closeTab(current, tabId)))}
          onOpenTask={onOpenTask}
        />
        {assistant && !assistant.hidden ? <AssistantNudge taskId={activeTab?.taskId ?? null} /> : null}
        <div className="shell-workspace">
          {tabs.tabs.map((tab) => {
            const task = taskById(tab.taskId);
            const page: ShellPageProps = {
              tenantId,
              tenantName,
              isActive: tab.id === tabs.activeId,
              branding: shown,
              taskId: tab.taskId,
              taskLabel: task.label,
              view: task.view,
              ...moduleViews(task),
              role,
              isDirection,
              canManage: session.canManageBrand,
              isSuperAdmin,
              orderToInvoice: tabs.orders[tab.id],
              onOpenTask,
              onActivateTask,
              onInvoiceOrder,
              onOpenAccount,
            };
            return <TaskPanel key={tab.id} tabId={tab.id} module={task.module} page={page} />;
          })}
          {tabs.tabs.length === 0 ? <EmptyWorkspace canCreateProduct={isTaskVisible("crear", access)} onCreateProduct={() => onOpenTask("crear")} /> : null}
        </div>
      </div>
      {question ? (
        <DuplicateTabDialog
          label={taskById(question).label}
          onCancel={closeQuestion}
          onContinue={() => {
            setQuestion(null);
            onActivateTask(question);
          }}
          onOpenNew={() => {
            setQuestion(null);
            setTabs((current) => ({ ...current, ...openTab(current, question) }));
          }}
        />
      ) : null}
      {assistant ? (
        <Suspense fallback={null}>
          <AssistantWidget
            tenantId={tenantId}
            tenantName={tenantName}
            isDirection={isDirection}
            page={assistantPage}
            module={activeTask?.module ?? ""}
            hidden={assistant.hidden}
            onHiddenChange={assistant.setHidden}
          />
        </Suspense>
      ) : null}
      {leaving.dialog}
      {accountOpen ? (
        <AccountDialog
          session={session}
          email={email}
          branding={branding}
          onEmailChange={setEmail}
          onBrandingChange={setBranding}
          onClose={() => setAccountOpen(false)}
          onSignOut={onSignOut}
        />
      ) : null}
    </div>
  );
}
