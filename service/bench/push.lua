-- wrk script: each request pushes one new offline sale of one device, so every
-- request is a real write (applied, never a duplicate).
local counter = 0
local thread_id = 0
local threads = {}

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
  local body = string.format(
    '{"deviceId":"bench-device","operations":[{"id":"%s","sequence":%d,"deviceId":"bench-device",' ..
    '"kind":"sale.create","aggregateKey":"branch:bench:sales","baseVersion":0,' ..
    '"occurredAt":"2026-12-18T15:00:00.000+00:00","payload":{"lines":[{"productId":"p1",' ..
    '"quantity":1,"unitPriceCop":11900}],"totalCop":11900},' ..
    '"payloadHash":"%064x"}]}', uuid(), counter, counter)
  return wrk.format("POST", "/v1/offline/push", nil, body)
end
