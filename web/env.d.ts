/// <reference types="vite/client" />

declare const __QPOS_BUILD_SETTINGS__: import("./buildSettings.node").WebBuildSettings;
