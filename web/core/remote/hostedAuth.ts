import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import { buildSettings } from "../config/buildSettings";

// One hosted client per page, made from the build settings. Without an address
// or a publishable key the environment is "not configured" and every caller
// takes its own not-configured path.
let client: SupabaseClient | null | undefined;

export function getHostedAuthClient(): SupabaseClient | null {
  if (client === undefined) {
    const { authUrl, authPublishableKey } = buildSettings;
    client = authUrl && authPublishableKey
      ? createClient(authUrl, authPublishableKey, {
          auth: { persistSession: true, autoRefreshToken: true, detectSessionInUrl: true },
        })
      : null;
  }
  return client;
}

export function isHostedAuthConfigured(): boolean {
  return getHostedAuthClient() !== null;
}

export interface HostedSession {
  accessToken: string;
  userId: string | undefined;
  email: string | undefined;
  // Seconds since the epoch, as the hosted service reports it; 0 when absent.
  expiresAt: number;
}

export async function readHostedSession(): Promise<HostedSession | null> {
  const hosted = getHostedAuthClient();
  if (!hosted) return null;
  const { data } = await hosted.auth.getSession();
  const session = data.session;
  if (!session?.access_token) return null;
  return {
    accessToken: session.access_token,
    userId: session.user?.id || undefined,
    email: session.user?.email || undefined,
    expiresAt: session.expires_at ?? 0,
  };
}
