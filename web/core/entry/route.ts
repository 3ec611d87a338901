export const TENANT_SETUP_ROUTE_CLASS = "tenant-setup-route";

export function isTenantSetupRoute(location: { pathname: string; search: string } = window.location): boolean {
  const path = location.pathname.replace(/\/+$/, "");
  return path === "/setup" || new URLSearchParams(location.search).has("setup");
}
