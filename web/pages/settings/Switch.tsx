import { useId } from "react";

export interface SwitchProps {
  label: string;
  detail: string;
  checked: boolean;
  disabled?: boolean;
  onChange(checked: boolean): void;
}

export function Switch({ label, detail, checked, disabled, onChange }: SwitchProps) {
  const detailId = useId();
  return (
    <label className="settings-switch">
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        aria-describedby={detailId}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="settings-switch__track" aria-hidden="true" />
      <span className="settings-switch__text">
        <span className="settings-switch__label">{label}</span>
        <span id={detailId} className="settings-switch__detail">
          {detail}
        </span>
      </span>
    </label>
  );
}
