/// <reference types="vite/client" />

declare const __QPOS_BUILD_SETTINGS__: {
  posApiUrl: string;
  authUrl: string;
  authPublishableKey: string;
  assistantApiUrl: string;
  assistantEnabled: boolean;
  voiceAgentOrigin: string;
  environment: string;
  version: string;
  commit: string;
};
