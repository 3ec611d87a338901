// Browser storage of the sign-in gate. Storage may be unavailable (private
// windows, full quota); the gate then behaves as if nothing was stored.

export const REMEMBERED_LOGIN_KEY = "quarvel-pos:v1:remembered-login";
export const LAUNCH_UNLOCKED_KEY = "quarvel-pos:v1:desktop-launch-unlocked";
export const TENANT_KEY_PREFIX = "quarvel-pos:v1:tenant:";

function read(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function write(storage: () => Storage, key: string, value: string | null): void {
  try {
    if (value === null) storage().removeItem(key);
    else storage().setItem(key, value);
  } catch {
    // Nothing to do: the value just is not remembered.
  }
}

const local = () => window.localStorage;
const session = () => window.sessionStorage;

export function rememberedLogin(): string {
  return read(local, REMEMBERED_LOGIN_KEY) ?? "";
}

export function setRememberedLogin(identifier: string | null): void {
  write(local, REMEMBERED_LOGIN_KEY, identifier);
}

export function isLaunchUnlocked(): boolean {
  return read(session, LAUNCH_UNLOCKED_KEY) === "true";
}

export function setLaunchUnlocked(unlocked: boolean): void {
  write(session, LAUNCH_UNLOCKED_KEY, unlocked ? "true" : null);
}

export function storedTenant(userId: string): string | null {
  return read(session, TENANT_KEY_PREFIX + userId);
}

export function storeTenant(userId: string, tenantId: string): void {
  write(session, TENANT_KEY_PREFIX + userId, tenantId);
}

export function isBrowserOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}
