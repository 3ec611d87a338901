import { accessSync, constants, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const e2eDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const webDir = path.resolve(e2eDir, "..");
export const repoDir = path.resolve(webDir, "..");

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

// A named binary from the environment, else build/bin/ of the repository.
// On a developer's machine the per-component build folders count too, newest
// first, so a fresh component build is picked up without a full build.
export function findBinary(name, envName) {
  const named = process.env[envName]?.trim();
  if (named) return executable(named) ? path.resolve(named) : null;
  const main = path.join(repoDir, "build", "bin", name);
  if (executable(main)) return main;
  if (process.env.CI) return null;
  const candidates = [];
  for (const entry of readdirSync(repoDir)) {
    if (!entry.startsWith("build-") || entry.includes("asan")) continue;
    const file = path.join(repoDir, entry, "bin", name);
    if (executable(file)) candidates.push({ file, time: statSync(file).mtimeMs });
  }
  candidates.sort((a, b) => b.time - a.time);
  return candidates[0]?.file ?? null;
}

export function findOnPath(name) {
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    if (!dir) continue;
    const file = path.join(dir, name);
    if (executable(file)) return file;
  }
  return null;
}

export function chromiumPath() {
  const named = process.env.QPOS_CHROMIUM?.trim();
  if (named) return named;
  return findOnPath("chromium") ?? findOnPath("chromium-browser");
}
