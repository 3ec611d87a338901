// Builds the interface for one end-to-end run: the web project's own
// configuration with the settings file of that run (QPOS_DEPLOYMENT) and an
// output folder of its own, so web/dist stays what the desktop shell embeds.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { mergeConfig, type UserConfig } from "vite";
import webConfig from "../vite.config.ts";

const e2eDir = path.dirname(fileURLToPath(import.meta.url));
const outDir = process.env.QPOS_E2E_OUT_DIR ?? path.join(e2eDir, ".build", "dist");

const extra: UserConfig = {
  build: { outDir, emptyOutDir: true },
  logLevel: "warn",
};

export default mergeConfig(webConfig as UserConfig, extra);
