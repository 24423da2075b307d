// game_folder: --game and --new, the engine's own files standing in for a game's, and the title setting.
#include "game_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Vell/Base.h"
#include "args.h"
#include "debug.h"
#include "os.h"
#include "version.h"

namespace fs = std::filesystem;

namespace {

// ---- Constants ------------------------------------------------------------------------------------------------

constexpr char kSettingsFile[] = "zerbo/settings";
constexpr char kWrapScript[] = "zerbo/wrap.lua";
// GetEngineWrapScript checks these paths in the game folder; if either one exists, the engine's
// copy is not used.
const char* const kGameWrapScripts[] = {"data/wrap.lua", "zerbo/wrap.lua"};
constexpr char kDataDirectory[] = "data/";
// Marks a folder as a game. --game refuses a folder without this file, and --new copies it from
// the template.
constexpr char kStageScript[] = "data/stage.lua";
constexpr char kTemplate[] = "template";
// The editor stubs in the engine's doc folder. .luarc.json lists them only when the file is there.
constexpr char kStubs[] = "zerbo.lua";
// The README placeholder that --new replaces with the folder's name.
constexpr char kNameMark[] = "@NAME@";
// Flags whose values are paths: after --game changes the working directory they still name what they named.
const char* const kPathFlags[] = {"record", "replay", "shots"};

// ---- Flags ----------------------------------------------------------------------------------------------------

std::string gFlagGame;
std::string gFlagNew;
std::string gFlagTitle;
// Where each value came from, as the flag parser records it. The code compares these against
// kFlagDefault and kFlagSettingsFile to tell "not given" from "given in the settings file".
int gFlagGameSetBy = 0;
int gFlagNewSetBy = 0;
int gFlagTitleSetBy = 0;
// The comma expression ends in true, so registering the flags can be the initialiser of a
// namespace-scope constant and runs during static initialisation.
[[maybe_unused]] const bool kFlagsDeclared =
    (AddStringFlag("game", &gFlagGame, &gFlagGameSetBy, "",
                   "Run the game in this folder, from any working directory (relative paths of other flags "
                   "still count from the working directory)"),
     AddStringFlag("new", &gFlagNew, &gFlagNewSetBy, "",
                   "Make a new game folder here from the engine's template, print how to run it and exit"),
     AddStringFlag("title", &gFlagTitle, &gFlagTitleSetBy, "",
                   "The game's title: its window title and the name of its configuration folder (set it in the "
                   "game's zerbo/settings)"),
     true);

// ---- Helpers --------------------------------------------------------------------------------------------------

bool Exists(const std::string& path) {
  // stat follows symbolic links, so a dangling link counts as absent. A folder counts as present.
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// True only for a regular file, after following links.
bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An empty file reads as success with empty text. It fails only when the file cannot be opened or
// the read hits a hard error.
bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return !in.bad();
}

// Creates or truncates the file. Closing before the check means a failed final flush also counts
// as a failure.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !out.fail();
}

// The search resumes after the inserted value, so a value that contains the mark is not rescanned.
// Replacing "'" by "'\\''" in "a'b" happens once, giving "a'\\''b".
std::string ReplaceAll(std::string text, const std::string& mark, const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// As a shell reads it back: plain when nothing in it is special, else in single quotes.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789_./=:,+-@%") == std::string::npos;
  // Inside single quotes only the quote itself is special. Each quote closes the quoting, adds an
  // escaped quote and reopens: it's becomes 'it'\''s'. An empty text becomes ''.
  return plain ? text : "'" + ReplaceAll(text, "'", "'\\''") + "'";
}

// Returns exit code 1 so callers can return its result directly.
int Refuse(const std::string& message) {
  fprintf(stderr, "%s: %s\n", kGameName, message.c_str());
  return 1;
}

// Empty when the working directory cannot be read.
std::string WorkingDirectory() {
  std::error_code error;
  const fs::path path = fs::current_path(error);
  return error ? std::string() : path.string();
}

// The "--" arguments at the front of the command line, the ones the flag parser reads.
int LeadingFlagCount(int argc, char** argv) {
  // Counts from argv[1] while each argument starts with "--". For prog --a --b x --c the count is
  // 2, so --c is not a leading flag.
  int count = 0;
  while (count + 1 < argc && strncmp(argv[count + 1], "--", 2) == 0) count++;
  return count;
}

// A relative value of a path flag becomes absolute, from the working directory before --game changed it.
void KeepPathFlags(int argc, char** argv, const std::string& working_directory) {
  // A deque never moves its existing elements when it grows, so the pointers already stored in
  // argv stay valid.
  static std::deque<std::string> rewritten;  // argv points into it for the rest of the run
  const int count = LeadingFlagCount(argc, argv);
  for (int i = 1; i <= count; i++) {
    const std::string text = argv[i] + 2;
    const size_t eq = text.find('=');
    // Skips a flag with no "=", an empty value, or a value that is already absolute.
    if (eq == std::string::npos || eq + 1 == text.size() || text[eq + 1] == '/') continue;
    const std::string name = NormaliseFlagName(text.substr(0, eq));
    for (const char* flag : kPathFlags) {
      if (name != flag) continue;
      // Run from /home/u, --record=out.rec becomes --record=/home/u/out.rec. The flag name is kept
      // as written and only matched in normalised form.
      rewritten.push_back("--" + text.substr(0, eq + 1) + working_directory + "/" + text.substr(eq + 1));
      argv[i] = rewritten.back().data();
    }
  }
}

// Checked after every parse: what only the command line may say, and the title, which from here on names the
// configuration folder. EngineMain has refused all this before anything started; runs that start the engine
// otherwise (tools, tests) stop here.
void ApplyGameSettings() {
  // CheckFailed reports a failure for a settings file that names the game folder.
  if (gFlagGameSetBy == kFlagSettingsFile || gFlagNewSetBy == kFlagSettingsFile)
    CheckFailed(__FILE__, __LINE__, "0", {"\"game\" and \"new\" are for the command line, not the settings file"});
  // With no title setting, the built-in title is set again, so a title from an earlier parse does
  // not carry over.
  if (gFlagTitleSetBy == kFlagDefault) {
    SetGameTitle(kGameTitle);
    return;
  }
  const std::string problem = TitleProblem(gFlagTitle);
  if (!problem.empty()) CheckFailed(__FILE__, __LINE__, "0", {"title \"" + gFlagTitle + "\" refused: " + problem});
  SetGameTitle(gFlagTitle);
}

// Runs ApplyGameSettings after each parse of the flags.
[[maybe_unused]] const bool kApplyRegistered = (AddPostParseFunction(ApplyGameSettings), true);

}  // namespace

// ---- The engine's own files -----------------------------------------------------------------------------------

EngineFiles FindEngineFiles(const std::string& executable) {
  const fs::path folder = fs::path(executable).parent_path();
  // Order matters: the installed layout is tried before the build folder's copy.
  const std::pair<fs::path, fs::path> layouts[] = {
      {folder / ZERBO_BIN_TO_DATA, folder / ZERBO_BIN_TO_DOC},  // installed: bin/ -> share/zerbo
      {folder / "share/zerbo", folder / "share/doc/zerbo"},     // the build folder's copy
  };
  // The data folder alone decides a match. The doc path is returned with it unchecked, so it may
  // not exist.
  for (const auto& [data, doc] : layouts)
    if (IsFile((data / kWrapScript).string()))
      return {data.lexically_normal().string(), doc.lexically_normal().string()};
  return {};
}

const EngineFiles& GetEngineFiles() {
  // A function-local static, computed on first call and then reused. argv0 is empty, so the search
  // rests on /proc/self/exe.
  static const EngineFiles files = FindEngineFiles(FindExecutablePath("/proc/self/exe", ""));
  return files;
}

std::string GetSettingsFile() {
  const EngineFiles& files = GetEngineFiles();
  // The game's own file, relative to the working directory, wins. When the engine's files were not
  // found either, the relative name is returned even though nothing is there.
  if (Exists(kSettingsFile) || files.data.empty()) return kSettingsFile;
  return files.data + "/" + kSettingsFile;
}

std::string GetEngineWrapScript() {
  // If the game has any one of these scripts, the engine supplies none.
  for (const char* path : kGameWrapScripts)
    if (Exists(path)) return "";
  const EngineFiles& files = GetEngineFiles();
  return files.data.empty() ? "" : files.data + "/" + kWrapScript;
}

std::string GetEngineFont(const std::string& font_file) {
  // The game's font counts whether it sits at the top of the game folder or under data/.
  if (Exists(font_file) || Exists(kDataDirectory + font_file)) return "";
  const EngineFiles& files = GetEngineFiles();
  const std::string font = files.data + "/" + font_file;
  // The engine's font is returned only when it is a regular file.
  return files.data.empty() || !IsFile(font) ? "" : font;
}

void LogEngineFiles(const std::string& font_file) {
  std::string taken;
  auto add = [&](const std::string& name) { taken += (taken.empty() ? "" : ", ") + name; };
  // GetSettingsFile returns anything other than the relative name only when the engine's copy
  // stands in.
  if (GetSettingsFile() != kSettingsFile) add(kSettingsFile);
  if (!GetEngineWrapScript().empty()) add(kWrapScript);
  if (!GetEngineFont(font_file).empty()) add(font_file);
  // Prints, for example, "from the engine (/usr/share/zerbo): zerbo/settings, zerbo/wrap.lua".
  // Nothing is logged when the game supplied everything.
  if (!taken.empty()) LOGF("from the engine (%s): %s\n", GetEngineFiles().data.c_str(), taken.c_str());
}

// ---- Titles ---------------------------------------------------------------------------------------------------

std::string TitleProblem(const std::string& title) {
  if (title.empty()) return "a title cannot be empty";
  if (title.find('/') != std::string::npos)
    return "a title cannot hold \"/\" (it names the game's configuration folder)";
  if (title == "." || title == "..")
    return "a title cannot be \".\" or \"..\" (it names the game's configuration folder)";
  return "";
}

std::string GetTitleSetting(const std::string& fallback) {
  // A title given on the command line or in the settings file wins over fallback, even if it is
  // the same text.
  return gFlagTitleSetBy == kFlagDefault ? fallback : gFlagTitle;
}

// ---- A new game -----------------------------------------------------------------------------------------------

std::string MakeNewGame(const std::string& dir, const EngineFiles& files) {
  std::error_code error;
  // fs::absolute resolves against the working directory, and lexically_normal then collapses "."
  // and "..", so "a/./g" names g.
  fs::path target = fs::absolute(dir, error).lexically_normal();
  if (error) return error.message();
  if (!target.has_filename()) target = target.parent_path();  // "g/" names g
  // The folder's last name becomes the title, so it passes the same checks as a title setting.
  const std::string name = target.filename().string();
  if (const std::string problem = TitleProblem(name); !problem.empty())
    return "its name becomes the game's title, and " + problem;
  // The title is written as a settings line, so "#" and surrounding spaces are refused here rather
  // than read back wrongly later.
  if (name.find('#') != std::string::npos || isspace((unsigned char)name.front()) ||
      isspace((unsigned char)name.back()))
    return "its name becomes the game's title in zerbo/settings, which cannot hold \"#\" or begin or end with a space";

  // symlink_status does not follow links, so even a dangling link at the target counts as
  // existing. The next test then refuses it as not a folder.
  if (fs::exists(fs::symlink_status(target, error))) {
    if (!fs::is_directory(target, error)) return "it exists and is not a folder";
    // An existing empty folder is allowed, since the final rename can replace it.
    if (!fs::is_empty(target, error) || error) return error ? error.message() : "the folder exists and is not empty";
  }

  const std::string template_folder = files.data + "/" + kTemplate;
  std::string stage, readme, settings;
  // All three files are read before anything is made, so a missing template fails with nothing
  // created.
  if (files.data.empty() || !ReadText(template_folder + "/" + kStageScript, &stage) ||
      !ReadText(template_folder + "/README.md", &readme) || !ReadText(files.data + "/" + kSettingsFile, &settings))
    return "the engine's template is missing (" + template_folder + ")";
  std::string luarc = "{\n  \"runtime.version\": \"LuaJIT\"";
  const std::string stubs = files.doc + "/" + kStubs;
  // Stubs are listed only when the file is present, so the editor is never pointed at a missing
  // path.
  if (IsFile(stubs)) luarc += ",\n  \"workspace.library\": [" + JsonString(stubs) + "]";
  luarc += "\n}\n";

  // Everything is made in a hidden folder beside the target and renamed into place at the end, so a failure
  // leaves nothing behind, nor the parent folders made for it.
  fs::path first_made;
  // Walks up to the topmost missing ancestor. For /a/b/c/g with only /a existing, first_made ends
  // as /a/b, so removing it on failure removes every folder made for this call. The loop stops at
  // the root.
  for (fs::path p = target.parent_path(); !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    first_made = p;
    if (p == p.parent_path()) break;
  }
  std::string made;
  // Removes the temporary folder and any new parent folders, ignoring errors, then returns why it
  // failed.
  auto fail = [&](const std::string& why) {
    std::error_code ignored;
    if (!made.empty()) fs::remove_all(made, ignored);
    if (!first_made.empty()) fs::remove_all(first_made, ignored);
    return why;
  };
  fs::create_directories(target.parent_path(), error);
  if (error) return fail(error.message());
  // Hidden and beside the target, so the final rename stays on one filesystem. mkdtemp replaces
  // the six X's with a unique suffix and creates the folder with mode 0700.
  std::string temp = (target.parent_path() / ("." + name + ".new-XXXXXX")).string();
  if (!mkdtemp(temp.data())) return fail(strerror(errno));
  made = temp;
  // umask can only be read by setting it, so it is set to 0 and the old mask is put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  const bool written =
      chmod(made.c_str(), 0777 & ~mask) == 0 && fs::create_directory(made + "/data", error) &&
      fs::create_directory(made + "/zerbo", error) && WriteText(made + "/" + kStageScript, stage) &&
      WriteText(made + "/README.md", ReplaceAll(readme, kNameMark, name)) &&
      WriteText(made + "/" + kSettingsFile, "# The game's title: its window title and the name of its configuration "
                                            "folder.\ntitle=" + name + "\n\n" + settings) &&
      WriteText(made + "/.luarc.json", luarc);
  // error is set only by create_directory. Otherwise errno from the failed write is used, or EIO
  // when errno is 0.
  if (!written) return fail(error ? error.message() : strerror(errno ? errno : EIO));
  // rename onto a missing name or an empty folder puts the whole tree in place in one step.
  if (rename(made.c_str(), target.c_str()) != 0) return fail(strerror(errno));
  return "";
}

// ---- Before anything starts -----------------------------------------------------------------------------------

int PrepareGameFolder(int argc, char** argv) {
  // made holds the --new value.
  std::string game, made;
  bool has_game = false, has_new = false;
  const int count = LeadingFlagCount(argc, argv);
  for (int i = 1; i <= count; i++) {
    const std::string text = argv[i] + 2;
    const size_t eq = text.find('=');
    const std::string name = NormaliseFlagName(text.substr(0, eq));
    // The negated forms are caught so they get the "takes a folder" message, for example
    // "--nogame: --game takes a folder: --game=DIR".
    const bool negated = name == "nogame" || name == "nonew";
    if (name != "game" && name != "new" && !negated) continue;
    const std::string flag = negated ? name.substr(2) : name;
    const std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
    if (negated || value.empty()) return Refuse("--" + text + ": --" + flag + " takes a folder: --" + flag + "=DIR");
    bool& seen = flag == "game" ? has_game : has_new;
    if (seen) return Refuse("--" + flag + " is given twice");
    seen = true;
    (flag == "game" ? game : made) = value;
  }
  if (has_game && has_new) return Refuse("--game and --new do not go together");

  if (has_new) {
    // Anything besides argv[0] and the --new flag is refused.
    if (argc > 2) return Refuse("--new=DIR makes a game folder and takes no other arguments");
    const EngineFiles& files = GetEngineFiles();
    // argv[0] is the fallback, so the message names a path even when /proc/self/exe cannot be
    // read.
    const std::string executable = FindExecutablePath("/proc/self/exe", argv[0]);
    if (files.data.empty())
      return Refuse("cannot make a new game: the engine's files (share/zerbo) are not where " + executable +
                    " looks for them");
    const std::string problem = MakeNewGame(made, files);
    if (!problem.empty()) return Refuse("cannot make a new game in " + made + ": " + problem);
    // The command as the user would type it: the engine by the name they called it by, when that was found on
    // PATH, else by its full path.
    const std::string engine = strchr(argv[0], '/') ? executable : argv[0];
    // With made "my game", the printed command ends in --game='my game', ready to paste into a
    // shell.
    printf("Made a new game in %s. Run it with:\n  %s --game=%s\n", made.c_str(), ShellWord(engine).c_str(),
           ShellWord(made).c_str());
    fflush(stdout);
    return 0;
  }

  if (has_game) {
    struct stat info;
    // The checks run in order: exists, is a folder, then holds data/stage.lua. The first one that
    // fails names the problem.
    if (stat(game.c_str(), &info) != 0) return Refuse("--game=" + game + ": the folder does not exist");
    if (!S_ISDIR(info.st_mode)) return Refuse("--game=" + game + ": not a folder");
    if (!IsFile(game + "/" + kStageScript)) return Refuse("--game=" + game + ": the folder has no " + kStageScript);
    // Must run before chdir, while relative values still resolve against the directory the user
    // typed them in.
    KeepPathFlags(argc, argv, WorkingDirectory());
    if (chdir(game.c_str()) != 0) return Refuse("--game=" + game + ": " + strerror(errno));
  }

  // The settings that name the game are checked before anything starts, so a mistake there is one clear line.
  // The settings file alone first: the command line would hide a "game" line there.
  SetFlagSettingsFile(GetSettingsFile());
  // With argc 1 only argv[0] is seen, so the settings file alone sets flags here. A "game" line
  // there is then not hidden by the command line.
  PreviewFlags(1, argv);
  if (gFlagGameSetBy == kFlagSettingsFile || gFlagNewSetBy == kFlagSettingsFile) {
    std::error_code error;
    // Made absolute so the message names the file even after --game changed the working directory.
    const std::string settings = fs::absolute(GetSettingsFile(), error).lexically_normal().string();
    return Refuse(settings + ": \"game\" and \"new\" are for the command line, not the settings file");
  }
  // The full parse, in which the command line overrides the settings file, decides the title
  // checked next.
  PreviewFlags(argc, argv);
  if (gFlagTitleSetBy != kFlagDefault) {
    const std::string problem = TitleProblem(gFlagTitle);
    if (!problem.empty()) return Refuse("title \"" + gFlagTitle + "\" refused: " + problem);
  }
  // -1 tells the caller to start the engine.
  return -1;
}
