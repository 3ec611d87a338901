import { JSON_HEADERS, posApiUrl, sendToService } from "../api/request";
import { serviceErrorMessage } from "../api/errors";

export interface UsernameLoginTokens {
  accessToken: string;
  refreshToken: string;
}

export const USERNAME_LOGIN_REFUSED = "Usuario o contraseña incorrectos.";
export const SESSION_NOT_CONFIRMED = "No pudimos confirmar la sesión. Intenta nuevamente.";

// The POS service trades a user name and password for hosted-session tokens;
// the request carries neither a token nor a tenant.
export async function usernameLogin(username: string, password: string): Promise<UsernameLoginTokens> {
  const response = await sendToService(posApiUrl("/v1/auth/username-login"), {
    method: "POST",
    headers: { ...JSON_HEADERS },
    body: JSON.stringify({ password, username }),
  });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = undefined;
  }
  if (!response.ok) throw new Error(serviceErrorMessage(body) ?? USERNAME_LOGIN_REFUSED);
  const tokens = (typeof body === "object" && body !== null ? body : {}) as Record<string, unknown>;
  if (typeof tokens.accessToken !== "string" || typeof tokens.refreshToken !== "string") {
    throw new Error(SESSION_NOT_CONFIRMED);
  }
  return { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
}
