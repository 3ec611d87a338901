// The shared form inputs for money and quantities, and the options of a select over named things.
export * from "./MoneyAmountField";
export * from "./MoneyInput";
export * from "./NamedOptions";
export * from "./QuantityInput";
