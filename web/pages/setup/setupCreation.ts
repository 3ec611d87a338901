// The creation step's exchange: the request built from the draft, the
// service's answer checked, and the returned session installed in the hosted
// client, so that "/" opens the new tenant already signed in.
import { ApiNetworkError, createSetupTenant } from "../../core/api";
import { setLaunchUnlocked, storeTenant } from "../../core/auth";
import { getHostedAuthClient } from "../../core/remote";
import { normaliseEmail, normaliseUsername, type SetupDraft } from "./setupDraft";

export const CREATION_TEXTS = {
  incomplete: "Completa los usuarios, sus correos, el NIT o cédula y los datos del negocio antes de crear el tenant.",
  network: "No pudimos conectar con la creación segura del tenant. Revisa tu conexión e intenta nuevamente.",
  failed: "No pudimos crear el tenant. Intenta nuevamente.",
  notObject: "El tenant fue creado sin una confirmación válida.",
  badShape: "La confirmación del tenant no tiene el formato esperado.",
  noClient: "El tenant fue creado, pero este navegador no tiene configurado el acceso. Ingresa con el usuario de Dirección.",
  noSession: "El tenant fue creado, pero no pudimos abrir su sesión. Ingresa con el correo o usuario de Dirección.",
} as const;

export interface CreatedTenant {
  tenantId: string;
  tenantName: string;
  tenantSlug: string;
  userCount: number;
}

export function creationRequest(d: SetupDraft) {
  return {
    address: d.address.trim(),
    branchName: d.branchName.trim(),
    businessEmail: d.businessEmail.trim().toLocaleLowerCase("en-US"),
    businessName: d.businessName.trim(),
    cashRule: d.cashRule,
    city: d.city.trim(),
    creditEnabled: d.creditEnabled,
    creditTermDays: Number(d.creditTermDays),
    department: d.department.trim(),
    economicActivityCode: d.economicActivityCode.trim(),
    electronicInvoice: d.electronicInvoice,
    identificationType: d.identificationType.trim(),
    initialCashBalanceCop: Number(d.initialCashBalance.trim() === "" ? "0" : d.initialCashBalance.trim()),
    invoiceMessage: d.invoiceMessage.trim(),
    legalName: d.legalName.trim(),
    nit: d.nit.trim(),
    paymentMethods: d.paymentMethods,
    phone: d.phone.trim(),
    printFormat: d.printFormat,
    sellerName: d.sellerName.trim(),
    socialMedia: d.socialMedia.trim(),
    taxResponsibilities: d.taxResponsibilities.trim(),
    taxpayerType: d.taxpayerType.trim(),
    users: d.users.map((u) => ({
      displayName: u.displayName.trim(),
      email: normaliseEmail(u.email),
      password: u.password,
      role: u.role,
      username: normaliseUsername(u.username),
    })),
    warehouseName: d.warehouseName.trim(),
    verificationDigit: d.verificationDigit.trim(),
    website: d.website.trim(),
  };
}

function answerOf(body: unknown): CreatedTenant & { accessToken: string; refreshToken: string; userId?: string } {
  if (typeof body !== "object" || body === null || Array.isArray(body)) throw new Error(CREATION_TEXTS.notObject);
  const b = body as Record<string, unknown>;
  const session = (typeof b.session === "object" && b.session !== null ? b.session : {}) as Record<string, unknown>;
  if (
    b.configurationSaved !== true ||
    typeof b.tenantId !== "string" ||
    typeof b.tenantName !== "string" ||
    typeof b.tenantSlug !== "string" ||
    typeof b.userCount !== "number" ||
    typeof session.accessToken !== "string" ||
    typeof session.refreshToken !== "string"
  )
    throw new Error(CREATION_TEXTS.badShape);
  return {
    tenantId: b.tenantId,
    tenantName: b.tenantName,
    tenantSlug: b.tenantSlug,
    userCount: b.userCount,
    accessToken: session.accessToken,
    refreshToken: session.refreshToken,
  };
}

/** Creates the tenant and signs its first user in; rejects with the Spanish text to show. */
export async function createTenant(d: SetupDraft): Promise<CreatedTenant> {
  let body: unknown;
  try {
    body = await createSetupTenant(creationRequest(d));
  } catch (failure) {
    if (failure instanceof ApiNetworkError) throw new Error(CREATION_TEXTS.network);
    throw new Error(failure instanceof Error && failure.message ? failure.message : CREATION_TEXTS.failed);
  }
  const answer = answerOf(body);
  const client = getHostedAuthClient();
  if (!client) throw new Error(CREATION_TEXTS.noClient);
  try {
    const { data, error } = await client.auth.setSession({ access_token: answer.accessToken, refresh_token: answer.refreshToken });
    if (error || !data.session) throw error ?? new Error("no session");
    // The sign-in happened in this window, so the gate keeps it (a fresh
    // launch still asks again), and the new tenant is the one it opens.
    setLaunchUnlocked(true);
    if (data.session.user?.id) storeTenant(data.session.user.id, answer.tenantId);
  } catch {
    throw new Error(CREATION_TEXTS.noSession);
  }
  return { tenantId: answer.tenantId, tenantName: answer.tenantName, tenantSlug: answer.tenantSlug, userCount: answer.userCount };
}
