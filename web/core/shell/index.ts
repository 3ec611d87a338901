// What the back-office pages use of the application frame.
export * from "./LocalViewSwitcher";
export * from "./TaskPanel";
export * from "./branding";
export * from "./pageProps";
export { default as ModuleUnavailablePage } from "./pages/ModuleUnavailablePage";
export * from "./tasks";
export * from "./useEscape";
export * from "./visibility";
export { SETUP_COMPLETED_KEY, SETUP_DRAFT_KEY, SETUP_STEP_KEY } from "./SetupResumeBanner";
