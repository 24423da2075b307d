-- What every scene draws, the same for both engines: positions, colours and texts from one small generator
-- (not math.random, which differs between the engines), for a 1024 x 768 window.
local common = {W = 1024, H = 768}

-- How many objects a scene draws: BENCH_COUNT when set, else the scene's own number.
function common.count(default)
  return tonumber(os.getenv("BENCH_COUNT")) or default
end

local seed = 12345
local function rand()  -- [0, 1)
  seed = (seed * 16807) % 2147483647
  return seed / 2147483647
end

-- n squares of the given side: {x, y, r, g, b}.
function common.squares(n, side)
  local list = {}
  for i = 1, n do
    list[i] = {math.floor(rand() * (common.W - side)), math.floor(rand() * (common.H - side)), rand(), rand(), rand()}
  end
  return list
end

-- n one-line strings, like scores and labels: {text, x, y}.
function common.strings(n)
  local list = {}
  for i = 1, n do
    local text = string.format("Player %d  score %05d  time %02d:%02d", i, math.floor(rand() * 100000),
                               math.floor(rand() * 60), math.floor(rand() * 60))
    list[i] = {text, math.floor(rand() * (common.W - 400)), math.floor(rand() * (common.H - 24))}
  end
  return list
end

local words = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while", "seven", "wizards",
               "hum", "quietly", "near", "old", "castle", "walls", "and", "gold", "coins", "glitter"}
local colours = {{1, 0.3, 0.3}, {0.3, 1, 0.4}, {0.4, 0.6, 1}, {1, 0.9, 0.2}}

-- n paragraphs of about 30 words wrapped to `width` pixels, every fifth word in a colour: a list of pieces
-- {colour, text} in order, plus x and y. The text itself is white.
function common.paragraphs(n, width)
  local list = {}
  for i = 1, n do
    local pieces, plain = {}, {}
    for w = 1, 30 do
      local word = words[math.floor(rand() * #words) + 1] .. (w < 30 and " " or ".")
      if w % 5 == 0 then
        if #plain > 0 then pieces[#pieces + 1] = {{1, 1, 1}, table.concat(plain)} plain = {} end
        pieces[#pieces + 1] = {colours[math.floor(rand() * #colours) + 1], word}
      else
        plain[#plain + 1] = word
      end
    end
    if #plain > 0 then pieces[#pieces + 1] = {{1, 1, 1}, table.concat(plain)} end
    list[i] = {pieces = pieces, x = math.floor(rand() * (common.W - width)), y = math.floor(rand() * (common.H - 150))}
  end
  return list
end

return common
