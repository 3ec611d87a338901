import type { AppSession } from "../auth/authTypes";
import { getHostedAuthClient } from "../remote/hostedAuth";
import { DEFAULT_BRANDING } from "../shell/branding";
import type { FakeNetwork } from "./fakeNetwork";

export interface TestUser {
  id: string;
  email: string;
}

export const OWNER: TestUser = { id: "6f1c1f4e-7f43-4a8e-9d8e-2a3f4b5c6d7e", email: "dueno@demo.local" };
export const CASHIER: TestUser = { id: "0b9d6a52-1e2f-4c3d-8b7a-6f5e4d3c2b1a", email: "cajero@demo.local" };

// The owner's online session of "Tienda Demo" on `tenantId`, as the gate hands
// it to the shell; `overrides` change what a test is about.
export function ownerSession(tenantId: string, overrides: Partial<AppSession> = {}): AppSession {
  return {
    branding: { ...DEFAULT_BRANDING },
    canManageBrand: true,
    role: "owner",
    tenantId,
    tenantName: "Tienda Demo",
    email: OWNER.email,
    userId: OWNER.id,
    isOfflineSession: false,
    isSuperAdmin: false,
    isPublicPreview: false,
    ...overrides,
  };
}

// Signs in through the real hosted client, answered by the fake network as the
// hosted service would answer a password grant.
export async function signIn(network: FakeNetwork, user: TestUser, accessToken = `token-${user.id}`): Promise<void> {
  network.on("POST", "/auth/v1/token", () => ({
    body: {
      access_token: accessToken,
      token_type: "bearer",
      expires_in: 3600,
      expires_at: Math.floor(Date.now() / 1000) + 3600,
      refresh_token: `refresh-${user.id}`,
      user: {
        id: user.id,
        aud: "authenticated",
        role: "authenticated",
        email: user.email,
        app_metadata: {},
        user_metadata: {},
        created_at: "2026-01-01T00:00:00Z",
      },
    },
  }));
  const client = getHostedAuthClient();
  if (!client) throw new Error("hosted client not configured in tests");
  const { error } = await client.auth.signInWithPassword({ email: user.email, password: "demo1234" });
  if (error) throw error;
}

export async function signOut(): Promise<void> {
  await getHostedAuthClient()?.auth.signOut({ scope: "local" });
}
