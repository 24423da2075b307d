-- The peer's window: the same size as the engine's, vertical sync off.
function love.conf(t)
  t.window.title = "peer benchmark"
  t.window.width = 1024
  t.window.height = 768
  t.window.vsync = 0
end
