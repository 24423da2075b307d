-- scores.lua: the high-score table, kept in a file in the player's configuration directory.
--
-- What it shows a developer:
--   * where a game keeps its files: GetConfigDirectory() (create it with MakeConfigDirectory() first), never
--     the runtime folder, which may not be writable;
--   * reading a file you cannot trust: a size limit, a header, strict patterns for every line, and a last line
--     holding the count and a checksum, so a file cut short or full of random bytes is noticed;
--   * a damaged file is ignored with a message in the log, never half read, and the game goes on with an
--     empty table;
--   * writing safely: the new table goes to a temporary file that then replaces the old one, so a crash in the
--     middle leaves the old table whole.

local scores = {}

local FILE_NAME = "glowbreak-scores.txt"
local HEADER = "glowbreak high scores 1"
local MAX_ENTRIES = 5
local MAX_BYTES = 4096
local MAX_NAME = 8

scores.MAX_ENTRIES = MAX_ENTRIES
scores.MAX_NAME = MAX_NAME

function scores.path() return GetConfigDirectory() .. FILE_NAME end

-- A checksum of text (any bytes), exact in a double: each step stays below 2^53.
local function checksum(text)
  local h = 7
  for i = 1, #text do h = (h * 131 + text:byte(i)) % 1000000007 end
  return h
end
scores.checksum = checksum

local function body_of(list)
  local lines = {HEADER}
  for _, e in ipairs(list) do lines[#lines + 1] = string.format("%d %d %s", e.score, e.level, e.name) end
  return table.concat(lines, "\n") .. "\n"
end

-- The entries of a file's text, or nil and what is wrong with it.
local function parse(text)
  if #text > MAX_BYTES then return nil, "larger than " .. MAX_BYTES .. " bytes" end
  local lines = {}
  for line in text:gmatch("([^\n]*)\n") do lines[#lines + 1] = line end
  if lines[1] ~= HEADER then return nil, "no header" end
  local last = lines[#lines]
  local count, sum = (last or ""):match("^end (%d+) (%d+)$")
  if not count then return nil, "no end line (cut short?)" end
  count, sum = tonumber(count), tonumber(sum)
  if count ~= #lines - 2 or count > MAX_ENTRIES then return nil, "wrong number of entries" end
  local body_length = #text - #last - 1
  if checksum(text:sub(1, body_length)) ~= sum then return nil, "checksum does not match" end
  local list = {}
  for i = 2, #lines - 1 do
    local score, level, name = lines[i]:match("^(%d+) (%d+) (%w+)$")
    if not score or #score > 9 or #level > 4 or #name > MAX_NAME then
      return nil, "line " .. i .. " is not an entry"
    end
    list[#list + 1] = {score = tonumber(score), level = tonumber(level), name = name}
  end
  return list
end

-- The table from the file; an empty table when there is none or it is damaged.
function scores.load()
  local path = scores.path()
  local file = io.open(path, "rb")
  if not file then
    print("scores: no high-score file yet at " .. path)
    return {}
  end
  local text = file:read(MAX_BYTES + 1) or ""
  file:close()
  local list, problem = parse(text)
  if not list then
    print("scores: ignoring the damaged high-score file " .. path .. ": " .. problem)
    return {}
  end
  table.sort(list, function(a, b) return a.score > b.score end)
  print(string.format("scores: read %d entries from %s", #list, path))
  return list
end

function scores.save(list)
  MakeConfigDirectory()
  local path = scores.path()
  local body = body_of(list)
  local text = body .. string.format("end %d %d\n", #list, checksum(body))
  local temporary = path .. ".new"
  local ok = false
  local file = io.open(temporary, "wb")
  if file then
    ok = file:write(text) ~= nil
    ok = file:close() == true and ok
    ok = ok and os.rename(temporary, path) == true
  end
  if ok then
    print(string.format("scores: wrote %d entries to %s", #list, path))
  else
    print("scores: cannot write " .. path)
    os.remove(temporary)
  end
  return ok
end

-- Where score would enter the table (1 is the best), or nil when it does not make it.
function scores.rank(list, score)
  if score <= 0 then return nil end
  for i = 1, MAX_ENTRIES do
    if not list[i] or score > list[i].score then return i end
  end
  return nil
end

function scores.insert(list, rank, entry)
  table.insert(list, rank, entry)
  while #list > MAX_ENTRIES do table.remove(list) end
end

return scores
