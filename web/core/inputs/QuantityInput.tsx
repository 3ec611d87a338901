import { useId, type InputHTMLAttributes, type Ref } from "react";
import { editQuantityText, quantityTextProblem } from "../format/quantityText";
import { FieldProblem } from "./FieldProblem";
import "./inputs.css";

type NativeProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type" | "inputMode">;

export interface QuantityInputProps extends NativeProps {
  /** The text as shown ("1.5"); read it with readQuantityText. */
  value: string;
  onChange(text: string): void;
  /** A rule of the caller that the quantity breaks (above the stock…). */
  problem?: string | null | undefined;
  inputRef?: Ref<HTMLInputElement> | undefined;
  /** Refuse an empty field with the quantity message; off for fields that may stay empty while typing. */
  required?: boolean;
}

/** The one field for a quantity: up to three decimals, comma or point, never a silent sign change. */
export function QuantityInput({ value, onChange, problem, inputRef, required = true, ...native }: QuantityInputProps) {
  const messageId = useId();
  const ownProblem = value.trim() === "" && !required ? null : quantityTextProblem(value);
  const message = ownProblem ?? problem ?? null;
  return (
    <>
      <input
        {...native}
        ref={inputRef}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        value={value}
        aria-invalid={message ? true : undefined}
        aria-describedby={message ? messageId : native["aria-describedby"]}
        onChange={(event) => onChange(editQuantityText(event.target.value))}
      />
      <FieldProblem id={messageId} message={message} />
    </>
  );
}
