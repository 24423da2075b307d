-- levels.lua: the brick layouts, as text.
--
-- What it shows a developer: level data kept as plain Lua tables that are easy to edit by hand. Each string is
-- one row of 13 bricks: "." is a gap, "1" to "6" a brick of that colour (one hit), "S" a strong brick (two
-- hits), "#" steel (never breaks). After the last layout the first comes back with a faster ball.

return {
  {
    ".............",
    "1111111111111",
    "2222222222222",
    "3333333333333",
    "4444444444444",
    "5555555555555",
  },
  {
    "SS.SSSSSSS.SS",
    "1111111111111",
    "2.2.2.2.2.2.2",
    "3333333333333",
    "#...44444...#",
    "5555555555555",
    "6.6.6.6.6.6.6",
  },
  {
    "....SSSSS....",
    "...S66666S...",
    "..S6633366S..",
    ".S663...366S.",
    "..S6633366S..",
    "#..S66666S..#",
    "....SSSSS....",
  },
}
