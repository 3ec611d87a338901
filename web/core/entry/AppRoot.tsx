import { Suspense, lazy, useLayoutEffect } from "react";
import { AuthGate } from "../auth/AuthGate";
import { AppShell } from "../shell/AppShell";
import { TENANT_SETUP_ROUTE_CLASS, isTenantSetupRoute } from "./route";
import "./entry.css";

const TenantSetupPage = lazy(() => import("../../pages/setup/TenantSetupPage"));

function TenantSetupRoute() {
  useLayoutEffect(() => {
    document.documentElement.classList.add(TENANT_SETUP_ROUTE_CLASS);
    document.body.classList.add(TENANT_SETUP_ROUTE_CLASS);
    return () => {
      document.documentElement.classList.remove(TENANT_SETUP_ROUTE_CLASS);
      document.body.classList.remove(TENANT_SETUP_ROUTE_CLASS);
    };
  }, []);
  return (
    <Suspense fallback={<p className="entry-preparing">Preparando tu Quarvel POS…</p>}>
      <TenantSetupPage />
    </Suspense>
  );
}

// The root of the interface: the tenant setup on its own route, otherwise the
// sign-in gate and, behind it, one shell per tenant, user and role.
export function AppRoot() {
  if (isTenantSetupRoute()) return <TenantSetupRoute />;
  return (
    <AuthGate>
      {(session, signOut) => <AppShell key={`${session.tenantId}|${session.userId}|${session.role}`} session={session} signOut={signOut} />}
    </AuthGate>
  );
}
