// reporter: started by the engine's crash path with six parameters (game name, debug dump path, build id,
// source file, line, executable size). Writes a report folder under the configuration directory
// ("crashes/DATE-TIME/": the debug dump, the input recording when there is one, and report.txt), prints the
// folder's path, and shows a message box when a display is there. It never fails the crash path: whatever is
// missing or unreadable is noted in the report, and it always exits 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Vell/Os.h"
#include "debug.h"
#include "game_folder.h"
#include "os.h"
#include "version.h"

namespace {

constexpr char kDumpCopy[] = "debug-dump.txt";
constexpr char kRecordingCopy[] = "input.rec";
constexpr char kReportFile[] = "report.txt";
constexpr char kRecordingSuffix[] = ".rec";

struct Facts {
  std::string game, dump, build, file, line, size;
};

std::string Param(int argc, char** argv, int index) {
  return index < argc ? argv[index] : "(not given)";
}

std::string GetEnv(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

bool ReadWhole(const std::string& path, std::string* text, std::string* problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *problem = strerror(errno);
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}

// The input recording lies beside the dump in a folder that others can write to: only a plain file of ours is
// taken, never a link someone put there (the report would carry whatever it points at to the developers).
bool ReadOwnFile(const std::string& path, std::string* text, std::string* problem) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);  // a pipe would block
  if (fd < 0) {
    *problem = errno == ELOOP ? "a link, not taken" : strerror(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    *problem = "not a file of this user, not taken";
    return false;
  }
  text->clear();
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) text->append(buffer, size_t(got));
  if (got < 0) *problem = strerror(errno);
  close(fd);
  return got == 0;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !out.fail();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A log line's message: what follows the "[frame time file:line] " prefix; continuation lines of a message
// that spans several lines have no prefix and stay whole.
std::string Message(const std::string& line) {
  if (line.empty() || line[0] != '[') return line;
  const size_t end = line.find("] ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

bool MessageIs(const std::string& line, const std::string& text) { return Message(line) == text; }
bool MessageStarts(const std::string& line, const std::string& text) { return Message(line).starts_with(text); }

// What the dump tells about the failure: the lines from the script error (or fatal error) to the failed
// check, a one-line reason, and the native trace.
struct DumpReading {
  std::vector<std::string> failure;
  std::string reason;
  std::vector<std::string> trace;
};

DumpReading ReadDump(const std::vector<std::string>& lines) {
  DumpReading reading;
  size_t error_at = lines.size();
  for (size_t i = lines.size(); i-- > 0;)
    if (MessageStarts(lines[i], "Error at ")) {
      error_at = i;
      break;
    }
  if (error_at == lines.size()) return reading;

  // A script error logs "Crash" and the error (with its traceback) a few lines before the check; a fatal error
  // logs its message right before it.
  size_t start = error_at;
  for (size_t i = error_at; i-- > 0 && error_at - i < 400;) {
    if (MessageStarts(lines[i], "Error at ") || MessageIs(lines[i], "End of stack")) break;
    if (MessageIs(lines[i], "Crash") || MessageStarts(lines[i], "FATAL EXPLOSION OF FAILURE: ")) {
      start = i;
      break;
    }
  }
  size_t end = error_at + 1;
  while (end < lines.size() && !MessageIs(lines[end], "Stack entry:") && !MessageIs(lines[end], "End of stack"))
    end++;
  for (size_t i = start; i < end; i++) reading.failure.push_back(lines[i]);

  if (MessageIs(lines[start], "Crash")) {
    for (size_t i = start + 1; i < error_at && reading.reason.empty(); i++) reading.reason = Message(lines[i]);
  } else if (MessageStarts(lines[start], "FATAL EXPLOSION OF FAILURE: ")) {
    reading.reason = Message(lines[start]).substr(strlen("FATAL EXPLOSION OF FAILURE: "));
  }
  if (reading.reason.empty()) {
    // A failed check with extra lines (a Lua error, a name) says most in its first extra line.
    reading.reason = error_at + 1 < end ? Message(lines[error_at + 1]) : Message(lines[error_at]);
  }

  for (size_t i = end; i < lines.size(); i++) {
    if (!MessageIs(lines[i], "End of stack")) continue;
    for (size_t j = i + 1; j < lines.size() && !Message(lines[j]).empty(); j++) {
      const std::string frame = Message(lines[j]);
      reading.trace.push_back(frame.substr(std::min(frame.find_first_not_of(' '), frame.size())));
    }
    break;
  }
  return reading;
}

std::string Timestamp() {
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// A folder of this user's that nobody else can write to (not a link): what is made inside it stays where it is.
bool IsPrivateFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A new folder for this report: "<base>/DATE-TIME", with "-2", "-3" ... when crashes come within a second.
// Built under a ".partial" name and renamed when complete, so a reader never sees half a report. A base in a
// shared folder (the temporary one) must be private: someone else's could move our folder and put a link there.
std::string MakeReportFolder(const std::string& base, bool shared, std::string* partial) {
  mkdir(base.c_str(), 0700);
  if (shared && !IsPrivateFolder(base)) return "";
  const std::string stamp = Timestamp();
  for (int n = 1; n < 1000; n++) {
    const std::string name = base + "/" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    struct stat info;
    if (stat(name.c_str(), &info) == 0) continue;
    *partial = name + ".partial";
    if (mkdir(partial->c_str(), 0700) == 0) return name;
  }
  return "";
}

std::string Indent(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text.empty() ? "  (nothing)\n" : text;
}

int Report(int argc, char** argv) {
  const Facts facts{Param(argc, argv, 1), Param(argc, argv, 2), Param(argc, argv, 3),
                    Param(argc, argv, 4), Param(argc, argv, 5), Param(argc, argv, 6)};

  // The game's own title names its configuration folder; one the engine would have refused is not used.
  const std::string title = GetEnv(kGameTitleVariable);
  if (!title.empty() && TitleProblem(title).empty()) SetGameTitle(title);
  const std::string& game_title = GetGameTitle();

  MakeConfigDirectory();
  std::string partial;
  std::string folder = MakeReportFolder(GetConfigDirectory() + "crashes", false, &partial);
  if (folder.empty()) folder = MakeReportFolder(GetTempDirectory() + "/" + kGameName + "-crashes", true, &partial);
  if (folder.empty()) {
    printf("%s stopped; no crash report could be written (debug dump: %s)\n", game_title.c_str(),
           facts.dump.c_str());
    return 0;
  }

  std::string dump_text, problem, dump_note;
  const bool have_dump = ReadWhole(facts.dump, &dump_text, &problem);
  if (!have_dump)
    dump_note = "not readable (" + problem + ")";
  else if (WriteWhole(partial + "/" + kDumpCopy, dump_text))
    dump_note = std::string("copied as ") + kDumpCopy;
  else
    dump_note = "could not be copied";

  const std::string recording = facts.dump + kRecordingSuffix;
  std::string recording_text, recording_note;
  if (!ReadOwnFile(recording, &recording_text, &problem))
    recording_note = "none (" + recording + ": " + problem + ")";
  else if (WriteWhole(partial + "/" + kRecordingCopy, recording_text))
    recording_note = std::string("copied as ") + kRecordingCopy + " (the last seconds of input)";
  else
    recording_note = "could not be copied";

  const DumpReading reading = ReadDump(Lines(dump_text));
  const std::string reason = reading.reason.empty() ? "unknown (no debug dump to read it from)" : reading.reason;

  std::string report = game_title + " stopped: " + reason + "\n\n";
  report += "game:            " + facts.game + "\n";
  report += "build:           " + facts.build + "\n";
  report += "failed at:       " + facts.file + ":" + facts.line + "\n";
  report += "executable size: " + facts.size + " bytes\n";
  report += "debug dump:      " + facts.dump + ", " + dump_note + "\n";
  report += "input recording: " + recording_note + "\n\n";
  report += "What failed:\n" + Indent(reading.failure) + "\n";
  report += "Native stack trace:\n" + Indent(reading.trace) + "\n";
  report += "Versions:\n" + Indent(GetVersionLines());
  WriteWhole(partial + "/" + kReportFile, report);
  if (rename(partial.c_str(), folder.c_str()) != 0) folder = partial;

  printf("%s stopped. Crash report: %s\n", game_title.c_str(), folder.c_str());
  fflush(stdout);
  if (!GetEnv("DISPLAY").empty() || !GetEnv("WAYLAND_DISPLAY").empty()) {
    OsMessageBox(game_title + " stopped", "The game stopped because of an error:\n" + reason +
                                "\n\nA crash report was written to\n" + folder +
                                "\n\nPlease send that folder to the developers.");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the linked engine code runs into here must not start another reporter.
  gFlagReport = false;
  try {
    Report(argc, argv);
  } catch (const std::exception& e) {
    fprintf(stderr, "reporter: %s\n", e.what());
  } catch (...) {
  }
  return 0;
}
