import { describe, expect, it } from "vitest";
import {
  CURRENT_PASSWORD_REQUIRED,
  EMAIL_INVALID,
  LOGO_TOO_LARGE,
  LOGO_TYPE_INVALID,
  PASSWORDS_DIFFER,
  PASSWORD_TOO_SHORT,
  USERNAME_INVALID,
  identityProblem,
  logoProblem,
  passwordProblem,
} from "./accountValidation";

describe("login identity rules", () => {
  it.each([
    { username: " Laura.Caja ", email: " Laura@Tienda.CO ", currentPassword: "x", problem: null },
    { username: "ab", email: "a@b.co", currentPassword: "x", problem: USERNAME_INVALID },
    { username: ".laura", email: "a@b.co", currentPassword: "x", problem: USERNAME_INVALID },
    { username: "a".repeat(41), email: "a@b.co", currentPassword: "x", problem: USERNAME_INVALID },
    { username: "laura caja", email: "a@b.co", currentPassword: "x", problem: USERNAME_INVALID },
    { username: "laura", email: "laura@tienda", currentPassword: "x", problem: EMAIL_INVALID },
    { username: "laura", email: "a@b.co", currentPassword: "", problem: CURRENT_PASSWORD_REQUIRED },
  ])("$username / $email → $problem", ({ problem, ...input }) => {
    expect(identityProblem(input)).toBe(problem);
  });
});

describe("new password rules", () => {
  it.each([
    ["corta", "corta", PASSWORD_TOO_SHORT],
    ["una-clave-larga", "otra-clave-larga", PASSWORDS_DIFFER],
    ["una-clave-larga", "una-clave-larga", null],
  ])("%s / %s → %s", (password, confirmation, problem) => {
    expect(passwordProblem(password, confirmation)).toBe(problem);
  });
});

describe("logo file rules", () => {
  it.each([
    [{ type: "image/png", size: 2_097_152 }, null],
    [{ type: "image/webp", size: 10 }, null],
    [{ type: "image/gif", size: 10 }, LOGO_TYPE_INVALID],
    [{ type: "image/jpeg", size: 2_097_153 }, LOGO_TOO_LARGE],
  ])("%o → %s", (file, problem) => {
    expect(logoProblem(file)).toBe(problem);
  });
});
