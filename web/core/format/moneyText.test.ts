import { describe, expect, it } from "vitest";
import { displayMoneyAmount, isWholePesos, normalizeMoneyText, readMoneyText, showMoneyText } from "./moneyText";

describe("money text", () => {
  it.each<[string, string, number | null, string]>([
    // typed, normalised, read, shown
    ["", "", 0, ""],
    ["   ", "", 0, ""],
    ["0", "0", 0, "0"],
    ["1500", "1500", 1500, "1.500"],
    [" 12500 ", "12500", 12500, "12.500"],
    ["12.500", "12500", 12500, "12.500"],
    ["1.234.567", "1234567", 1234567, "1.234.567"],
    ["999.999.999.999", "999999999999", 999999999999, "999.999.999.999"],
    ["999999999999", "999999999999", 999999999999, "999.999.999.999"],
    ["007", "007", 7, "7"],
    // not whole pesos: kept as typed and unreadable
    ["12,5", "12,5", null, "12,5"],
    ["12.5", "12.5", null, "12.5"],
    ["12.50", "12.50", null, "12.50"],
    ["012.500", "012.500", null, "012.500"],
    ["1.2345", "1.2345", null, "1.2345"],
    ["1234.567", "1234.567", null, "1234.567"],
    ["1000000000000", "1000000000000", null, "1000000000000"],
    ["1.000.000.000.000", "1.000.000.000.000", null, "1.000.000.000.000"],
    ["-500", "-500", null, "-500"],
    ["$ 500", "$ 500", null, "$ 500"],
    ["abc", "abc", null, "abc"],
  ])("%j → %j, read %s, shown %j", (typed, normalized, read, shown) => {
    expect(normalizeMoneyText(typed)).toBe(normalized);
    expect(readMoneyText(typed)).toBe(read);
    expect(isWholePesos(typed)).toBe(read !== null);
    expect(showMoneyText(typed)).toBe(shown);
  });

  it("shows what it stores unchanged when shown again", () => {
    for (const typed of ["12.500", "12,5", "1500"]) {
      expect(showMoneyText(showMoneyText(typed))).toBe(showMoneyText(typed));
    }
  });

  it.each([
    [0, "$ 0"],
    [11900, "$ 11.900"],
    [5000.4, "$ 5.000"],
    [-1250, "$ -1.250"],
  ])("displays %d as %j", (amount, text) => {
    expect(displayMoneyAmount(amount)).toBe(text);
  });
});
