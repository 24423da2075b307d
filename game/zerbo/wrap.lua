-- The engine's shared script layer. Runs before the game's "stage.lua" (a game may replace it with its own
-- "data/wrap.lua").
--
-- Every call the engine makes into the scripts goes through generic_wrap(f, ...). Errors gain a Lua traceback
-- here, so the engine's crash log shows where a script failed, not only what failed.
--
-- The engine calls: UI_Loop(elapsed_ms), render() -> true draws the alignment checkerboard, gcstep(),
-- UI_Key(name, character, kind), fuckshit() -> state string kept across an F12 reload, de_fuckshit(state).
-- Harmless defaults are defined below; "stage.lua" overrides what the game needs.

-- The traceback starts at the frame that failed: the function itself for a run-time error, its caller for a
-- failure raised through error or assert.
local function add_traceback(message)
  local failed = debug.getinfo(2, "S")
  return debug.traceback(tostring(message), (failed and failed.what == "C") and 2 or 1)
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

-- State kept across an F12 reload: the table `saved` (numbers, strings, booleans and tables of them). fuckshit
-- writes it as text before the reload; after it, with the new scripts loaded, de_fuckshit reads the text back
-- into `saved` and calls restored(saved) when the stage defines it. A stage may replace the pair outright.
-- Before writing, fuckshit calls saving() when the stage defines it: these scripts are about to end (a reload,
-- shut-down or a script error), the last chance to fill `saved` or to stop a looping sound whose handle the
-- next scripts would not have.
saved = {}

local function write_value(value, out, open)
  local kind = type(value)
  if kind == "number" then
    if value ~= value then out[#out + 1] = "0/0"
    elseif value == math.huge then out[#out + 1] = "1/0"
    elseif value == -math.huge then out[#out + 1] = "-1/0"
    else out[#out + 1] = string.format("%.17g", value) end
  elseif kind == "string" then
    out[#out + 1] = string.format("%q", value)
  elseif kind == "boolean" then
    out[#out + 1] = tostring(value)
  elseif kind == "table" then
    if open[value] then error("saved state: a table holds itself", 0) end
    open[value] = true
    out[#out + 1] = "{"
    for k, v in pairs(value) do
      local key_kind = type(k)
      if key_kind ~= "number" and key_kind ~= "string" and key_kind ~= "boolean" then
        error("saved state: a " .. key_kind .. " key cannot be saved", 0)
      end
      out[#out + 1] = "["
      write_value(k, out, open)
      out[#out + 1] = "]="
      write_value(v, out, open)
      out[#out + 1] = ","
    end
    out[#out + 1] = "}"
    open[value] = nil
  else
    error("saved state: a " .. kind .. " value cannot be saved", 0)
  end
end

function save_state(value)
  local out = {}
  write_value(value, out, {})
  return table.concat(out)
end

-- The text is what save_state wrote in this process; it is read as a Lua constructor with no globals in reach.
function load_state(text)
  local chunk, err = loadstring("return " .. text, "=saved state")
  if not chunk then error(err, 0) end
  setfenv(chunk, {})
  local value = chunk()
  if type(value) ~= "table" then error("saved state: not a table", 0) end
  return value
end

function fuckshit()
  if saving then saving() end
  return save_state(saved)
end

function de_fuckshit(state)
  saved = load_state(state)
  if restored then restored(saved) end
end
