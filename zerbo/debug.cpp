// debug: the crash path behind CHECK, the log sink and its history, the debug stack, the native stack trace
// (libunwind, optionally resolved with addr2line and c++filt), the debug dump and the crash reporter.
#include "debug.h"

#define UNW_LOCAL_ONLY
#include <dlfcn.h>
#include <libunwind.h>
#include <link.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "args.h"
#include "os.h"
#include "replay.h"
#include "version.h"

bool gFlagReport = true;
bool gFlagAddr2line = false;

namespace {

// Enough for any sane stack; a corrupt one must not walk forever.
constexpr size_t kMaxTraceFrames = 256;
const char kReporterName[] = "reporter";
const char kAddr2lineOutput[] = "addr2linetmp.txt";
const char kCppfiltOutput[] = "cppfilttmp.txt";

int gFlagReportSetBy = 0;
int gFlagAddr2lineSetBy = 0;
[[maybe_unused]] const bool kFlagsDeclared =
    (AddBoolFlag("addr2line", &gFlagAddr2line, &gFlagAddr2lineSetBy, false, "Call addr2line for stack traces"),
     AddBoolFlag("report", &gFlagReport, &gFlagReportSetBy, true, "Attempt to report errors"), true);

bool crashing = false;
const bool gNativeTraceEnabled = true;
void* gExceptionContext = nullptr;

std::deque<std::string>& LogHistory() {
  static std::deque<std::string> history;
  return history;
}

std::vector<StackPrinter*>& DebugStack() {
  static std::vector<StackPrinter*> dbgstack;
  return dbgstack;
}

struct TraceFrame {
  uintptr_t address;  // as the walk found it
  uintptr_t lookup;   // inside the instruction that was executing: return addresses point past their call
};

std::vector<TraceFrame> WalkStack() {
  std::vector<TraceFrame> frames;
  unw_context_t own_context;
  unw_cursor_t cursor;
  bool exact;
  if (gExceptionContext) {
    if (unw_init_local2(&cursor, static_cast<unw_context_t*>(gExceptionContext), UNW_INIT_SIGNAL_FRAME) < 0)
      return frames;
    exact = true;
  } else {
    if (unw_getcontext(&own_context) < 0 || unw_init_local(&cursor, &own_context) < 0) return frames;
    exact = false;
  }
  do {
    unw_word_t ip;
    if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0) break;
    frames.push_back({ip, exact ? ip : ip - 1});
    exact = unw_is_signal_frame(&cursor) > 0;  // the frame a signal interrupted stopped exactly at its ip
  } while (frames.size() < kMaxTraceFrames && unw_step(&cursor) > 0);
  return frames;
}

// The file a code address belongs to and the address addr2line knows it by there (relative to the load
// address, which is what a position-independent executable or a shared library needs).
struct ModuleAddress {
  std::string module;
  uintptr_t address;
};

ModuleAddress LocateAddress(uintptr_t address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(reinterpret_cast<void*>(address), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
    return {"", address};
  std::string module = map->l_name ? map->l_name : "";
  if (module.empty()) {
    module = GetExecutablePath();
    if (module.empty()) module = FindExecutablePath("/proc/self/exe", "");
  }
  return {module, address - map->l_addr};
}

std::vector<std::string> ReadLinesAndDelete(const char* file_name) {
  std::vector<std::string> lines;
  {
    std::ifstream in(file_name);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  unlink(file_name);
  return lines;
}

// Logs "  file:line - function" per frame; false when a tool could not be run.
bool PrintResolvedTrace(const std::vector<TraceFrame>& frames) {
  std::vector<std::string> names(frames.size(), "??");
  std::vector<std::string> locations(frames.size(), "??:0");
  std::vector<ModuleAddress> located;
  for (const TraceFrame& frame : frames) located.push_back(LocateAddress(frame.lookup));

  // One addr2line run per module, in order of first appearance; files that are not there (the vDSO) stay ??.
  std::vector<bool> done(frames.size(), false);
  for (size_t first = 0; first < frames.size(); first++) {
    if (done[first]) continue;
    const std::string& module = located[first].module;
    std::vector<size_t> members;
    for (size_t i = first; i < frames.size(); i++)
      if (!done[i] && located[i].module == module) {
        members.push_back(i);
        done[i] = true;
      }
    if (module.empty() || access(module.c_str(), R_OK) != 0) continue;

    std::vector<std::string> params = {"-f", "-e", module};
    for (size_t i : members) params.push_back(Format("0x%" PRIxPTR, located[i].address));
    if (RunProgramToFile("addr2line", params, kAddr2lineOutput) != 0) {
      unlink(kAddr2lineOutput);
      LOGF("Couldn't call addr2line\n");
      return false;
    }
    const std::vector<std::string> pairs = ReadLinesAndDelete(kAddr2lineOutput);
    for (size_t k = 0; k < members.size() && 2 * k + 1 < pairs.size(); k++) {
      names[members[k]] = pairs[2 * k];
      locations[members[k]] = pairs[2 * k + 1];
    }
  }

  std::vector<std::string> params = {"-n", "-s", "gnu-v3"};
  params.insert(params.end(), names.begin(), names.end());
  if (RunProgramToFile("c++filt", params, kCppfiltOutput) != 0) {
    unlink(kCppfiltOutput);
    LOGF("Couldn't call c++filt\n");
    return false;
  }
  const std::vector<std::string> demangled = ReadLinesAndDelete(kCppfiltOutput);
  for (size_t i = 0; i < demangled.size() && i < locations.size(); i++) {
    const char* name = demangled[i].c_str();
    if (*name == '_') name++;
    LOGF("  %s - %s", locations[i].c_str(), name);
  }
  return true;
}

void PrintNativeTrace() {
  const std::vector<TraceFrame> frames = WalkStack();
  if (gFlagAddr2line) {
    if (!PrintResolvedTrace(frames)) return;
  } else {
    for (const TraceFrame& frame : frames) LOGF("  %016" PRIxPTR, frame.address);
  }
  LOGF("\n");
}

void PrintDebugStack() {
  const std::vector<StackPrinter*>& dbgstack = DebugStack();
  for (auto it = dbgstack.rbegin(); it != dbgstack.rend(); ++it) {
    LOGF("Stack entry:\n");
    (*it)->Print();
  }
  LOGF("End of stack\n");
  if (gNativeTraceEnabled) PrintNativeTrace();
}

// The reporter built with the engine lies beside its executable, an installed one in libexec/zerbo/ (a bare
// "reporter" in a system bin/ would be a poor neighbour); any other is looked up on PATH.
std::string FindReporter() {
  const std::string executable = GetExecutablePath();
  const size_t slash = executable.find_last_of('/');
  if (slash != std::string::npos) {
    const std::filesystem::path folder = executable.substr(0, slash + 1);
    for (const std::filesystem::path& candidate :
         {folder / kReporterName, folder / ZERBO_BIN_TO_LIBEXEC / kReporterName})
      if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
  }
  return kReporterName;
}

void StartExternal(const std::string& name, const std::vector<std::string>& params) {
  LOGF("%s\n", name.c_str());
  // The reporter writes into the game's own configuration folder, which its title names.
  const int result = StartProgram(name, params, {std::string(kGameTitleVariable) + "=" + GetGameTitle()});
  CHECK(result == 0);
}

void ReportCrash(const char* file, int line) {
  if (!gFlagReport) return;
  const std::string path = WriteDebugDump();
  if (path.empty()) {
    LOGF("Failed to write file, aborting with a vengeance\n");
    return;
  }
  LOGF("Wrote debug dump to %s\n", path.c_str());
  // The input and frame times that led here, so that a replay reproduces the crash.
  const std::string recording = path + ".rec";
  if (WriteCrashRecording(recording)) LOGF("Wrote input recording to %s\n", recording.c_str());
  StartExternal(FindReporter(), {kGameName, path, Format("%s-%s-%s", kGameName, kGameVersion, kPlatformName),
                                file, Format("%d", line), Format("%d", GetExecutableSize())});
}

}  // namespace

void Crash(const char* file, int line) {
  if (crashing) {
    LOGF("Error in crash handling somewhere, terminating extremely abruptly");
  } else {
    crashing = true;
    EndRecordingOnCrash();
    PrintDebugStack();
    ReportCrash(file, line);
  }
  fflush(stdout);
  fflush(stderr);
  _exit(1);
}

void EngineLogSink(const std::string& line) {
  fputs(line.c_str(), stderr);
  std::deque<std::string>& history = LogHistory();
  history.push_back(line);
  if (history.size() > kLogHistoryLines) history.pop_front();
}

void EngineFatalHandler(const std::string& message) {
  LOGF("FATAL EXPLOSION OF FAILURE: %s", message.c_str());
  fflush(stdout);
  CHECK(0);
}

void InstallEngineLogging() {
  LogToFunction(EngineLogSink, false);
  SetFatalErrorHandler(EngineFatalHandler, false);
}

const std::deque<std::string>& GetLogHistory() { return LogHistory(); }

std::string WriteDebugDump() {
  const std::string name = MakeTempFileName();
  if (name.empty()) return "";
  std::ofstream out(name, std::ios::out | std::ios::trunc);
  if (!out) return "";
  for (const std::string& line : LogHistory()) {
    const size_t end = line.find_last_not_of('\n');
    out << (end == std::string::npos ? std::string() : line.substr(0, end + 1)) << '\n';
  }
  out.close();
  return out.fail() ? "" : name;
}

void SetCrashContext(void* context) { gExceptionContext = context; }

StackPrinter::StackPrinter() { DebugStack().push_back(this); }

StackPrinter::~StackPrinter() {
  std::vector<StackPrinter*>& dbgstack = DebugStack();
  CHECK(dbgstack.back() == this);
  dbgstack.pop_back();
}

void StackString::Print() const { LOGF("  %s", text_.c_str()); }

void CheckFailed(const char* file, int line, const char* text, const std::vector<std::string>& extra_lines) {
  Log(file, line, Format("Error at %s:%d - %s\n", file, line, text));
  for (const std::string& extra : extra_lines) Log(file, line, extra);
  FailureHook();
  Crash(file, line);
}
