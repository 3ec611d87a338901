/// <reference types="vitest/config" />
import path from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";
import { readWebBuildSettings } from "./buildSettings.node.ts";
import { readerAssetsPlugin } from "./readerAssets.node.ts";

const webDir = path.dirname(fileURLToPath(import.meta.url));
const settings = readWebBuildSettings(webDir);

export default defineConfig({
  root: webDir,
  // Absolute asset addresses, so a reload on any inner route still finds them.
  base: "/",
  plugins: [react(), readerAssetsPlugin(webDir)],
  define: {
    __QPOS_BUILD_SETTINGS__: JSON.stringify(settings),
  },
  server: { host: "127.0.0.1", port: 5173, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    // Assets stay files served by the shell, so its security policy need not
    // allow data: addresses.
    assetsInlineLimit: 0,
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          environment: "jsdom",
          globals: true,
          include: ["core/**/*.test.{ts,tsx}", "pages/**/*.test.{ts,tsx}", "*.node.test.ts"],
          exclude: ["**/*.integration.test.ts", "node_modules/**"],
          setupFiles: ["core/testing/setup.ts"],
          // A whole page flow typed through user-event runs for seconds on a
          // busy machine; the limit only stops a test that hangs.
          testTimeout: 30_000,
          restoreMocks: true,
          unstubGlobals: true,
        },
      },
      {
        extends: true,
        test: {
          name: "integration",
          environment: "jsdom",
          globals: true,
          include: ["core/**/*.integration.test.ts"],
          // The steps of one flow share the session, the storage and the
          // bridge, so nothing is reset between them.
          testTimeout: 60_000,
          hookTimeout: 60_000,
        },
      },
    ],
  },
});
