import { useId } from "react";
import type { TenantMembership } from "./authTypes";

export interface TenantSwitcherProps {
  memberships: readonly TenantMembership[];
  selectedTenantId: string;
  disabled: boolean;
  onSelect(tenantId: string): void;
}

export function TenantSwitcher({ memberships, selectedTenantId, disabled, onSelect }: TenantSwitcherProps) {
  const id = useId();
  return (
    <div className="tenant-switcher">
      <label htmlFor={id} className="tenant-switcher__label">
        Empresa activa
      </label>
      <select
        id={id}
        className="tenant-switcher__select"
        value={selectedTenantId}
        disabled={disabled}
        onChange={(event) => onSelect(event.target.value)}
      >
        {memberships.map((m) => (
          <option key={m.tenantId} value={m.tenantId}>
            {m.tenantName}
          </option>
        ))}
      </select>
      {disabled ? <span className="tenant-switcher__note">Sin conexión no se puede cambiar de empresa.</span> : null}
    </div>
  );
}
