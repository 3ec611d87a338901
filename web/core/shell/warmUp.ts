import { buildSettings } from "../config/buildSettings";
import { loadSaleScreen } from "./pageLoaders";

function originOf(address: string): string | null {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

// Opens the connections to the POS service and the sign-in service before
// the first request needs them.
export function addConnectionHints(addresses: readonly string[] = [buildSettings.posApiUrl, buildSettings.authUrl]): void {
  if (typeof document === "undefined") return;
  const origins = new Set(addresses.map(originOf).filter((o): o is string => o !== null));
  for (const origin of origins) {
    const exists = [...document.head.querySelectorAll<HTMLLinkElement>('link[rel="preconnect"]')].some(
      (link) => originOf(link.href) === origin,
    );
    if (exists) continue;
    const link = document.createElement("link");
    link.rel = "preconnect";
    link.href = origin;
    link.crossOrigin = "anonymous";
    document.head.appendChild(link);
  }
}

export function warmUpConnection(): void {
  addConnectionHints();
  loadSaleScreen().catch(() => undefined);
}
