-- wrk script: each request pushes one new offline sale (a real demo sale from
-- QPOS_BENCH_SALES, with its own request id) from one of 64 counters, as the
-- counters of a busy shop push each sale as it is made; sales on one branch's
-- stream never conflict with each other. Every request is a real write
-- through the sales area. Answers that are not "applied" are
-- counted and reported, so a run that only measured refusals shows it.
local counter = 0
refused = 0  -- read by done() from each thread, so not local
thread_id = 0  -- set per thread by setup(), so not local
local threads = {}
-- One sale template a line (QPOS_BENCH_SALES), each of another product.
local sales = {}
for line in string.gmatch(os.getenv("QPOS_BENCH_SALES") or error("QPOS_BENCH_SALES is not set"), "[^\n]+") do
  table.insert(sales, line)
end

function setup(thread)
  thread:set("thread_id", #threads + 1)
  table.insert(threads, thread)
end

function init(args)
  math.randomseed(os.time() * 1000 + thread_id)
end

local function uuid()
  local template = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
  return (string.gsub(template, "[xy]", function(c)
    local v = (c == "x") and math.random(0, 15) or math.random(8, 11)
    return string.format("%x", v)
  end))
end

function request()
  counter = counter + 1
  local id = uuid()
  local payload = string.gsub(sales[math.random(#sales)], "REQUEST_ID", id)
  local device = "bench-device-" .. math.random(1, 64)
  local body = string.format(
    '{"deviceId":"' .. device .. '","operations":[{"id":"%s","sequence":%d,"deviceId":"' .. device .. '",' ..
    '"kind":"sale.create","aggregateKey":"branch:bench:sales","baseVersion":0,' ..
    '"occurredAt":"' .. os.date("!%Y-%m-%dT%H:%M:%S") .. '.000+00:00","payload":%s,' ..
    '"payloadHash":"%064x"}]}', id, counter, payload, counter)
  return wrk.format("POST", "/v1/offline/push", nil, body)
end

function response(status, headers, body)
  if status ~= 200 or not string.find(body, '"status":"applied"', 1, true) then refused = refused + 1 end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("refused") end
  io.write(string.format("not applied: %d\n", total))
end
