// args: the flag table, the settings file and command-line parser, and the start-up function table.
#include "args.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <variant>
#include <vector>

#include "debug.h"
#include "parse.h"

namespace {

using std::string;

// Stored as an int in Flag::type. RestoreDefault and ApplyAssignment reach CHECK(0) on any other
// value, and ParseFlags checks the range kFlagBool to kFlagFloat after applying.
enum FlagType { kFlagBool = 0, kFlagString = 1, kFlagInt = 2, kFlagFloat = 3 };

// One declared flag. type selects which alternative default_value and link hold, and each switch
// on type reads that alternative with std::get, so all three must agree. The Add*Flag functions
// build them together. set_by points at the declaring module's variable and receives a FlagSource.
struct Flag {
  string declared_name;  // as the module wrote it, for --help
  int type;
  string help;
  int* set_by;
  std::variant<bool, string, int, float> default_value;
  std::variant<bool*, string*, int*, float*> link;
};

// One setting as written, without leading dashes, plus the FlagSource it came from. That source is
// copied to the flag's set-by variable once the setting is applied.
struct Assignment {
  string text;
  int source;
};

// Function-local statics: flags are declared from other modules' static initialisers.
std::map<string, Flag>& GetFlags() {
  static std::map<string, Flag> flags;
  return flags;
}

// A multimap inserts equal keys after the existing ones, so initters of equal priority run in the
// order they were added.
std::multimap<int, EngineInitter>& GetInitters() {
  static std::multimap<int, EngineInitter> initters;
  return initters;
}

std::vector<std::function<void()>>& GetPostParseFunctions() {
  static std::vector<std::function<void()>> functions;
  return functions;
}

// Set by SetFlagSettingsFile and SetFlagArgStart; read by CollectAssignments on every preview and
// parse.
string gSettingsFile;
int gArgStart = 0;

// Keyed by the normalised name, so "max_fps" and "MaxFps" share one entry and the later
// declaration wins. declared_name keeps the spelling that DescribeFlags shows.
void AddFlag(const string& name, Flag flag) {
  flag.declared_name = name;
  GetFlags()[NormaliseFlagName(name)] = std::move(flag);
}

void RestoreDefault(Flag& flag) {
  switch (flag.type) {
    case kFlagBool: *std::get<bool*>(flag.link) = std::get<bool>(flag.default_value); break;
    case kFlagString: *std::get<string*>(flag.link) = std::get<string>(flag.default_value); break;
    case kFlagInt: *std::get<int*>(flag.link) = std::get<int>(flag.default_value); break;
    case kFlagFloat: *std::get<float*>(flag.link) = std::get<float>(flag.default_value); break;
    default: CHECK(0);
  }
  *flag.set_by = kFlagDefault;
}

// Strict is the real parse: an unknown flag or a malformed value stops the engine. Otherwise (a preview) such an
// assignment is skipped, and the real parse reports it later.
void ApplyAssignment(const Assignment& assignment, bool strict) {
  string text = assignment.text;
  bool isBoolNo = false;
  // A leading "no", in either case, is stripped before lookup and marks a negation, so "noreport"
  // looks up "report".
  if (text.size() > 1 && tolower((unsigned char)text[0]) == 'n' && tolower((unsigned char)text[1]) == 'o') {
    isBoolNo = true;
    text.erase(0, 2);
  }

  // Without '=', eq is null and the whole text is the name. With it, as in "width=640", the name
  // is "width" and eq points into value, which lives to the end of the function.
  const size_t split = text.find('=');
  const string value = split == string::npos ? string() : text.substr(split + 1);
  const char* eq = split == string::npos ? nullptr : value.c_str();
  auto found = GetFlags().find(NormaliseFlagName(text.substr(0, split)));
  if (found == GetFlags().end()) {
    if (!strict) return;
    LOGF("Invalid commandline argument %s\n", text.c_str());
    LOGF("(see --help for every flag)\n");
    CHECK(0);
  }

  Flag& flag = found->second;
  if (!strict) {
    // Mirrors the CHECKs below. A bool accepts a bare name, "noname", or "=true"/"=false" without
    // "no". Other types need '=' and no "no".
    const bool well_formed = flag.type == kFlagBool ? (!eq || (!isBoolNo && (value == "true" || value == "false")))
                                                    : (!isBoolNo && eq);
    if (!well_formed) return;
  }
  switch (flag.type) {
    case kFlagString:
      CHECK(!isBoolNo && eq);
      *std::get<string*>(flag.link) = eq;
      break;
    case kFlagInt:
      CHECK(!isBoolNo && eq);
      *std::get<int*>(flag.link) = atoi(eq);
      break;
    case kFlagFloat:
      CHECK(!isBoolNo && eq);
      *std::get<float*>(flag.link) = (float)atof(eq);
      break;
    case kFlagBool:
      CHECK(!eq || string(eq) == "true" || string(eq) == "false");
      CHECK(!eq || !isBoolNo);
      *std::get<bool*>(flag.link) = isBoolNo ? false : (!eq || string(eq) != "false");
      break;
    default: CHECK(0);
  }
  *flag.set_by = assignment.source;
}

}  // namespace

// Only letters survive, lower-cased: "max_fps" and "Max-FPS" both become "maxfps".
string NormaliseFlagName(const string& name) {
  string out;
  for (unsigned char c : name)
    if (isalpha(c)) out += (char)tolower(c);
  return out;
}

void AddBoolFlag(const string& name, bool* link, int* set_by, bool default_value, const string& help) {
  AddFlag(name, Flag{"", kFlagBool, help, set_by, default_value, link});
}

void AddIntFlag(const string& name, int* link, int* set_by, int default_value, const string& help) {
  AddFlag(name, Flag{"", kFlagInt, help, set_by, default_value, link});
}

void AddFloatFlag(const string& name, float* link, int* set_by, float default_value, const string& help) {
  AddFlag(name, Flag{"", kFlagFloat, help, set_by, default_value, link});
}

void AddStringFlag(const string& name, string* link, int* set_by, const string& default_value,
                   const string& help) {
  AddFlag(name, Flag{"", kFlagString, help, set_by, default_value, link});
}

void SetFlagSettingsFile(const string& path) { gSettingsFile = path; }

void SetFlagArgStart(int index) { gArgStart = index; }

void AddPostParseFunction(std::function<void()> function) {
  GetPostParseFunctions().push_back(std::move(function));
}

namespace {

// The settings file's assignments, then the leading "--" arguments'; returns how many arguments those were.
int CollectAssignments(int argc, char** argv, std::vector<Assignment>* assignments) {
  // Settings-file lines are collected first, so a command-line assignment to the same flag is
  // applied later and overrides them.
  if (!gSettingsFile.empty()) {
    std::ifstream settings(gSettingsFile);
    string line;
    while (settings && GetCleanLine(settings, &line)) assignments->push_back({line, kFlagSettingsFile});
  }
  int consumed = 0;
  for (int i = gArgStart + 1; i < argc; i++) {
    const char* arg = argv[i];
    // The scan stops at the first argument not starting with "--"; any "--" arguments after it are
    // left alone.
    if (arg[0] != '-' || arg[1] != '-') break;
    assignments->push_back({arg + 2, kFlagCommandLine});
    consumed++;
  }
  return consumed;
}

}  // namespace

void PreviewFlags(int argc, char** argv) {
  // Restoring every default first means a later parse does not inherit values from an earlier
  // preview.
  for (auto& [name, flag] : GetFlags()) RestoreDefault(flag);
  std::vector<Assignment> assignments;
  CollectAssignments(argc, argv, &assignments);
  for (const Assignment& assignment : assignments) ApplyAssignment(assignment, false);
}

std::vector<FlagDescription> DescribeFlags() {
  std::vector<FlagDescription> out;
  for (const auto& [name, flag] : GetFlags()) {
    FlagDescription d;
    d.name = flag.declared_name;
    d.help = flag.help;
    switch (flag.type) {
      case kFlagBool:
        d.type = "bool";
        d.default_value = std::get<bool>(flag.default_value) ? "true" : "false";
        break;
      case kFlagString:
        d.type = "string";
        d.default_value = "\"" + std::get<string>(flag.default_value) + "\"";
        break;
      case kFlagInt:
        d.type = "int";
        d.default_value = std::to_string(std::get<int>(flag.default_value));
        break;
      case kFlagFloat:
        d.type = "float";
        d.default_value = Format("%g", (double)std::get<float>(flag.default_value));
        break;
    }
    out.push_back(d);
  }
  return out;
}

void ParseFlags(int* argc, char*** argv) {
  for (auto& [name, flag] : GetFlags()) RestoreDefault(flag);

  std::vector<Assignment> assignments;
  const int consumed = CollectAssignments(*argc, *argv, &assignments);
  if (consumed) {
    // Example: gArgStart 0, argv {prog, --a, --b, file}, consumed 2. argv[3] moves to argv[1],
    // argv[2] becomes nullptr and argc drops from 4 to 2.
    for (int i = gArgStart + 1 + consumed; i < *argc; i++) (*argv)[i - consumed] = (*argv)[i];
    (*argv)[*argc - consumed] = nullptr;
    *argc -= consumed;
  }

  for (const Assignment& assignment : assignments) ApplyAssignment(assignment, true);

  for (auto& [name, flag] : GetFlags())
    if (flag.type < kFlagBool || flag.type > kFlagFloat) CHECK(0);
  // These run only after all assignments have been applied, so they see final values.
  for (auto& function : GetPostParseFunctions()) function();
}

void AddEngineInitter(EngineInitter function, int priority) {
  GetInitters().emplace(priority, std::move(function));
}

void RunEngineInitters(int* argc, char*** argv) {
  // Ascending priority: initters below 0 see the raw argv, and those above 0 see flags parsed and
  // the "--" arguments removed.
  for (auto& [priority, function] : GetInitters()) {
    if (!function) FatalError("call to empty boost::function");
    function(argc, argv);
  }
}

namespace {

// The comma expression registers ParseFlags at priority 0 during this file's static
// initialisation.
[[maybe_unused]] const bool kParserRegistered = (AddEngineInitter(ParseFlags, 0), true);

}  // namespace
