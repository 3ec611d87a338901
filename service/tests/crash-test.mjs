// Kills the service with SIGKILL at random moments while several devices push
// sales, restarts it, and checks after each restart that every push the
// service answered as applied is stored exactly once with its change event,
// that no refused push left anything, and (on SQLite) that the file is sound.
//   node crash-test.mjs [rounds]    QPOS_SERVICE_BIN: the service binary
//   QPOS_CRASH_DATABASE=postgresql://… runs against that (empty) database;
//   QPOS_TEST_DATABASE_FILE names a file with a server's admin address, on
//   which the test makes its own database and drops it after.
import { execFileSync, spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const binary = process.env.QPOS_SERVICE_BIN ?? join(root, 'build', 'bin', 'quarvel-pos-service');
const rounds = Number(process.argv[2] ?? 30);
const devices = 6;
// Each round kills the service once this many pushes were answered, whatever
// the answer (a random number in the range), not after a stretch of time: a round does the same
// work, and the store the checks read grows the same, on a slow machine and
// on a fast one. The other devices' pushes are in flight at the kill.
const answeredPerRound = [10, 80];
const server = process.env.QPOS_TEST_DATABASE_FILE
  ? readFileSync(process.env.QPOS_TEST_DATABASE_FILE, 'utf8').trim()
  : '';
const ownDatabase = server ? `qpos_crash_${process.pid}` : '';
if (server) {
  execFileSync('psql', [server, '-qc', `DROP DATABASE IF EXISTS ${ownDatabase}`]);
  execFileSync('psql', [server, '-qc', `CREATE DATABASE ${ownDatabase}`]);
}
const database = server ? server.replace(/\/[^/]*$/, `/${ownDatabase}`) : (process.env.QPOS_CRASH_DATABASE ?? '');
const dataDir = mkdtempSync(join(tmpdir(), 'qpos-crash-'));
const sqliteFile = join(dataDir, 'quarvel-pos-service.sqlite3');

function query(sql) {
  // Whole tables come back here, far past the default 1 MiB of output.
  const options = { encoding: 'utf8', maxBuffer: 1 << 30 };
  const out = database
    ? execFileSync('psql', [database, '-At', '-c', sql], options)
    : execFileSync('sqlite3', [sqliteFile, sql], options);
  return out.trim();
}

function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

async function start() {
  const port = await freePort();
  const args = ['--data-dir', dataDir, '--listen', `127.0.0.1:${port}`, '--demo'];
  if (database) args.push('--database', database);
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  await new Promise((ready, fail) => {
    const timer = setTimeout(() => fail(new Error(`service did not start:\n${output}`)), 30000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (/^listening on /m.test(output)) {
        clearTimeout(timer);
        ready();
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.once('exit', (code) => fail(new Error(`service exited with ${code}:\n${output}`)));
  });
  return { child, base: `http://127.0.0.1:${port}` };
}

async function json(res) {
  if (!res.ok) throw new Error(`${res.status} ${await res.text()}`);
  return res.json();
}

async function saleTemplate(base) {
  const login = await json(
    await fetch(`${base}/v1/auth/username-login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username: 'cajero', password: process.env.QUARVEL_DEMO_PASSWORD ?? 'demo1234' }),
    }),
  );
  const token = login.accessToken;
  const tenant = query("SELECT id FROM tenants WHERE display_name = 'Tienda Demo'");
  const headers = { Authorization: `Bearer ${token}`, 'x-tenant-id': tenant };
  const c = await json(await fetch(`${base}/v1/commercial/bootstrap`, { headers }));
  const inv = await json(await fetch(`${base}/v1/inventory/bootstrap`, { headers }));
  const product = inv.products.find((p) => p.salePriceCop > 0);
  const cash = c.paymentMethods.find((m) => m.name === 'Efectivo').id;
  const price = product.salePriceCop;
  return {
    headers,
    sale: (requestId) => ({
      requestId,
      branchId: c.branches[0].id,
      locationId: inv.locations[0].id,
      customerId: c.customers.find((x) => x.name === 'Consumidor final').id,
      sellerId: c.sellers[0].id,
      priceListId: inv.priceLists[0].id,
      documentType: 'remittance',
      invoiceDiscountPercent: 0,
      lines: [{ productId: product.id, quantity: 1, unitPriceCop: price, discountPercent: 0 }],
      paymentMethodId: cash,
      payments: [{ paymentMethodId: cash, amountCop: price }],
      receivedCop: price,
    }),
  };
}

const applied = new Map(); // operation id -> payload hash, answered "applied" or "duplicate"
const refused = new Map(); // operation id -> the hash that was refused
let sequence = 0;

async function pushOne(base, template, device, op, state) {
  const res = await fetch(`${base}/v1/offline/push`, {
    method: 'POST',
    headers: { ...template.headers, 'Content-Type': 'application/json' },
    body: JSON.stringify({ deviceId: device, operations: [op] }),
  });
  if (++state.answered === state.killAfter) state.reached('reached');
  if (res.status !== 200) return;
  const [result] = (await res.json()).results;
  if (result.status === 'applied' || result.status === 'duplicate') applied.set(op.id, op.payloadHash);
  else if (result.status === 'rejected' && !applied.has(op.id)) refused.set(op.id, op.payloadHash);
  else if (result.status === 'rejected') refused.set(`${op.id}/${op.payloadHash}`, op.payloadHash);
}

function operation(template, device, id, hash) {
  return {
    id,
    sequence: ++sequence,
    deviceId: device,
    kind: 'sale.create',
    // Half the devices append to one branch's stream of sales, which on a
    // database server runs beside the other pushes; the others push to an
    // aggregate of their own, which takes the writers' turn whole.
    aggregateKey: Number(device.replace(/\D/g, '')) % 2 === 0 ? 'branch:crash:sales' : `branch:crash:${device}`,
    baseVersion: 0,
    occurredAt: new Date().toISOString(),
    payload: template.sale(id),
    payloadHash: hash,
  };
}

async function device(base, template, name, state) {
  while (!state.stopped) {
    try {
      const id = randomUUID();
      const hash = randomUUID().replaceAll('-', '').padEnd(64, '0');
      await pushOne(base, template, name, operation(template, name, id, hash), state);
      // Now and then the same id again with another hash: it must be refused
      // and must not replace what was stored.
      if (Math.random() < 0.2 && applied.has(id) && !state.stopped)
        await pushOne(base, template, name, operation(template, name, id, 'f'.repeat(64)), state);
    } catch {
      return; // the service is gone; what was not answered is unknown
    }
  }
}

// Reads every stored operation with its number of change events in one pass
// per round: change_events has no index on operation_id, so a lookup per
// answered id would grow with the square of the pushes kept.
function storedOperations() {
  const rows = query(
    'SELECT o.operation_id, o.payload_hash, COALESCE(e.events, 0) FROM offline_operations o ' +
      'LEFT JOIN (SELECT operation_id, COUNT(*) AS events FROM change_events ' +
      'WHERE operation_id IS NOT NULL GROUP BY operation_id) e ON e.operation_id = o.operation_id',
  );
  const stored = new Map();
  for (const line of rows.split('\n').filter(Boolean)) {
    const [id, hash, events] = line.split('|');
    stored.set(id, { hash, events: Number(events) });
  }
  return stored;
}

function check(round) {
  const stored = storedOperations();
  const problems = [];
  for (const [id, hash] of applied) {
    const row = stored.get(id);
    if (!row) problems.push(`answered ${id} is missing`);
    else if (row.hash !== hash) problems.push(`answered ${id} holds another payload`);
    else if (row.events !== 1) problems.push(`answered ${id} has ${row.events} change events`);
  }
  // A refused repeat is checked through the stored hash above.
  for (const [key, hash] of refused) {
    if (key.includes('/')) continue;
    if (stored.get(key)?.hash === hash) problems.push(`refused ${key} was stored`);
  }
  if (!database) {
    const integrity = query('PRAGMA integrity_check');
    if (integrity !== 'ok') problems.push(`integrity_check: ${integrity}`);
  }
  const total = Number(query('SELECT COUNT(*) FROM offline_operations'));
  const events = Number(query("SELECT COUNT(*) FROM change_events WHERE kind = 'sale.create'"));
  if (total !== events) problems.push(`${total} operations but ${events} change events`);
  if (problems.length) throw new Error(`round ${round}:\n${problems.slice(0, 20).join('\n')}`);
}

let service = await start();
const template = await saleTemplate(service.base);
try {
  for (let round = 1; round <= rounds; ++round) {
    const [least, most] = answeredPerRound;
    const state = { answered: 0, killAfter: least + Math.floor(Math.random() * (most - least + 1)), stopped: false };
    const reached = new Promise((r) => (state.reached = r));
    const running = Array.from({ length: devices }, (_, i) => device(service.base, template, `crash-device-${i}`, state));
    // A device that finds the service gone stops; if all of them stop before
    // the count is reached, the service failed on its own.
    const allStopped = Promise.all(running).then(() => 'stopped');
    if ((await Promise.race([reached, allStopped])) === 'stopped')
      throw new Error(`round ${round}: the service stopped answering after ${state.answered} pushes`);
    service.child.kill('SIGKILL');
    state.stopped = true;
    await Promise.all(running);
    await new Promise((r) => service.child.exitCode !== null || service.child.signalCode ? r() : service.child.once('exit', r));
    service = await start();
    check(round);
    process.stdout.write(`round ${round}: ${applied.size} answered pushes kept, ${refused.size} refused\n`);
  }
} finally {
  service.child.kill('SIGKILL');
  rmSync(dataDir, { recursive: true, force: true });
  if (server) {
    await new Promise((r) => setTimeout(r, 200));
    execFileSync('psql', [server, '-qc', `DROP DATABASE IF EXISTS ${ownDatabase} WITH (FORCE)`]);
  }
}
console.log(`crash test: ${rounds} kills, every answered push kept once`);
