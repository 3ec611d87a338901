// Starts quarvel-pos-service on a free loopback port with a fresh data
// directory and the demo business, and stops it again.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');

export const publishableKey = JSON.parse(
  readFileSync(join(root, 'config', 'local.json'), 'utf8'),
).authPublishableKey;

function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

export async function startService() {
  const binary = process.env.QPOS_SERVICE_BIN ?? join(root, 'build', 'bin', 'quarvel-pos-service');
  const dataDir = mkdtempSync(join(tmpdir(), 'qpos-service-'));
  const port = await freePort();
  const child = spawn(binary, ['--data-dir', dataDir, '--listen', `127.0.0.1:${port}`, '--demo'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, QUARVEL_DEMO_PASSWORD: 'demo1234' },
  });
  const lines = [];
  const url = await new Promise((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`service did not start:\n${lines.join('\n')}`)), 20000);
    let buffered = '';
    child.stdout.on('data', (chunk) => {
      buffered += chunk.toString();
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        lines.push(line);
        const match = /^listening on (http:\/\/\S+)$/.exec(line);
        if (match) {
          clearTimeout(timer);
          resolveUrl(match[1]);
        }
      }
    });
    child.stderr.on('data', (chunk) => lines.push(chunk.toString()));
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`service exited with ${code}:\n${lines.join('\n')}`));
    });
  });
  return {
    url,
    lines,
    async stop() {
      child.kill('SIGTERM');
      await new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
