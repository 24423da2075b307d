// version: library versions, and the --help and --version texts.
#include "version.h"

#include <algorithm>
#include <cstdio>
#include <lua.hpp>

#include "Vell/Font.h"
#include "Vell/Image.h"
#include "Vell/Os.h"
#include "Vell/Sound.h"
#include "args.h"

namespace {

bool gFlagHelp = false;
bool gFlagVersion = false;
int gFlagHelpSetBy = 0;
int gFlagVersionSetBy = 0;
// The comma expression runs both AddBoolFlag calls when this file's statics are initialised, so
// registering the flags needs no call from elsewhere.
[[maybe_unused]] const bool kFlagsDeclared =
    (AddBoolFlag("help", &gFlagHelp, &gFlagHelpSetBy, false, "Print this help and exit"),
     AddBoolFlag("version", &gFlagVersion, &gFlagVersionSetBy, false,
                 "Print the versions of the engine and its libraries and exit"),
     true);

// jit.version of a fresh state: the interpreter actually loaded, not the headers built against.
std::string GetLuaJitVersion() {
  // The headers' version stays the answer when no state can be made, or when the state has no jit
  // table or no version string.
  std::string version = LUAJIT_VERSION;
  lua_State* L = luaL_newstate();
  if (!L) return version;
  // luaL_openlibs loads the jit library that the lookup below reads. The state exists only for
  // this query and is closed before returning.
  luaL_openlibs(L);
  lua_getglobal(L, "jit");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "version");
    if (const char* text = lua_tostring(L, -1)) version = text;
  }
  lua_close(L);
  return version;
}

std::string BaseName(const std::string& path) {
  // Only '/' splits: "/usr/games/ovrel" gives "ovrel", and a name without a slash comes back
  // whole.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::vector<std::string> GetVersionLines() {
  // This is the order --version prints: engine and game first, then LuaJIT and the OS library,
  // then the sound, font and image libraries.
  std::vector<std::string> lines = {std::string(kEngineName) + " " + kEngineVersion + " (" + kGameTitle + " " +
                                        kGameVersion + ")",
                                    GetLuaJitVersion(), OsGetLibraryVersion()};
  for (const std::string& line : GetSoundLibraryVersions()) lines.push_back(line);
  lines.push_back(GetFontLibraryVersion());
  for (const std::string& line : GetImageLibraryVersions()) lines.push_back(line);
  return lines;
}

std::string GetUsageText(const std::string& program) {
  const std::string name = BaseName(program);
  std::string text = "Usage: " + name + " [--FLAG ...] [SCRIPT ARGUMENT ...]\n"
                     "  or:  " + name + " --new=DIR\n"
                     "Runs the game in the working directory, or in DIR with --game=DIR; --new=DIR makes a new game\n"
                     "folder there. Leading arguments that begin with \"--\" set flags: --NAME or --noNAME for a\n"
                     "bool, --NAME=VALUE for any type. The same assignments without \"--\", one per line, may stand\n"
                     "in zerbo/settings; the command line wins. The other arguments go to the scripts.\n\nFlags:\n";
  const std::vector<FlagDescription> flags = DescribeFlags();
  size_t name_width = 0;
  // The name column is as wide as the longest name with its "--", so "--version" sets a width of 9
  // and shorter names are padded to it.
  for (const FlagDescription& flag : flags) name_width = std::max(name_width, flag.name.size() + 2);
  for (const FlagDescription& flag : flags) {
    // snprintf cuts a flag's line at 511 characters rather than overrunning the array.
    char line[512];
    snprintf(line, sizeof line, "  %-*s %-6s %-8s %s\n", int(name_width), ("--" + flag.name).c_str(),
             flag.type.c_str(), flag.default_value.c_str(), flag.help.c_str());
    text += line;
  }
  text += "\nGame folder (the working directory, or DIR of --game):\n"
          "  data/ the game's scripts (stage.lua) and assets   zerbo/ engine scripts (wrap.lua) and settings\n"
          "  pallit.ttf (or data/pallit.ttf) the main font\n"
          "A game without zerbo/wrap.lua, zerbo/settings or the main font gets the engine's own (share/zerbo).\n";
  return text;
}

bool PrintInfoRequested(int argc, char** argv) {
  PreviewFlags(argc, argv);
  // The flags are read right after PreviewFlags. Help is checked first, so with both --help and
  // --version only the usage prints.
  if (gFlagHelp) {
    // An empty argv falls back to kGameName as the program's name.
    fputs(GetUsageText(argc > 0 ? argv[0] : kGameName).c_str(), stdout);
  } else if (gFlagVersion) {
    for (const std::string& line : GetVersionLines()) printf("%s\n", line.c_str());
  } else {
    return false;
  }
  // Flushed before returning, so the text is out even if the caller ends the program at once.
  fflush(stdout);
  return true;
}
