import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { DesktopCommandChannel } from "../desktop/shell";

// The real headless command driver and the real local POS service, started as
// child processes for the integration suite.

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

function binary(envName: string, name: string): string {
  const named = process.env[envName]?.trim();
  return named ? path.resolve(webDir, named) : path.resolve(webDir, "../build/bin", name);
}

export const invokeBinary = binary("QPOS_INVOKE_BIN", "quarvel-pos-invoke");
export const serviceBinary = binary("QPOS_SERVICE_BIN", "quarvel-pos-service");
export const binariesPresent = existsSync(invokeBinary) && existsSync(serviceBinary);

export function scratchDir(prefix: string): string {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

export interface RunningService {
  origin: string;
  stop(): Promise<void>;
}

// Ends the child: gracefully within graceMs when it exits on its own (the
// driver does at the end of its input), otherwise with SIGTERM.
function stopChild(child: ChildProcessWithoutNullStreams, graceMs = 0): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill("SIGTERM"), graceMs);
    child.once("exit", () => {
      clearTimeout(timer);
      resolve();
    });
  });
}

export async function startLocalService(dataDir: string): Promise<RunningService> {
  const port = await freePort();
  const child = spawn(serviceBinary, ["--listen", `127.0.0.1:${port}`, "--data-dir", dataDir, "--demo"], {
    stdio: ["pipe", "pipe", "pipe"],
  });
  let output = "";
  const origin = await new Promise<string>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`service did not start:\n${output}`)), 20_000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /listening on (http:\/\/[^\s]+)/.exec(output);
      if (match?.[1]) {
        clearTimeout(timer);
        resolve(match[1].replace(/\/+$/, ""));
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`service exited with ${code}:\n${output}`));
    });
  });
  return { origin, stop: () => stopChild(child) };
}

export interface InvokeDriver {
  channel: DesktopCommandChannel;
  stop(): Promise<void>;
}

// One JSON request per line on stdin, one answer line per request; answers are
// matched by id because worker commands may come back out of order.
export function startInvokeDriver(storeFile: string): InvokeDriver {
  const child = spawn(invokeBinary, ["--store", storeFile], { stdio: ["pipe", "pipe", "pipe"] });
  const waiting = new Map<number, { resolve: (value: unknown) => void; reject: (reason: unknown) => void }>();
  let nextId = 1;
  let stderr = "";
  child.stderr.on("data", (chunk: Buffer) => {
    stderr += chunk.toString();
  });
  createInterface({ input: child.stdout }).on("line", (line) => {
    if (line.trim() === "") return;
    const answer = JSON.parse(line) as { id: number; ok?: unknown; error?: string };
    const entry = waiting.get(answer.id);
    if (!entry) return;
    waiting.delete(answer.id);
    if ("error" in answer) entry.reject(answer.error);
    else entry.resolve(answer.ok ?? null);
  });
  child.once("exit", (code) => {
    for (const entry of waiting.values()) entry.reject(`invoke driver exited with ${code}: ${stderr}`);
    waiting.clear();
  });
  const channel: DesktopCommandChannel = {
    invoke(command, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        child.stdin.write(`${JSON.stringify({ id, command, args })}\n`);
      });
    },
  };
  return {
    channel,
    stop: () => {
      child.stdin.end();
      return stopChild(child, 2_000);
    },
  };
}
