-- Benchmark harness for the engine: loads data/scene.lua and calls its draw() from render(). The first frame
-- shown prints "first frame"; after BENCH_WARMUP_MS milliseconds it counts frames for BENCH_MS milliseconds,
-- prints "fps N" and "cpu M" (processor milliseconds per frame, all threads) and ends the run. Lines go to
-- standard output, unbuffered, for bench/vs_peer.sh.
COMMON = dofile("data/common.lua")
local scene = dofile("data/scene.lua")
local warmup = tonumber(os.getenv("BENCH_WARMUP_MS")) or 1000
local span = tonumber(os.getenv("BENCH_MS")) or 3000
local clock, start, cpu_start, frames, shown = 0, nil, nil, 0, false

local function say(line)
  io.stdout:write(line, "\n")
  io.stdout:flush()
end

function render()
  scene.draw()
  return false
end

-- Called after each frame was drawn and shown, with the milliseconds since the previous one.
function UI_Loop(ms)
  if not shown then
    shown = true
    say("first frame")
  end
  clock = clock + ms
  if not start then
    if clock >= warmup then start, cpu_start, frames = clock, os.clock(), 0 end
  else
    frames = frames + 1
    if clock - start >= span then
      say(string.format("fps %.2f", frames * 1000 / (clock - start)))
      say(string.format("cpu %.3f", (os.clock() - cpu_start) * 1000 / frames))
      TriggerExit()
    end
  end
end
