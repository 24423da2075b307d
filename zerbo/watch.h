// watch: --watch, the developer's loop. Watches the game's "data/" and "zerbo/" folders with inotify (every folder
// below them, folders made later included) and says when the scripts should reload: once ".lua" files changed and
// the folders then stayed quiet for a moment. So a save ends in one reload however the editor writes it (in
// place, into a temporary file renamed over the old one, or by deleting and making it again), and so does a
// burst of saves. Other files (pictures, sounds) that change are only logged: a reload loads pictures again when
// the scripts ask for them, sounds stay cached for the run.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A batch of changes is due once nothing changed for kWatchQuietMs and no file is still being written, or at
// the latest kWatchMaxWaitMs after its first change (a file left open for writing cannot hold it off).
constexpr int kWatchQuietMs = 200;
constexpr int kWatchMaxWaitMs = 1500;

// What one batch changed: paths relative to the working directory, each once, in the order of their first change.
struct WatchBatch {
  std::vector<std::string> scripts;  // ".lua" files
  std::vector<std::string> others;
  bool overflowed = false;  // the kernel dropped events: anything may have changed
};

class ScriptWatcher {
 public:
  // Watches the folders (relative to the working directory) and every folder below them. A folder that is not
  // there is skipped; one that cannot be watched (permissions, the inotify limits) is logged with the reason.
  explicit ScriptWatcher(const std::vector<std::string>& roots);
  ~ScriptWatcher();
  ScriptWatcher(const ScriptWatcher&) = delete;
  ScriptWatcher& operator=(const ScriptWatcher&) = delete;

  // False when nothing at all could be watched.
  bool IsWatching() const { return fd_ >= 0 && !folders_.empty(); }
  int GetNumFolders() const { return int(folders_.size()); }

  // Takes the events that arrived (never waits). now_ms is a steady clock in milliseconds. True when a batch is
  // due; it is moved into batch and the next one starts empty.
  bool Poll(int64_t now_ms, WatchBatch* batch);

 private:
  void AddTree(const std::string& folder, int64_t now_ms, bool note_scripts);
  bool AddFolder(const std::string& folder);
  void RemoveTree(const std::string& folder);
  void Note(const std::string& path, int64_t now_ms);
  void HandleEvent(uint32_t mask, int wd, const std::string& name, int64_t now_ms);

  int fd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor -> folder
  std::set<std::string> roots_;
  WatchBatch pending_;
  bool has_pending_ = false;
  int64_t first_change_ms_ = 0;
  int64_t last_change_ms_ = 0;
  std::set<std::string> writing_;  // modified and not yet closed
  bool told_limit_ = false;
};

// Names editors give their temporary, backup, swap and lock files (".#stage.lua", "stage.lua~", "#stage.lua#",
// ".stage.lua.swp", vim's "4913"): changes to them are not changes to the game.
bool IsEditorScratchFile(const std::string& name);

// ---- The engine's watcher --------------------------------------------------------------------------------------

// The "watch" flag.
bool IsWatchRequested();
// With --watch and outside a replay: starts watching data/ and zerbo/ and logs what it watches, or why it cannot
// (the game then runs without watching).
void StartScriptWatch(bool replaying);
// Once per frame. True when the scripts should reload now: scripts changed (the log names them), or, when
// any_change is set (the scripts are halted on an error), any watched file changed.
bool PollScriptWatch(bool any_change);
void StopScriptWatch();
