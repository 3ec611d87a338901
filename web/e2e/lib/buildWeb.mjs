import { spawnSync } from "node:child_process";
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { e2eDir, repoDir, webDir } from "./binaries.mjs";
import { freePort } from "./service.mjs";

// The deployment settings of a run: the POS service and the sign-in service
// are the local service on `port`; `overrides` change other settings for one
// test file (the assistant, off in the local settings, turned on).
function settingsFor(port, overrides = {}) {
  const base = JSON.parse(readFileSync(path.join(repoDir, "config", "local.json"), "utf8"));
  const origin = `http://127.0.0.1:${port}`;
  return {
    ...base,
    environment: "e2e",
    posApiUrl: origin,
    authUrl: origin,
    assistantApiUrl: origin,
    authSources: [origin, `ws://127.0.0.1:${port}`],
    ...overrides,
  };
}

function writeSettings(buildDir, port, overrides) {
  const settings = settingsFor(port, overrides);
  const settingsFile = path.join(buildDir, "deployment.json");
  writeFileSync(settingsFile, JSON.stringify(settings, null, 2));
  return { settings, settingsFile };
}

// Builds the interface with the deployment settings of this run into
// .build/<port>/ (dist/ and deployment.json), so web/dist is left alone.
export function buildWebFor(port, overrides) {
  const buildDir = path.join(e2eDir, ".build", String(port));
  mkdirSync(buildDir, { recursive: true });
  const { settings, settingsFile } = writeSettings(buildDir, port, overrides);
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
  return { buildDir, outDir, settings, settingsFile };
}

const TEXT_FILE = /\.(html|js|mjs|css|json|map|txt|svg|webmanifest)$/i;

function textFiles(dir) {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile() && TEXT_FILE.test(entry.name))
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name));
}

// The run's one build copied for another port: the address is only text in
// the built files, so writing the new port in costs milliseconds where a
// build costs a minute on a small machine.
function copyBuildFor(sharedOutDir, sharedPort, port) {
  const buildDir = path.join(e2eDir, ".build", String(port));
  const outDir = path.join(buildDir, "dist");
  rmSync(buildDir, { recursive: true, force: true });
  cpSync(sharedOutDir, outDir, { recursive: true });
  const address = new RegExp(`127\\.0\\.0\\.1:${sharedPort}(?!\\d)`, "g");
  let rewritten = 0;
  for (const file of textFiles(outDir)) {
    const text = readFileSync(file, "utf8");
    const changed = text.replace(address, `127.0.0.1:${port}`);
    if (changed !== text) {
      writeFileSync(file, changed);
      rewritten += 1;
    }
  }
  if (rewritten === 0) throw new Error(`the shared build in ${sharedOutDir} does not name 127.0.0.1:${sharedPort}`);
  return { buildDir, outDir, ...writeSettings(buildDir, port) };
}

// The interface built for a free port on 127.0.0.1: under lib/withSharedBuild.mjs
// a copy of the run's one build with the port written in, otherwise a build
// of its own. The folder holds dist/ (what the service serves with
// --web-root) and deployment.json (what the desktop shell's end-to-end
// variant reads through QPOS_DESKTOP_WEB_BUILD). `remove` deletes it. Settings
// `overrides` are built in, so a file with its own gets a build of its own.
export async function interfaceForFreePort(overrides) {
  const port = await freePort();
  const sharedRoot = process.env.QPOS_E2E_SHARED_WEB_ROOT;
  const sharedPort = process.env.QPOS_E2E_SHARED_PORT;
  const shared = sharedRoot && sharedPort && !overrides;
  const built = shared ? copyBuildFor(sharedRoot, Number(sharedPort), port) : buildWebFor(port, overrides);
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    ...built,
    desktopEnv: { QPOS_DESKTOP_WEB_BUILD: built.buildDir },
    remove() {
      rmSync(built.buildDir, { recursive: true, force: true });
    },
  };
}
