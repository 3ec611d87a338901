// Raised on every 401/403 so that reads started before the change refuse
// their answers instead of showing data the user may no longer see.
let epoch = 0;

export function currentPermissionEpoch(): number {
  return epoch;
}

export function raisePermissionEpoch(): void {
  epoch += 1;
}
