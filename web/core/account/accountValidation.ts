export const USERNAME_INVALID = "El usuario debe tener entre 3 y 40 caracteres: letras, números, punto, guion o guion bajo.";
export const EMAIL_INVALID = "Escribe un correo válido.";
export const CURRENT_PASSWORD_REQUIRED = "Escribe tu clave actual para confirmar este cambio.";
export const PASSWORD_TOO_SHORT = "Usa mínimo 10 caracteres.";
export const PASSWORDS_DIFFER = "Las claves no coinciden.";
export const LOGO_TYPE_INVALID = "Usa una imagen PNG, JPG o WebP.";
export const LOGO_TOO_LARGE = "El logo debe pesar máximo 2 MB.";

export const USERNAME_MAX = 40;
export const EMAIL_MAX = 160;
export const PASSWORD_MAX = 128;
export const LOGO_MAX_BYTES = 2_097_152;
export const LOGO_TYPES: readonly string[] = ["image/png", "image/jpeg", "image/webp"];

const USERNAME_PATTERN = /^[\p{L}\p{N}][\p{L}\p{N}._-]{2,39}$/u;
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function normaliseLogin(value: string): string {
  return value.trim().toLocaleLowerCase("es-CO");
}

export interface IdentityInput {
  username: string;
  email: string;
  currentPassword: string;
}

// The first failing rule, in the order the form reads.
export function identityProblem({ username, email, currentPassword }: IdentityInput): string | null {
  if (!USERNAME_PATTERN.test(normaliseLogin(username))) return USERNAME_INVALID;
  if (!EMAIL_PATTERN.test(normaliseLogin(email))) return EMAIL_INVALID;
  if (currentPassword === "") return CURRENT_PASSWORD_REQUIRED;
  return null;
}

export function passwordProblem(password: string, confirmation: string): string | null {
  if (password.length < 10) return PASSWORD_TOO_SHORT;
  if (password !== confirmation) return PASSWORDS_DIFFER;
  return null;
}

export function logoProblem(file: { type: string; size: number }): string | null {
  if (!LOGO_TYPES.includes(file.type)) return LOGO_TYPE_INVALID;
  if (file.size > LOGO_MAX_BYTES) return LOGO_TOO_LARGE;
  return null;
}
