#!/usr/bin/env bash
# Load benchmark of quarvel-pos-service on loopback with wrk, at 64 connections:
# the liveness probe, the commercial bootstrap, offline push and online sales
# (each twice, to show whether the rate holds as the database grows), and the
# bootstrap while pushes run. Durable writes are set against the engine's own
# rate in the same run: single-row durable commits of SQLite, or pgbench's
# TPC-B-like rate with the same number of clients on the same server.
# Fails when any request errors.
#   service/bench/run-wrk.sh [path/to/quarvel-pos-service]
#   QPOS_BENCH_DATABASE=postgresql   the same against a local server started for the run
#   WRK_SCENARIOS="push sale"        only these (health bootstrap push sale during steady)
#   QPOS_BENCH_LOG=file              keep the service's output there
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
binary="${1:-${QPOS_SERVICE_BIN:-$root/build/bin/quarvel-pos-service}}"
connections="${WRK_CONNECTIONS:-64}"
duration="${WRK_DURATION:-10s}"
threads="${WRK_THREADS:-4}"

command -v wrk >/dev/null || { echo "run-wrk: wrk is missing (scripts/bootstrap installs it)" >&2; exit 1; }
command -v node >/dev/null || { echo "run-wrk: node is missing" >&2; exit 1; }
[ -x "$binary" ] || { echo "run-wrk: $binary is not built" >&2; exit 1; }

data="$(mktemp -d)"
log="$data/service.log"
engine="${QPOS_BENCH_DATABASE:-sqlite}"
database_args=()
pid=""
cleanup() {
  [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [ -n "${QPOS_BENCH_LOG:-}" ] && cp "$log" "$QPOS_BENCH_LOG" 2>/dev/null
  [ "$engine" = postgresql ] && "$root/service/tests/pg-cluster.sh" stop "$data/pg" || true
  rm -rf "$data"
}
trap cleanup EXIT
if [ "$engine" = postgresql ]; then
  QPOS_PG_DURABLE=1 "$root/service/tests/pg-cluster.sh" start "$data/pg"
  server="$(cat "$data/pg/url")"
  psql "$server" -qc "CREATE DATABASE qpos_bench" && psql "$server" -qc "CREATE DATABASE pgbench"
  database_args=(--database "${server%/*}/qpos_bench")
fi
port="$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
"$binary" --data-dir "$data/db" --listen "127.0.0.1:$port" --demo "${database_args[@]}" >"$log" 2>&1 &
pid=$!

for _ in $(seq 1 100); do
  grep -q '^listening on ' "$log" && break
  sleep 0.1
done
grep -q '^listening on ' "$log" || { cat "$log" >&2; exit 1; }
base="http://127.0.0.1:$port"
key="$(node -e 'console.log(require(process.argv[1]).authPublishableKey)' "$root/config/local.json")"

token="$(curl -sf -X POST "$base/v1/auth/username-login" -H 'Content-Type: application/json' \
  -d "{\"username\":\"cajero\",\"password\":\"${QUARVEL_DEMO_PASSWORD:-demo1234}\"}" |
  node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).accessToken))')"
tenant="$(curl -sf "$base/rest/v1/tenant_memberships?select=tenant_id&status=eq.active" \
  -H "apikey: $key" -H "Authorization: Bearer $token" |
  node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s)[0].tenant_id))')"

# Cash sales of the demo business, one per priced product (a line each), one
# to a line: the scripts pick one at random for each request and give it its
# own request id. Counters sell different goods; one product for every sale
# would measure one stock row that every sale waits for.
sale="$(curl -sf "$base/v1/commercial/bootstrap" -H "Authorization: Bearer $token" -H "x-tenant-id: $tenant" |
  node -e '
    let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", async () => {
      const c = JSON.parse(s);
      const inv = await (await fetch(process.argv[1] + "/v1/inventory/bootstrap", { headers: {
        Authorization: "Bearer " + process.argv[2], "x-tenant-id": process.argv[3] } })).json();
      const products = inv.products.filter((p) => p.salePriceCop > 0);
      const cash = c.paymentMethods.find((m) => m.name === "Efectivo").id;
      // Enough stock that the online sales of the run are never refused for it.
      const owner = await (await fetch(process.argv[1] + "/v1/auth/username-login", { method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ username: "dueno", password: process.env.QUARVEL_DEMO_PASSWORD || "demo1234" }) })).json();
      const entry = await fetch(process.argv[1] + "/v1/inventory/movements", { method: "POST",
        headers: { Authorization: "Bearer " + owner.accessToken, "x-tenant-id": process.argv[3],
                   "Content-Type": "application/json" },
        body: JSON.stringify({ requestId: crypto.randomUUID(), kind: "entry", locationId: inv.locations[0].id,
          effectiveDate: new Date().toISOString().slice(0, 10), lines: products.map((product) => ({
          productId: product.id, quantity: 900000, unitCostCop: product.costPriceCop || 1 })) }) });
      if (!entry.ok) { console.error("stock entry refused: " + await entry.text()); process.exit(1); }
      for (const product of products) {
        const price = product.salePriceCop;
        console.log(JSON.stringify({
          requestId: "REQUEST_ID", branchId: c.branches[0].id, locationId: inv.locations[0].id,
          customerId: c.customers.find((x) => x.name === "Consumidor final").id, sellerId: c.sellers[0].id,
          priceListId: inv.priceLists[0].id, documentType: "remittance", invoiceDiscountPercent: 0,
          lines: [{ productId: product.id, quantity: 1, unitPriceCop: price, discountPercent: 0 }],
          paymentMethodId: cash, payments: [{ paymentMethodId: cash, amountCop: price }], receivedCop: price }));
      }
    });' "$base" "$token" "$tenant")"
export QPOS_BENCH_SALES="$sale"

status=0
last_rps=0
scenarios="${WRK_SCENARIOS:-health bootstrap push sale during steady}"
wanted() { [[ " $scenarios " == *" $1 "* ]]; }
run() {
  local name="$1"; shift
  local out
  out="$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "$@")"
  local p50 p99 rps
  p50="$(awk '/^ +50%/{print $2}' <<<"$out")"
  p99="$(awk '/^ +99%/{print $2}' <<<"$out")"
  rps="$(awk '/^Requests\/sec/{print $2}' <<<"$out")"
  last_rps="$rps"
  printf '%-30s %10s req/s   p50 %8s   p99 %8s%s\n' "$name" "$rps" "$p50" "$p99" "$(ratio "$rps")"
  if grep -qE 'Non-2xx|Socket errors|not applied: [1-9]' <<<"$out"; then
    echo "$out" >&2
    echo "run-wrk: $name had errors" >&2
    status=1
  fi
}
baseline=""
ratio() { [ -n "$baseline" ] && [ -n "$writes" ] && awk -v r="$1" -v b="$baseline" 'BEGIN{printf "   %.2f of the engine", r / b}'; }

# The engine's own durable write rate on this machine, now.
if [ "$engine" = postgresql ]; then
  pgbench -q -i -s 10 "${server%/*}/pgbench" >/dev/null 2>&1
  baseline="$(pgbench -c "$connections" -j "$threads" -T "${duration%s}" "${server%/*}/pgbench" 2>/dev/null |
    awk '/^tps = /{print $3}')"
  printf '%-30s %10s tx/s\n' "pgbench TPC-B-like, $connections clients" "$baseline"
  # What a design that holds one row per business to each commit can reach at
  # best on this server: every transaction adds one to the same row, as every
  # sale of a business takes its next document number. Shown, not compared.
  psql "${server%/*}/pgbench" -qc "CREATE TABLE one_row (id INTEGER PRIMARY KEY, n BIGINT NOT NULL); INSERT INTO one_row VALUES (1, 0)"
  printf 'BEGIN;\nUPDATE one_row SET n = n + 1 WHERE id = 1 RETURNING n;\nEND;\n' >"$data/one-row.sql"
  one_row="$(pgbench -n -M prepared -f "$data/one-row.sql" -c "$connections" -j "$threads" -T "${duration%s}" \
    "${server%/*}/pgbench" 2>/dev/null | awk '/^tps = /{print $3}')"
  printf '%-30s %10s tx/s   %.2f of pgbench\n' "pgbench, one row every commit" "$one_row" \
    "$(awk -v r="$one_row" -v b="$baseline" 'BEGIN{print r / b}')"
else
  command -v sqlite3 >/dev/null || { echo "run-wrk: sqlite3 is missing" >&2; exit 1; }
  raw="$data/raw.sqlite3"
  sqlite3 "$raw" 'PRAGMA journal_mode = WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)' >/dev/null
  commits=2000
  start_ns="$(date +%s%N)"
  { echo 'PRAGMA synchronous = FULL;'
    for i in $(seq 1 "$commits"); do echo "INSERT INTO t (v) VALUES ('$i');"; done; } | sqlite3 "$raw"
  end_ns="$(date +%s%N)"
  baseline="$(awk -v n="$commits" -v ns="$((end_ns - start_ns))" 'BEGIN{printf "%.0f", n / (ns / 1e9)}')"
  printf '%-30s %10s commits/s\n' "SQLite durable single-row commit" "$baseline"
fi

auth=(-H "Authorization: Bearer $token" -H "x-tenant-id: $tenant")
echo "quarvel-pos-service ($engine) on loopback: $connections connections, $duration, $threads threads"
writes=""
wanted health && run "baseline /health/live" "$base/health/live"
wanted bootstrap && run "commercial bootstrap" "${auth[@]}" "$base/v1/commercial/bootstrap"
writes=1
push=("${auth[@]}" -H 'Content-Type: application/json' -s "$here/push.lua" "$base/v1/offline/push")
sales=("${auth[@]}" -H 'Content-Type: application/json' -s "$here/sale.lua" "$base/v1/sales")
if wanted push; then
  run "offline push" "${push[@]}"
  run "offline push, again" "${push[@]}"
fi
if wanted sale; then
  run "online sale" "${sales[@]}"
  run "online sale, again" "${sales[@]}"
fi
if wanted steady; then
  # A minute of pushes without a pause, in six stretches: the rate of the
  # last stretch against the first shows whether it holds as the database grows.
  steady_seconds="${WRK_STEADY_SECONDS:-60}"
  stretch="$((steady_seconds / 6))s"
  rates=()
  for i in 1 2 3 4 5 6; do
    duration="$stretch" run "steady push, stretch $i of 6" "${push[@]}"
    rates+=("$last_rps")
  done
  awk -v a="${rates[0]}" -v b="${rates[5]}" \
    'BEGIN{printf "%-30s %10.2f (last stretch / first)\n", "steady push, end / start", b / a}'
fi
if ! wanted during; then
  printf '%-30s %10s MiB resident\n' "service memory" "$(awk '/VmHWM/{printf "%.0f", $2 / 1024}' /proc/"$pid"/status)"
  exit "$status"
fi
# The bootstrap while pushes run on other connections.
wrk -t2 -c"$connections" -d"$duration" "${auth[@]}" -H 'Content-Type: application/json' -s "$here/push.lua" \
  "$base/v1/offline/push" >/dev/null &
background=$!
writes=""
run "bootstrap during pushes" -t2 "${auth[@]}" "$base/v1/commercial/bootstrap"
wait "$background"
printf '%-30s %10s MiB resident\n' "service memory" "$(awk '/VmHWM/{printf "%.0f", $2 / 1024}' /proc/"$pid"/status)"
exit "$status"
