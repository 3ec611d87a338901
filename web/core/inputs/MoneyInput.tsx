import { useId, useLayoutEffect, useRef, useState, type InputHTMLAttributes, type Ref } from "react";
import { formatCop } from "../format/money";
import { editMoneyText, isGroupingInProgress, moneyTextProblem } from "../format/moneyText";
import { FieldProblem } from "./FieldProblem";
import "./inputs.css";

type NativeProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type" | "inputMode">;

export interface MoneyInputProps extends NativeProps {
  /** The text as shown ("30.000"); read it with readMoneyText. */
  value: string;
  onChange(text: string): void;
  /** A rule of the caller that the typed amount breaks (above a maximum, below the total…). */
  problem?: string | null | undefined;
  inputRef?: Ref<HTMLInputElement> | undefined;
  /** The amount still in use while the text is refused, named in the message. */
  inUseCop?: number | undefined;
  /** The caller says itself why a text is refused (next to the field); the input then stays quiet. */
  ownMessage?: boolean;
  /** Show the "$" before the field. */
  withSign?: boolean;
}

/**
 * The one field for an amount of whole pesos. It takes what a Colombian types
 * ("30.000", "30000", "$ 30.000"), regroups the digits as they are typed, and
 * says next to itself why a text is not an amount; the caller's own rule, when
 * given, is said the same way.
 */
export function MoneyInput({ value, onChange, problem, inputRef, inUseCop, ownMessage = true, withSign = false, className, onFocus, onBlur, ...native }: MoneyInputProps) {
  const messageId = useId();
  const ownRef = useRef<HTMLInputElement | null>(null);
  const pendingCaret = useRef<number | null>(null);
  const [focused, setFocused] = useState(false);

  useLayoutEffect(() => {
    const input = ownRef.current;
    if (input && pendingCaret.current !== null && document.activeElement === input) input.setSelectionRange(pendingCaret.current, pendingCaret.current);
    pendingCaret.current = null;
  });

  const ownProblem = !ownMessage || (focused && isGroupingInProgress(value)) ? null : moneyTextProblem(value);
  const message = ownProblem ? (inUseCop === undefined ? ownProblem : `${ownProblem} Se mantiene ${formatCop(inUseCop)}.`) : (problem ?? null);

  const setRefs = (node: HTMLInputElement | null) => {
    ownRef.current = node;
    if (typeof inputRef === "function") inputRef(node);
    else if (inputRef) (inputRef as { current: HTMLInputElement | null }).current = node;
  };

  const input = (
    <input
      {...native}
      ref={setRefs}
      className={className}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      value={value}
      aria-invalid={message ? true : undefined}
      aria-describedby={message ? messageId : native["aria-describedby"]}
      onFocus={(event) => {
        setFocused(true);
        onFocus?.(event);
      }}
      onBlur={(event) => {
        setFocused(false);
        onBlur?.(event);
      }}
      onChange={(event) => {
        const next = editMoneyText(value, event.target.value, event.target.selectionStart ?? event.target.value.length);
        pendingCaret.current = next.caret;
        onChange(next.text);
      }}
    />
  );
  return (
    <>
      {withSign ? (
        <span className="money-input">
          <span className="money-input__prefix" aria-hidden="true">
            $
          </span>
          {input}
        </span>
      ) : (
        input
      )}
      <FieldProblem id={messageId} message={message} />
    </>
  );
}
