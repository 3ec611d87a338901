// What the back-office pages use of sign-in and roles.
export * from "./authTypes";
export { setLaunchUnlocked, storeTenant } from "./authStorage";
