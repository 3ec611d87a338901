import { useRef, type KeyboardEvent, type ReactNode } from "react";
import { tabIndexAfterKey } from "./tabs";

export interface LocalViewOption<V extends string> {
  value: V;
  label: string;
  icon?: ReactNode;
}

export interface LocalViewSwitcherProps<V extends string> {
  label: string;
  options: readonly LocalViewOption<V>[];
  value: NoInfer<V>;
  onChange(value: NoInfer<V>): void;
  behaviour?: "switcher" | "tabs";
  disabled?: boolean;
}

// A row of sub-view buttons shared by pages with several views. As "tabs" it
// is a tab list with a single tab stop; as "switcher" a group of toggles.
export function LocalViewSwitcher<V extends string>({
  label,
  options,
  value,
  onChange,
  behaviour = "switcher",
  disabled = false,
}: LocalViewSwitcherProps<V>) {
  const buttons = useRef<(HTMLButtonElement | null)[]>([]);
  const isTabs = behaviour === "tabs";

  function onKeyDown(event: KeyboardEvent<HTMLButtonElement>, index: number) {
    const target = tabIndexAfterKey(event.key, index, options.length);
    if (target === null) return;
    event.preventDefault();
    buttons.current[target]?.focus();
    const option = options[target];
    if (option && option.value !== value) onChange(option.value);
  }

  return (
    <div className="local-view-switcher" role={isTabs ? "tablist" : "group"} aria-label={label}>
      {options.map((option, index) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            ref={(element) => {
              buttons.current[index] = element;
            }}
            type="button"
            className="local-view-switcher__button"
            role={isTabs ? "tab" : undefined}
            aria-selected={isTabs ? selected : undefined}
            aria-pressed={isTabs ? undefined : selected}
            tabIndex={isTabs && !selected ? -1 : 0}
            disabled={disabled}
            onClick={() => !selected && onChange(option.value)}
            onKeyDown={(event) => onKeyDown(event, index)}
          >
            {option.icon ? <span className="local-view-switcher__icon">{option.icon}</span> : null}
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
