-- wrk script: each request records one new counter sale through POST /v1/sales
-- (the demo sale from QPOS_BENCH_SALES with its own request id). Answers other
-- than 200 are counted and reported.
refused = 0  -- read by done() from each thread, so not local
thread_id = 0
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
  math.randomseed(os.time() * 1000 + thread_id * 7919)
end

local function uuid()
  return (string.gsub("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", "[xy]", function(c)
    local v = (c == "x") and math.random(0, 15) or math.random(8, 11)
    return string.format("%x", v)
  end))
end

function request()
  return wrk.format("POST", "/v1/sales", nil, (string.gsub(sales[math.random(#sales)], "REQUEST_ID", uuid())))
end

function response(status, headers, body)
  if status ~= 200 then
    if refused == 0 and thread_id == 1 then io.stderr:write("sale refused: " .. status .. " " .. body .. "\n") end
    refused = refused + 1
  end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("refused") end
  io.write(string.format("not applied: %d\n", total))
end
