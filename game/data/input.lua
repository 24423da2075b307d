-- input.lua: keyboard, mouse and joystick, all through the engine's key names.
--
-- What it shows a developer:
--   * two ways to read keys: events (UI_Key gets a name, the typed character and a kind such as "press") for
--     things that happen once, and per-frame state (IsKeyDownFrame) for things that last, like steering;
--   * keys without a name of their own (space, minus, plus) arrive with name "" and their character;
--   * the mouse: buttons are keys ("mouse_left"), the position comes from GetMouseX;
--   * joysticks: the stick, the first hat and the buttons have names too ("joy_left", "joy_hat_left",
--     "joy_button1"), and a query by such a name reads every joystick at once;
--   * mapping devices to actions in one place, so the rules never ask which key was pressed;
--   * keys a focused widget takes (ui.lua: the menu's arrows and Enter, the name prompt's letters) never come
--     here, so there is no typing to handle: the prompt does it.

local input = {}

-- Events that become actions, by key name; a press (or a quick second press) triggers them.
local by_name = {
  escape = "back",
  enter = "confirm",
  mouse_left = "fire",
  joy_button1 = "fire",
  joy_button2 = "confirm",
  joy_button3 = "back",
  p = "perfbar",
  m = "music",
  g = "glow",
}

-- Keys known by the character they type.
local by_character = {
  [" "] = "fire",
  ["-"] = "volume_down",
  ["_"] = "volume_down",
  ["="] = "volume_up",
  ["+"] = "volume_up",
}

-- The action for a UI_Key event, or nil. Held keys repeat; only the volume makes sense repeated.
function input.action(name, character, kind)
  if kind == "press" or kind == "press_double" then
    return by_character[character] or by_name[name]
  elseif kind == "press_repeat" then
    local action = by_character[character]
    if action == "volume_down" or action == "volume_up" then return action end
  end
  return nil
end

-- Steering: -1 left, 1 right, 0 still.
function input.steer()
  local left = IsKeyDownFrame("arrow_left") or IsKeyDownFrame("a") or IsKeyDownFrame("joy_left")
      or IsKeyDownFrame("joy_hat_left")
  local right = IsKeyDownFrame("arrow_right") or IsKeyDownFrame("d") or IsKeyDownFrame("joy_right")
      or IsKeyDownFrame("joy_hat_right")
  if left and not right then return -1 end
  if right and not left then return 1 end
  return 0
end

-- The mouse's x when it moved since the last call, else nil: a resting mouse leaves the paddle to the keys.
local last_mouse_x
function input.mouse_moved_to()
  local x = GetMouseX()
  local moved = last_mouse_x ~= nil and x ~= last_mouse_x
  last_mouse_x = x
  if moved then return x end
  return nil
end

return input
