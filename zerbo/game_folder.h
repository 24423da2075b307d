// game_folder: which folder is the game, and what the engine adds to it. --game=DIR runs the game in DIR from
// any working directory, --new=DIR makes a new game folder from the engine's template, the engine's own runtime
// files (share/zerbo, found relative to the executable) stand in for a game's missing zerbo/wrap.lua,
// zerbo/settings and main font, and the `title` setting gives a game its own window title and configuration
// folder.
#pragma once

#include <string>

// Where the engine's own files lie: `data` holds zerbo/wrap.lua, zerbo/settings, the main font, icon.png and
// template/; `doc` the script API reference and the editor stubs (zerbo.lua). Both empty when not found.
struct EngineFiles {
  std::string data;
  std::string doc;
};
// Looked up relative to the executable: the installed layout (bin/ -> share/zerbo, share/doc/zerbo) first,
// then the build folder's copy (share/ beside the executable).
EngineFiles FindEngineFiles(const std::string& executable);
// The running engine's, found once.
const EngineFiles& GetEngineFiles();

// Before anything starts: handles --game and --new at the front of the command line (with --game the working
// directory becomes the game folder, and relative paths of the other path flags are kept pointing where they
// pointed), then checks the settings that name the game. Returns -1 when the engine should start, otherwise
// the exit code: 0 after --new made a game, 1 after an error, which it printed as one line on stderr.
int PrepareGameFolder(int argc, char** argv);

// The game folder's files (the working directory), each the game's own or else the engine's.
// "zerbo/settings", or the engine's when the game has none.
std::string GetSettingsFile();
// The engine's wrap.lua when the game has neither "data/wrap.lua" nor "zerbo/wrap.lua"; otherwise empty.
std::string GetEngineWrapScript();
// The engine's main font when the game has neither font_file nor "data/" + font_file; otherwise empty.
std::string GetEngineFont(const std::string& font_file);
// Logs one line naming what came from the engine, when anything did.
void LogEngineFiles(const std::string& font_file);

// Why title cannot name a game ("" when it can): it names the configuration folder, so it must not be empty,
// hold "/" or be "." or "..".
std::string TitleProblem(const std::string& title);
// The `title` setting when one is in force, else fallback.
std::string GetTitleSetting(const std::string& fallback);

// Makes a new game folder at dir from the engine's template; the settings give it the folder's name as its
// title. Returns "" or why it could not; on failure nothing it made is left.
std::string MakeNewGame(const std::string& dir, const EngineFiles& files);
