// args: typed flags set from the settings file and the front of the command line, and the start-up
// functions that EngineMain runs by priority.
//
// A module declares a flag at static initialisation, bound to its own variables:
//   bool gFlagReport = true;
//   int gFlagReportSetBy = 0;
//   const bool kReportDeclared = (AddBoolFlag("report", &gFlagReport, &gFlagReportSetBy, true, "..."), true);
// On the command line a flag reads "--name", "--noname" or "--name=value"; in the settings file the same
// without the dashes, one per line, with "#" comments.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Where a flag's value came from, written to its set-by variable.
enum FlagSource { kFlagDefault = 0, kFlagSettingsFile = 1, kFlagCommandLine = 2 };

// Names are normalised to their letters, lower-cased ("Addr2Line" is "addrline"); declaring a name again
// replaces the earlier flag.
std::string NormaliseFlagName(const std::string& name);
void AddBoolFlag(const std::string& name, bool* link, int* set_by, bool default_value, const std::string& help);
void AddIntFlag(const std::string& name, int* link, int* set_by, int default_value, const std::string& help);
void AddFloatFlag(const std::string& name, float* link, int* set_by, float default_value,
                  const std::string& help);
void AddStringFlag(const std::string& name, std::string* link, int* set_by, const std::string& default_value,
                   const std::string& help);

// Empty (the default) reads no settings file; a file that cannot be opened is skipped.
void SetFlagSettingsFile(const std::string& path);
// The command-line scan starts after argv[index].
void SetFlagArgStart(int index);
// Run after every parse, in registration order.
void AddPostParseFunction(std::function<void()> function);

// Restores every default, applies the settings file, then the leading "--" arguments, which it removes from
// argv (argc drops accordingly). An unknown flag or a malformed value stops the engine through CHECK.
void ParseFlags(int* argc, char*** argv);

// The same assignments applied to the flags' variables without consuming arguments or reporting anything: an
// unknown flag or a malformed value is skipped (ParseFlags reports it later). For the few choices that must be
// made before the system object exists (sound-library messages, --help).
void PreviewFlags(int argc, char** argv);

// The flag table as --help shows it, in order of normalised name.
struct FlagDescription {
  std::string name;           // as declared
  std::string type;           // "bool", "string", "int" or "float"
  std::string default_value;  // as it would be typed ("true", "3", "\"text\"")
  std::string help;
};
std::vector<FlagDescription> DescribeFlags();

using EngineInitter = std::function<void(int* argc, char*** argv)>;
// Equal priorities run in registration order. The executable-path detection sits at -100, ParseFlags at 0.
void AddEngineInitter(EngineInitter function, int priority);
void RunEngineInitters(int* argc, char*** argv);
