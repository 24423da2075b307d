// os: the engine's platform glue on Linux: the executable's path and size, the user's configuration and
// desktop directories (XDG), temporary files, and starting other programs without a shell.
#pragma once

#include <string>
#include <vector>

// The executable path, resolved by the start-up function at priority -100: the target of "/proc/self/exe",
// else argv[0], else argv[0] + ".exe". Empty before start-up.
std::string GetExecutablePath();
// The executable's size in bytes; stops the engine if the file cannot be found.
int GetExecutableSize();
// The start-up function itself, and the search it does (exposed for tests).
void DetectExecutablePath(int* argc, char*** argv);
std::string FindExecutablePath(const std::string& self_link, const std::string& argv0);

// "/".
const std::string& GetDirectoryDelimiter();
// The game's title, which names its configuration folder: "Ovrel Tamsk" unless the `title` setting gave
// another (checked by then: not empty, no "/", not "." or "..").
const std::string& GetGameTitle();
void SetGameTitle(const std::string& title);
// The crash reporter gets the title in this environment variable.
constexpr char kGameTitleVariable[] = "ZERBO_GAME_TITLE";
// "$XDG_CONFIG_HOME/<title>/" ("~/.config" when unset); ends with the delimiter.
std::string GetConfigDirectory();
// XDG_DESKTOP_DIR from "user-dirs.dirs" in the configuration home, else from the environment, else
// "~/Desktop"; no trailing delimiter.
std::string GetDesktopDirectory();
// Creates every missing directory on the way to GetConfigDirectory(); never fails visibly.
void MakeConfigDirectory();

// $TMPDIR, or "/tmp".
std::string GetTempDirectory();
// Creates a new, empty file "dnd..." in the temporary directory and returns its name; empty on failure.
std::string MakeTempFileName();

// Starts name (searched on PATH) with params as its arguments and does not wait; environment entries
// ("NAME=value") are added to ours for it. Returns 0 or an errno.
int StartProgram(const std::string& name, const std::vector<std::string>& params,
                 const std::vector<std::string>& environment = {});
// Runs name with params, its standard output going to output_file, and waits. Returns the exit status, or -1
// when the program could not be started or did not exit normally.
int RunProgramToFile(const std::string& name, const std::vector<std::string>& params,
                     const std::string& output_file);

// SIGINT and SIGTERM become a close request: the first is noted for the main loop (which then shuts down as on
// the window's close button); a second one, while that is under way, ends the process at once, by the signal.
void InstallCloseSignalHandlers();
// The signal that asked the engine to close, or 0.
int GetCloseSignal();
