// version: who this program is (the engine's name and version, the names and version the crash reporter
// receives), the versions of the libraries in use, and the --help and --version texts.
#pragma once

#include <string>
#include <vector>

// A recording replays only on the version that made it, so the version changes whenever what the scripts see of
// a run can change.
constexpr char kEngineName[] = "Zerbo";
constexpr char kEngineVersion[] = "0.1.1";
constexpr char kGameTitle[] = "Ovrel Tamsk";
// The crash reporter's game name, version and platform.
constexpr char kGameName[] = "ovrel";
constexpr char kGameVersion[] = "1.1";
constexpr char kPlatformName[] = "cygwin";

// "Zerbo 0.1.0 (Ovrel Tamsk 1.1)", then one line per library: LuaJIT, SDL, OpenAL Soft, libsndfile, FreeType,
// libpng, libjpeg.
std::vector<std::string> GetVersionLines();

// The --help text: usage, every registered flag with its type, default and description, and the runtime
// folder's layout.
std::string GetUsageText(const std::string& program);

// Handles --help and --version on the command line before anything starts (the settings file is not read yet,
// so a line there cannot keep the game from starting): prints the text to standard output and returns true, and
// the caller ends the program with exit code 0.
bool PrintInfoRequested(int argc, char** argv);
