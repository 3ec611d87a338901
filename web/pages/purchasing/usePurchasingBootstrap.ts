import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage, isRealMoney, paymentRoleFrom, subscribeTenantDataChange, getPurchasingBootstrap, type PurchasingBootstrap } from "../../core/api";

export const BOOTSTRAP_FALLBACK = "No pudimos cargar compras.";

export interface PurchasingBootstrapState {
  bootstrap: PurchasingBootstrap | null;
  error: string | null;
  reload(): void;
}

// Read while the page is active; a data change of purchases, stock or
// products reads again. A failed reload keeps what was loaded.
export function usePurchasingBootstrap(tenantId: string, isActive: boolean): PurchasingBootstrapState {
  const [bootstrap, setBootstrap] = useState<PurchasingBootstrap | null>(null);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(0);

  const reload = useCallback(() => {
    const ticket = ++latest.current;
    getPurchasingBootstrap(tenantId).then(
      (doc) => {
        if (ticket !== latest.current) return;
        // Suppliers are paid with money: own credit, advances and credit notes
        // are customers' balances (the service refuses them too).
        setBootstrap({ ...doc, paymentMethods: doc.paymentMethods.filter((m) => isRealMoney({ role: paymentRoleFrom(m.role) })) });
        setError(null);
      },
      (failure: unknown) => {
        if (ticket !== latest.current) return;
        setError(errorMessage(failure, BOOTSTRAP_FALLBACK));
      },
    );
  }, [tenantId]);

  useEffect(() => {
    if (!isActive) return undefined;
    reload();
    return subscribeTenantDataChange(tenantId, ["purchases", "inventory", "products"], reload);
  }, [isActive, reload, tenantId]);

  return { bootstrap, error, reload };
}
