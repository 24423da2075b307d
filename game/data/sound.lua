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
--   * with no audio device the same calls work and play nothing, so the game needs no special case.

local sound = {}

local EFFECTS = 0.9  -- effects relative to the volume setting
local MUSIC = 0.45   -- the music sits under the effects

local settings = {volume = 0.625, music = true}
local music_source

function sound.use(table_of_settings)
  settings = table_of_settings
end

function sound.play(name, loudness)
  local v = settings.volume * EFFECTS * (loudness or 1)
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
  if settings.music and settings.volume > 0 then
    music_source = ControlSound_Core("music", settings.volume * MUSIC, true)
  end
end

-- Steps of an eighth, from silence to full.
function sound.change_volume(steps)
  local v = math.floor(settings.volume * 8 + 0.5) + steps
  settings.volume = math.max(0, math.min(8, v)) / 8
  print(string.format("sound: volume %d/8", settings.volume * 8))
  sound.start_music()
  sound.play("blip")
end

function sound.toggle_music()
  settings.music = not settings.music
  print("sound: music " .. (settings.music and "on" or "off"))
  sound.start_music()
end

return sound
