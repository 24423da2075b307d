// A game folder for runs of the developer's loop (--watch): the shipped wrap layer, whose `saved` table a reload
// keeps, and a stage that counts its frames there and says which version of itself loaded, what it saved and
// what it restored.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../EngineRun.h"

namespace watched_game {

// A stage that draws a small green square and counts frames in saved.count ("count N" every ten); `more` is Lua
// appended to it (a replaced function, a syntax error).
inline std::string Stage(const std::string& version, const std::string& more = "") {
  return "print('stage loaded " + version + "')\n" + R"(
function restored(s) print("restored count " .. (s.count or 0)) end
function saving() print("saving count " .. (saved.count or 0)) end
function UI_Loop(ms)
  saved.count = (saved.count or 0) + 1
  if saved.count % 10 == 0 then print("count " .. saved.count) end
end
function render()
  gl.Disable("TEXTURE_2D")
  gl.Color(0, 1, 0)
  gl.Begin("QUADS")
  gl.Vertex(0, 0) gl.Vertex(16, 0) gl.Vertex(16, 16) gl.Vertex(0, 16)
  gl.End()
  return false
end
)" + more;
}

// The number of the line of text that holds needle, from 1; 0 when none does.
inline int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  if (at == std::string::npos) return 0;
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// The numbers after prefix in the messages that start with it, in order.
inline std::vector<int> Numbers(const std::string& log, const std::string& prefix) {
  std::vector<int> out;
  for (const std::string& message : engine_test::Messages(log, prefix)) out.push_back(std::stoi(message.substr(prefix.size())));
  return out;
}

// Lines the engine logged (they start with its "[frame time file:line]" prefix) that hold text; the "file:line:"
// lines the engine prints for editors and the continuation lines of a logged traceback do not count.
inline int LoggedLinesWith(const std::string& log, const std::string& text) {
  int n = 0;
  for (const std::string& line : host_test::SplitLines(log)) n += line.starts_with("[") && line.find(text) != std::string::npos;
  return n;
}

// Whether a line starts with text (as the "file:line:" lines for editors do).
inline bool HasLineStartingWith(const std::string& log, const std::string& text) {
  for (const std::string& line : host_test::SplitLines(log))
    if (line.starts_with(text)) return true;
  return false;
}

// The font, the shipped wrap layer and the stage; with headless set, nothing of a display either.
inline void Prepare(engine_test::EngineRun& run, const std::string& stage, bool headless = true) {
  if (headless) run.NoDisplay();
  run.AddFont();
  std::filesystem::copy_file(ZERBO_SOURCE_DIR "/game/zerbo/wrap.lua", run.dir() + "/zerbo/wrap.lua");
  run.Write("data/stage.lua", stage);
}

}  // namespace watched_game
