/// <reference types="vite/client" />

declare const __QPOS_BUILD_SETTINGS__: import("./buildSettings.node").WebBuildSettings;

/** The folder (ending in "/") where the build put the document readers' workers, cores and model. */
declare const __QPOS_READER_ASSETS__: string;
