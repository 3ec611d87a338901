import { useEffect, useState } from "react";

interface NumberCellProps {
  label: string;
  value: number;
  min: number;
  step: number;
  // Turns what was typed into the value kept (clamped, rounded…).
  normalise(typed: number): number;
  onCommit(value: number): void;
}

// A number box that lets a decimal be typed through "1." or an empty box
// without snapping back, and shows the kept value once it loses focus.
export function NumberCell({ label, value, min, step, normalise, onCommit }: NumberCellProps) {
  const [text, setText] = useState(String(value));
  useEffect(() => {
    setText((current) => (Number(current) === value ? current : String(value)));
  }, [value]);
  return (
    <input
      className="purchasing-input purchasing-input--cell"
      type="number"
      min={min}
      step={step}
      aria-label={label}
      value={text}
      onChange={(event) => {
        setText(event.target.value);
        const typed = Number(event.target.value);
        if (event.target.value.trim() !== "" && Number.isFinite(typed)) onCommit(normalise(typed));
      }}
      onBlur={() => setText(String(value))}
    />
  );
}
