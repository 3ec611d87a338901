import { installFakeNetwork, type FakeNetwork } from "./fakeNetwork";
import { FakeDesktopStore } from "./fakeDesktopStore";
import { OWNER, signIn } from "./hostedSession";

// The owner signed in on a fresh fake network, inside the desktop shell whose
// store is open on `tenantId` for the owner: where an offline test starts.
export async function ownerOnDevice(tenantId: string): Promise<{ network: FakeNetwork; store: FakeDesktopStore }> {
  const network = installFakeNetwork();
  await signIn(network, OWNER);
  const store = new FakeDesktopStore();
  store.activeScope = { tenantId, userId: OWNER.id };
  store.install();
  return { network, store };
}
