import { useId, useState } from "react";

export interface PasswordFieldProps {
  label: string;
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  autoComplete: string;
  minLength?: number;
  maxLength?: number;
  disabled?: boolean;
}

export function PasswordField({ label, value, onChange, placeholder, autoComplete, minLength, maxLength, disabled }: PasswordFieldProps) {
  const id = useId();
  const [visible, setVisible] = useState(false);
  return (
    <div className="auth-field">
      <label className="auth-field__label" htmlFor={id}>
        {label}
      </label>
      <div className="auth-field__password">
        <input
          id={id}
          className="auth-input"
          type={visible ? "text" : "password"}
          value={value}
          onChange={(event) => onChange(event.target.value)}
          placeholder={placeholder}
          autoComplete={autoComplete}
          minLength={minLength}
          maxLength={maxLength}
          disabled={disabled}
          required
        />
        <button
          type="button"
          className="auth-field__reveal"
          aria-label={visible ? "Ocultar contraseña" : "Ver contraseña"}
          aria-pressed={visible}
          onClick={() => setVisible((v) => !v)}
        >
          {visible ? "Ocultar" : "Ver"}
        </button>
      </div>
    </div>
  );
}

export interface TextFieldProps {
  label: string;
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  autoComplete: string;
  type?: "text" | "email";
  maxLength?: number;
  disabled?: boolean;
  autoFocus?: boolean;
}

export function TextField({ label, value, onChange, placeholder, autoComplete, type = "text", maxLength, disabled, autoFocus }: TextFieldProps) {
  const id = useId();
  return (
    <div className="auth-field">
      <label className="auth-field__label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        className="auth-input"
        type={type}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        placeholder={placeholder}
        autoComplete={autoComplete}
        maxLength={maxLength}
        disabled={disabled}
        autoFocus={autoFocus}
        autoCapitalize="none"
        spellCheck={false}
        required
      />
    </div>
  );
}
