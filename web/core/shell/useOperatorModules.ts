import { useEffect, useState } from "react";
import { subscribeTenantDataChange } from "../api/tenantDataChange";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { DEFAULT_OPERATOR_MODULES, operatorModulesFrom, type OperatorModules } from "./visibility";

export async function readOperatorModules(tenantId: string): Promise<OperatorModules> {
  const client = getHostedAuthClient();
  if (!client) return { ...DEFAULT_OPERATOR_MODULES };
  try {
    const { data, error } = await client
      .from("tenant_operator_module_visibility")
      .select("visible_modules")
      .eq("tenant_id", tenantId)
      .maybeSingle();
    if (error) return { ...DEFAULT_OPERATOR_MODULES };
    return operatorModulesFrom((data as { visible_modules?: unknown } | null)?.visible_modules);
  } catch {
    return { ...DEFAULT_OPERATOR_MODULES };
  }
}

// Management users see everything and skip the read; everyone else follows
// the tenant's record, read again whenever management changes it.
export function useOperatorModules(tenantId: string, fullAccess: boolean): OperatorModules {
  const [modules, setModules] = useState<OperatorModules>(DEFAULT_OPERATOR_MODULES);
  useEffect(() => {
    if (fullAccess) return undefined;
    let active = true;
    let latest = 0;
    const read = () => {
      const request = ++latest;
      void readOperatorModules(tenantId).then((next) => {
        if (active && request === latest) setModules(next);
      });
    };
    read();
    const unsubscribe = subscribeTenantDataChange(tenantId, ["operator-modules"], read);
    return () => {
      active = false;
      unsubscribe();
    };
  }, [tenantId, fullAccess]);
  return modules;
}
