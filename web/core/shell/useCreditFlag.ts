import { useEffect, useState } from "react";
import { getCommercialBootstrap } from "../api/bootstrap";
import { subscribeTenantDataChange } from "../api/tenantDataChange";

export const DEFAULT_CREDIT_SETTINGS = Object.freeze({
  blockOverdueSales: true,
  chargeInterest: false,
  enabled: false,
  installmentCount: 1,
  limitActiveCreditSales: false,
  maxActiveCreditSales: 2,
  monthlyInterestRate: 0,
  paymentPlan: "full",
  termDays: 30,
});

export function creditEnabledIn(bootstrap: unknown): boolean {
  const settings = (bootstrap as { creditSettings?: unknown } | null | undefined)?.creditSettings;
  if (typeof settings !== "object" || settings === null) return DEFAULT_CREDIT_SETTINGS.enabled;
  return (settings as { enabled?: unknown }).enabled === true;
}

// Whether the tenant sells on credit; the portfolio entry of the sidebar
// depends on it.
export function useCreditFlag(tenantId: string): boolean {
  const [enabled, setEnabled] = useState(false);
  useEffect(() => {
    let active = true;
    let latest = 0;
    const read = () => {
      const request = ++latest;
      getCommercialBootstrap(tenantId).then(
        (bootstrap) => active && request === latest && setEnabled(creditEnabledIn(bootstrap)),
        () => active && request === latest && setEnabled(false),
      );
    };
    read();
    const unsubscribe = subscribeTenantDataChange(tenantId, ["commercial"], read);
    return () => {
      active = false;
      unsubscribe();
    };
  }, [tenantId]);
  return enabled;
}
