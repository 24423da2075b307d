-- Benchmark harness for the peer engine, the counterpart of engine/stage.lua: loads scene.lua, calls its
-- load() once and its draw() every frame, prints "first frame" once the first frame was shown, and after
-- BENCH_WARMUP_MS milliseconds counts frames for BENCH_MS milliseconds, prints "fps N" and "cpu M" (processor
-- milliseconds per frame, all threads) and quits.
COMMON = require("common")
local scene = require("scene")
local warmup = tonumber(os.getenv("BENCH_WARMUP_MS")) or 1000
local span = tonumber(os.getenv("BENCH_MS")) or 3000
local clock, start, cpu_start, frames, updates = 0, nil, nil, 0, 0

local function say(line)
  io.stdout:write(line, "\n")
  io.stdout:flush()
end

function love.load()
  if scene.load then scene.load() end
end

function love.draw()
  scene.draw()
end

-- update runs before draw in each frame, so its second call is the first after a frame was shown.
function love.update(dt)
  updates = updates + 1
  if updates == 1 then return end
  if updates == 2 then say("first frame") end
  clock = clock + dt * 1000
  if not start then
    if clock >= warmup then start, cpu_start, frames = clock, os.clock(), 0 end
  else
    frames = frames + 1
    if clock - start >= span then
      say(string.format("fps %.2f", frames * 1000 / (clock - start)))
      say(string.format("cpu %.3f", (os.clock() - cpu_start) * 1000 / frames))
      love.event.quit()
    end
  end
end
