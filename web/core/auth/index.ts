// What the back-office pages use of sign-in and roles.
export * from "./authTypes";
export { setLaunchUnlocked, storeTenant } from "./authStorage";
// The product icon of the sign-in screens, for the pages shown before a session (the setup).
export { default as posIconUrl } from "./assets/quarvel-pos-icon.png";
