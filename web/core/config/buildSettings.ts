// Build settings injected by vite.config.ts from the deployment settings file.
export type BuildSettings = typeof __QPOS_BUILD_SETTINGS__;

export const buildSettings: Readonly<BuildSettings> = Object.freeze({ ...__QPOS_BUILD_SETTINGS__ });

export const APP_VERSION = buildSettings.version;
