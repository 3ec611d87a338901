import { ApiResponseError, INVALID_ANSWER_MESSAGE, serviceErrorMessage } from "../errors";
import { JSON_HEADERS, posApiUrl, sendToService } from "../request";

// The requests that go without the user's token or tenant.

export async function checkServiceHealth(): Promise<unknown> {
  const response = await sendToService(posApiUrl("/health/live"), { method: "GET", cache: "no-store" });
  if (!response.ok) throw new Error(`API health check failed with ${response.status}.`);
  try {
    return await response.json();
  } catch {
    throw new Error(INVALID_ANSWER_MESSAGE);
  }
}

export interface UsernameLoginTokens {
  accessToken: string;
  refreshToken: string;
}

export const USERNAME_LOGIN_REFUSED = "Usuario o contraseña incorrectos.";
export const SESSION_NOT_CONFIRMED = "No pudimos confirmar la sesión. Intenta nuevamente.";

// The POS service trades a user name and password for hosted-session tokens.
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
  if (!response.ok) throw new ApiResponseError(serviceErrorMessage(body) ?? USERNAME_LOGIN_REFUSED, response.status);
  const tokens = (typeof body === "object" && body !== null ? body : {}) as Partial<Record<keyof UsernameLoginTokens, unknown>>;
  if (typeof tokens.accessToken !== "string" || typeof tokens.refreshToken !== "string") {
    throw new Error(SESSION_NOT_CONFIRMED);
  }
  return { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
}

export const SETUP_CREATION_FAILED = "No pudimos crear el tenant. Intenta nuevamente.";

// Creating a business from the setup wizard: no session exists yet. Answers
// the service's body as it came (the wizard checks its shape); a refusal
// rejects with the service's message, a lost connection with ApiNetworkError.
export async function createSetupTenant(request: unknown): Promise<unknown> {
  const response = await sendToService(posApiUrl("/v1/setup/tenants"), {
    method: "POST",
    headers: { ...JSON_HEADERS },
    body: JSON.stringify(request),
  });
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    body = undefined;
  }
  if (!response.ok) throw new ApiResponseError(serviceErrorMessage(body) ?? SETUP_CREATION_FAILED, response.status);
  return body;
}
