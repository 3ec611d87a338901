// Builds the interface for one end-to-end run: the web project's own
// configuration with the settings file of that run (QPOS_DEPLOYMENT) and an
// output folder of its own, so web/dist stays what the desktop shell embeds.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { mergeConfig, type Plugin, type UserConfig } from "vite";
import webConfig from "../vite.config.ts";

const e2eDir = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(e2eDir, "..");
const outDir = process.env.QPOS_E2E_OUT_DIR ?? path.join(e2eDir, ".build", "dist");

function appEntryMountsRoot(): boolean {
  try {
    return readFileSync(path.join(webDir, "core", "App.tsx"), "utf8").includes("AppRoot");
  } catch {
    return false;
  }
}

const mountRoot: Plugin = {
  name: "qpos-e2e-mount-root",
  enforce: "pre",
  resolveId(source, importer) {
    if (source === "./App" && importer && path.resolve(importer) === path.join(webDir, "core", "main.tsx")) {
      return path.join(e2eDir, "support", "AppUnderTest.tsx");
    }
    return null;
  },
};

const extra: UserConfig = {
  plugins: appEntryMountsRoot() ? [] : [mountRoot],
  build: { outDir, emptyOutDir: true },
  logLevel: "warn",
};

export default mergeConfig(webConfig as UserConfig, extra);
