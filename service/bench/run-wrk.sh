#!/usr/bin/env bash
# Load benchmark of quarvel-pos-service on loopback with wrk: the commercial
# bootstrap and offline push at 64 connections for 10 s each, next to the
# liveness probe as the baseline of the same run. Fails when any request
# errors. Usage: service/bench/run-wrk.sh [path/to/quarvel-pos-service]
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
port="$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
"$binary" --data-dir "$data/db" --listen "127.0.0.1:$port" --demo >"$log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$data"; }
trap cleanup EXIT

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

# One cash sale of the demo business; push.lua gives each copy its own request id.
sale="$(curl -sf "$base/v1/commercial/bootstrap" -H "Authorization: Bearer $token" -H "x-tenant-id: $tenant" |
  node -e '
    let s = ""; process.stdin.on("data", (d) => (s += d)).on("end", async () => {
      const c = JSON.parse(s);
      const inv = await (await fetch(process.argv[1] + "/v1/inventory/bootstrap", { headers: {
        Authorization: "Bearer " + process.argv[2], "x-tenant-id": process.argv[3] } })).json();
      const product = inv.products.find((p) => p.salePriceCop > 0);
      const cash = c.paymentMethods.find((m) => m.name === "Efectivo").id;
      const price = product.salePriceCop;
      console.log(JSON.stringify({
        requestId: "REQUEST_ID", branchId: c.branches[0].id, locationId: inv.locations[0].id,
        customerId: c.customers.find((x) => x.name === "Consumidor final").id, sellerId: c.sellers[0].id,
        priceListId: inv.priceLists[0].id, documentType: "remittance", invoiceDiscountPercent: 0,
        lines: [{ productId: product.id, quantity: 1, unitPriceCop: price, discountPercent: 0 }],
        paymentMethodId: cash, payments: [{ paymentMethodId: cash, amountCop: price }], receivedCop: price }));
    });' "$base" "$token" "$tenant")"
export QPOS_BENCH_SALE="$sale"

status=0
run() {
  local name="$1"; shift
  local out
  out="$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "$@")"
  local p50 p99 rps
  p50="$(awk '/^ +50%/{print $2}' <<<"$out")"
  p99="$(awk '/^ +99%/{print $2}' <<<"$out")"
  rps="$(awk '/^Requests\/sec/{print $2}' <<<"$out")"
  printf '%-22s %10s req/s   p50 %8s   p99 %8s\n' "$name" "$rps" "$p50" "$p99"
  if grep -qE 'Non-2xx|Socket errors|not applied: [1-9]' <<<"$out"; then
    echo "$out" >&2
    echo "run-wrk: $name had errors" >&2
    status=1
  fi
}

echo "quarvel-pos-service on loopback: $connections connections, $duration, $threads threads"
run "baseline /health/live" "$base/health/live"
run "commercial bootstrap" -H "Authorization: Bearer $token" -H "x-tenant-id: $tenant" \
  "$base/v1/commercial/bootstrap"
run "offline push" -H "Authorization: Bearer $token" -H "x-tenant-id: $tenant" \
  -H 'Content-Type: application/json' -s "$here/push.lua" "$base/v1/offline/push"
exit "$status"
