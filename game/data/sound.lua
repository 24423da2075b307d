-- sound.lua: effects, the looping music track and the volume keys.
--
-- What it shows a developer:
--   * PlaySound_Core(name, volume) for fire-and-forget effects: the engine finds "data/NAME" as .caf, .ogg,
--     .wav or .flac, keeps it loaded and stops what still plays when the game ends;
--   * ControlSound_Core(name, volume, true) for a loop you control: keep its handle and call Stop();
--   * volume is fixed when a sound starts (rounded up to a sixteenth), so changing the music's volume means
--     starting it again;
--   * a looping handle does not survive F12: stage.lua's saving() stops the music and the new scripts start
--     it again;
--   * with no audio device the same calls work and play nothing, so the game needs no special case;
--   * a master volume (the - and + keys) with a level for the music and one for the effects under it (the
--     pause window's sliders).

local sound = {}

local EFFECTS = 0.9  -- effects relative to the volume setting
local MUSIC = 0.45   -- the music sits under the effects

local settings = {volume = 0.625, music = true, music_level = 8, effects_level = 8}
local music_source

-- A level from 0 to 8, as a share of the master volume.
local function level(which) return (settings[which .. "_level"] or 8) / 8 end

function sound.use(table_of_settings)
  settings = table_of_settings
end

function sound.play(name, loudness)
  local v = settings.volume * level("effects") * EFFECTS * (loudness or 1)
  if v > 0 then PlaySound_Core(name, math.min(1, v)) end
end

function sound.stop_music()
  if music_source then
    music_source:Stop()
    music_source = nil
  end
end

function sound.start_music()
  sound.stop_music()
  local v = settings.volume * level("music") * MUSIC
  if settings.music and v > 0 then music_source = ControlSound_Core("music", v, true) end
end

-- Steps of an eighth, from silence to full.
function sound.change_volume(steps)
  local v = math.floor(settings.volume * 8 + 0.5) + steps
  settings.volume = math.max(0, math.min(8, v)) / 8
  print(string.format("sound: volume %d/8", settings.volume * 8))
  sound.start_music()
  sound.play("blip")
end

-- which: "music" or "effects"; steps: 0 to 8.
function sound.set_level(which, steps)
  settings[which .. "_level"] = math.max(0, math.min(8, steps))
  print(string.format("sound: %s level %d/8", which, settings[which .. "_level"]))
  if which == "music" then sound.start_music() else sound.play("blip") end
end

function sound.toggle_music()
  settings.music = not settings.music
  print("sound: music " .. (settings.music and "on" or "off"))
  sound.start_music()
end

return sound
