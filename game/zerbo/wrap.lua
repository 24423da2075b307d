-- The engine's shared script layer. Runs before the game's "stage.lua" (a game may replace it with its own
-- "data/wrap.lua").
--
-- Every call the engine makes into the scripts goes through generic_wrap(f, ...). Errors gain a Lua traceback
-- here, so the engine's crash log shows where a script failed, not only what failed.
--
-- The engine calls: UI_Loop(elapsed_ms), render() -> true draws the alignment checkerboard, gcstep(),
-- UI_Key(name, character, kind), fuckshit() -> state string kept across an F12 reload, de_fuckshit(state).
-- Harmless defaults are defined below; "stage.lua" overrides what the game needs.

local function add_traceback(message)
  return debug.traceback(tostring(message), 2)
end

local function finish(ok, ...)
  if not ok then error((...), 0) end
  return ...
end

function generic_wrap(f, ...)
  return finish(xpcall(f, add_traceback, ...))
end

-- Start-up: the platform name ("cygwin") and the command line left after the engine's flags, argv[0] first.
function wrap_init(platform, ...)
  PLATFORM = platform
  ARGV = {...}
end

function UI_Loop(elapsed_ms) end
function render() return false end
function UI_Key(name, character, kind) end
-- A few milliseconds of incremental collection per frame keep script objects (and their GL names) flowing.
function gcstep() collectgarbage("step", 1) end
function fuckshit() return nil end
function de_fuckshit(state) end
