import { spawnSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { e2eDir, repoDir, webDir } from "./binaries.mjs";

// Builds the interface with the deployment settings of this run, pointing the
// POS service and the sign-in service at the local service on `port`.
export function buildWebFor(port) {
  const buildDir = path.join(e2eDir, ".build", String(port));
  mkdirSync(buildDir, { recursive: true });
  const base = JSON.parse(readFileSync(path.join(repoDir, "config", "local.json"), "utf8"));
  const origin = `http://127.0.0.1:${port}`;
  const settings = {
    ...base,
    environment: "e2e",
    posApiUrl: origin,
    authUrl: origin,
    assistantApiUrl: origin,
    authSources: [origin, `ws://127.0.0.1:${port}`],
  };
  const settingsFile = path.join(buildDir, "deployment.json");
  writeFileSync(settingsFile, JSON.stringify(settings, null, 2));
  const outDir = path.join(buildDir, "dist");
  const result = spawnSync(
    process.execPath,
    [path.join(webDir, "node_modules", "vite", "bin", "vite.js"), "build", "--config", path.join(e2eDir, "vite.e2e.config.ts")],
    {
      cwd: webDir,
      env: { ...process.env, QPOS_DEPLOYMENT: settingsFile, QPOS_E2E_OUT_DIR: outDir },
      encoding: "utf8",
    },
  );
  if (result.status !== 0) throw new Error(`web build failed:\n${result.stdout}\n${result.stderr}`);
  return { outDir, settings, settingsFile };
}
