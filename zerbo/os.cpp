// os: executable path and size, XDG directories, temporary files and process start on Linux.
#include "os.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "args.h"
#include "debug.h"
#include "parse.h"

// Read by MakeEnvironment, and passed unchanged to posix_spawnp when no extra entries are given.
extern char** environ;

namespace {

// The title, and so the configuration folder name, used until SetGameTitle replaces it.
const char kGameDirectoryName[] = "Ovrel Tamsk";

// Set by DetectExecutablePath at start-up; empty before that.
std::string loc_exename;
const std::string directory_delimiter = "/";

// An unset variable and an empty one both give "".
std::string GetEnv(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// HOME first. When it is unset or empty, the password database entry for the current user is used.
std::string GetHomeDirectory() {
  std::string home = GetEnv("HOME");
  if (home.empty()) {
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir) home = entry->pw_dir;
  }
  return home;
}

// XDG: an unset, empty or relative XDG_CONFIG_HOME means "~/.config".
std::string GetConfigHome() {
  std::string config = GetEnv("XDG_CONFIG_HOME");
  // With XDG_CONFIG_HOME=rel/x and HOME=/home/u, the result is /home/u/.config.
  if (config.empty() || config[0] != '/') config = GetHomeDirectory() + "/.config";
  return config;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// A value of user-dirs.dirs: "$HOME/..." or an absolute path in double quotes, with backslash escapes.
// Empty when the value is not of that form.
std::string ParseUserDirValue(const std::string& quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return "";
  std::string raw;
  for (size_t i = 1; i + 1 < quoted.size(); i++) {
    // A backslash is dropped and the character after it kept, unless that character is the closing
    // quote, in which case the backslash itself is kept.
    if (quoted[i] == '\\' && i + 2 < quoted.size()) i++;
    raw += quoted[i];
  }
  // "$HOME" alone or "$HOME/Desktop" expands to the home directory plus the rest. "$HOMEX" does
  // not match and falls to the absolute-path test, which refuses it.
  if (raw.compare(0, 5, "$HOME") == 0 && (raw.size() == 5 || raw[5] == '/'))
    return GetHomeDirectory() + raw.substr(5);
  return raw.size() && raw[0] == '/' ? raw : "";
}

std::string DesktopFromUserDirs() {
  // A missing file yields no lines, so the result is "".
  std::ifstream file(GetConfigHome() + "/user-dirs.dirs");
  std::string line;
  std::string found;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(start, key.size(), key) != 0) continue;
    // Trailing spaces, tabs and a carriage return are trimmed before the value is parsed.
    const size_t end = line.find_last_not_of(" \t\r");
    const std::string value = ParseUserDirValue(line.substr(start + key.size(), end + 1 - start - key.size()));
    if (!value.empty()) found = value;  // as when the file is sourced, the last assignment wins
  }
  return found;
}

// Ours, with the given "NAME=value" entries replacing any of the same name.
std::vector<std::string> MakeEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  // An entry without "=" is its own name.
  auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // With extra {"LANG=C"}, our own LANG entry is dropped and LANG=C is appended at the end.
    for (const std::string& x : extra) replaced = replaced || name_of(x) == name_of(entry);
    if (!replaced) out.push_back(entry);
  }
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The pointers point into name and params, so they are valid only while those strings live, as
// they do for the whole of Spawn.
std::vector<char*> MakeArgv(const std::string& name, const std::vector<std::string>& params) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& param : params) argv.push_back(const_cast<char*>(param.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int Spawn(const std::string& name, const std::vector<std::string>& params, const std::string* output_file,
          const std::vector<std::string>& environment, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets standard input, output and error, no other descriptor of ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (output_file)
    posix_spawn_file_actions_addopen(&actions, 1, output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv = MakeArgv(name, params);
  std::vector<std::string> env_entries;
  std::vector<char*> envp;
  // With no extra entries, the child gets our environment unchanged.
  if (!environment.empty()) {
    env_entries = MakeEnvironment(environment);
    for (std::string& entry : env_entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  const int result =
      posix_spawnp(pid, name.c_str(), &actions, nullptr, argv.data(), envp.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// volatile sig_atomic_t so the handler's write is seen by the main loop.
volatile sig_atomic_t gCloseSignal = 0;

void OnCloseSignal(int signal_number) {
  if (gCloseSignal != 0) {
    // A shut-down that hangs (or a player who means it) must not need SIGKILL.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  // The first signal is only recorded; the main loop acts on it.
  gCloseSignal = signal_number;
}

}  // namespace

void InstallCloseSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnCloseSignal;
  // SA_RESTART makes most system calls interrupted by the signal resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int GetCloseSignal() { return gCloseSignal; }

std::string FindExecutablePath(const std::string& self_link, const std::string& argv0) {
  // The link itself would name whichever process opens it, so keep its target.
  char target[4096];
  // readlink does not add a terminating NUL, so the string is built from the returned length.
  const ssize_t length = readlink(self_link.c_str(), target, sizeof(target) - 1);
  if (length > 0) return std::string(target, length);
  if (Exists(self_link)) return self_link;
  if (Exists(argv0)) return argv0;
  return argv0 + ".exe";
}

void DetectExecutablePath(int* argc, char*** argv) {
  CHECK(*argc >= 1);
  loc_exename = FindExecutablePath("/proc/self/exe", (*argv)[0]);
  // Called for its check that the file can be found; the size itself is not kept.
  GetExecutableSize();
}

std::string GetExecutablePath() { return loc_exename; }

int GetExecutableSize() {
  CHECK(loc_exename.size());
  struct stat info;
  if (stat(loc_exename.c_str(), &info) != 0) {
    LOGF("Couldn't stat file %s\n", loc_exename.c_str());
    CHECK(0);
  }
  return (int)info.st_size;
}

const std::string& GetDirectoryDelimiter() { return directory_delimiter; }

namespace {

// A function-local static is built on first use, whatever order other files' static initialisers
// run in.
std::string& GameTitle() {
  static std::string title = kGameDirectoryName;
  return title;
}

}  // namespace

const std::string& GetGameTitle() { return GameTitle(); }

void SetGameTitle(const std::string& title) { GameTitle() = title; }

std::string GetConfigDirectory() {
  // For example "/home/u/.config/Ovrel Tamsk/".
  return GetConfigHome() + directory_delimiter + GetGameTitle() + directory_delimiter;
}

std::string GetDesktopDirectory() {
  std::string desktop = DesktopFromUserDirs();
  if (desktop.empty()) desktop = ParseUserDirValue("\"" + GetEnv("XDG_DESKTOP_DIR") + "\"");
  if (desktop.empty()) desktop = GetHomeDirectory() + "/Desktop";
  while (desktop.size() > 1 && desktop.back() == '/') desktop.pop_back();
  return desktop;
}

void MakeConfigDirectory() {
  CHECK(directory_delimiter.size() == 1);
  const std::string config = GetConfigDirectory();
  // An absolute configuration path keeps its leading "/", so the prefixes built below are absolute
  // too.
  std::string path = config.compare(0, 1, directory_delimiter) == 0 ? directory_delimiter : "";
  for (const std::string& piece : Tokenize(config, directory_delimiter)) {
    if (!path.empty() && path.back() != directory_delimiter[0]) path += directory_delimiter;
    path += piece;
    // New folders get mode 0700, so only the user can reach them.
    mkdir(path.c_str(), 0700);  // existing prefixes fail harmlessly
  }
}

std::string GetTempDirectory() {
  std::string directory = GetEnv("TMPDIR");
  return directory.empty() ? "/tmp" : directory;
}

std::string MakeTempFileName() {
  std::string name = GetTempDirectory();
  // Adds a "/" unless TMPDIR already ends with one.
  if (name.back() != '/') name += "/";
  name += "dndXXXXXX";
  // mkstemp both creates and opens a file with a unique name. It is closed at once, and the empty
  // file stays for the caller.
  const int fd = mkstemp(name.data());
  if (fd < 0) return "";
  close(fd);
  return name;
}

int StartProgram(const std::string& name, const std::vector<std::string>& params,
                 const std::vector<std::string>& environment) {
  pid_t pid;
  // The child's pid is not kept and it is never waited for.
  return Spawn(name, params, nullptr, environment, &pid);
}

int RunProgramToFile(const std::string& name, const std::vector<std::string>& params,
                     const std::string& output_file) {
  pid_t pid;
  if (Spawn(name, params, &output_file, {}, &pid) != 0) return -1;
  int status;
  // Waiting resumes when a signal interrupts it.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child killed by a signal gives -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Registered at priority -100, so the path is found during engine start-up.
[[maybe_unused]] const bool kPathDetectionRegistered = (AddEngineInitter(DetectExecutablePath, -100), true);

}  // namespace
