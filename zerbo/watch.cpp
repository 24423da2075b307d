// watch: the inotify watcher behind --watch and its debouncing.
#include "watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Vell/Base.h"
#include "args.h"

namespace {

namespace fs = std::filesystem;

// IN_MODIFY and IN_CLOSE_WRITE together let HandleEvent tell a file still being written from a
// finished one. The self events report a watched folder itself going away. IN_IGNORED and
// IN_Q_OVERFLOW arrive without being asked for.
constexpr uint32_t kWatchedEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// Folders watched by the engine, relative to the working directory.
const char* const kWatchedRoots[] = {"data", "zerbo"};
// Names listed in one log line before "and N more".
constexpr size_t kNamesPerLine = 5;

bool gFlagWatch = false;
int gFlagWatchSetBy = 0;
[[maybe_unused]] const bool kFlagsDeclared =
    (AddBoolFlag("watch", &gFlagWatch, &gFlagWatchSetBy, false,
                 "Reload the scripts when one under data/ or zerbo/ is saved, and show script errors in the window "
                 "instead of ending the game"),
     true);

// Null without --watch, in a replay, or when nothing could be watched. PollScriptWatch then
// reports no change.
std::unique_ptr<ScriptWatcher> gWatcher;

bool IsScript(const std::string& path) { return path.ends_with(".lua"); }

// A linear search keeps each path once, in the order of its first change.
void AddOnce(std::vector<std::string>* list, const std::string& path) {
  if (std::find(list->begin(), list->end(), path) == list->end()) list->push_back(path);
}

// Example: seven names list the first five, then " and 2 more".
std::string ListNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < kNamesPerLine; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > kNamesPerLine) out += Format(" and %zu more", names.size() - kNamesPerLine);
  return out;
}

// A steady clock, so a change to the system time neither hurries nor delays a batch.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// ---- Scratch files --------------------------------------------------------------------------------------------

bool IsEditorScratchFile(const std::string& name) {
  // The empty name and every hidden name count as scratch files.
  if (name.empty() || name[0] == '.' || name[0] == '#') return true;
  for (const char* end : {"~", ".swp", ".swo", ".swx", "-swp", ".tmp", "___"})
    if (name.ends_with(end)) return true;
  // Reached only with a non-empty name, so it is true only for a name made entirely of digits.
  return name.find_first_not_of("0123456789") == std::string::npos;  // vim's write test, "4913"
}

// ---- ScriptWatcher --------------------------------------------------------------------------------------------

ScriptWatcher::ScriptWatcher(const std::vector<std::string>& roots) {
  // Non-blocking, so Poll's read returns EAGAIN instead of waiting for the next event.
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    LOGF("watch: cannot watch the scripts: %s%s\n", strerror(error),
         error == EMFILE ? " (the limit of inotify instances, fs.inotify.max_user_instances, or of open files)" : "");
    return;
  }
  for (const std::string& root : roots) {
    std::error_code ec;
    // roots_ holds only the roots that exist, so only their loss is logged.
    if (!fs::is_directory(root, ec)) continue;
    roots_.insert(root);
    // Scripts already present at start are not changes, so note_scripts is false.
    AddTree(root, 0, false);
  }
}

ScriptWatcher::~ScriptWatcher() {
  if (fd_ >= 0) close(fd_);
}

bool ScriptWatcher::AddFolder(const std::string& folder) {
  // IN_ONLYDIR makes the call fail when the path is not a folder.
  const int wd = inotify_add_watch(fd_, folder.c_str(), kWatchedEvents | IN_ONLYDIR);
  if (wd < 0) {
    const int error = errno;
    if (error == ENOSPC) {
      // Every further folder fails the same way: one line says it.
      if (!told_limit_)
        LOGF("watch: %s/ and folders after it are not watched: the limit of inotify watches "
             "(fs.inotify.max_user_watches) is reached\n",
             folder.c_str());
      told_limit_ = true;
    } else {
      LOGF("watch: %s/ is not watched: %s\n", folder.c_str(), strerror(error));
    }
    return false;
  }
  folders_.emplace(wd, folder);  // the same folder reached twice (a link) keeps its first name
  return true;
}

// With note_scripts set, as for a folder created or moved in after start, the scripts already in
// it are noted. No events came for files that existed before the folder's watch did.
void ScriptWatcher::AddTree(const std::string& folder, int64_t now_ms, bool note_scripts) {
  if (!AddFolder(folder)) return;
  // Folders are added before their contents are read: what is made in them meanwhile arrives as events.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    // Links are not followed, and linked files are not noted.
    if (entry.is_symlink(type_ec)) continue;
    if (entry.is_directory(type_ec)) {
      // A folder that cannot be watched is not descended into.
      if (!AddFolder(entry.path().string())) it.disable_recursion_pending();
    } else if (note_scripts && IsScript(entry.path().string()) &&
               !IsEditorScratchFile(entry.path().filename().string())) {
      Note(entry.path().string(), now_ms);
    }
  }
}

void ScriptWatcher::RemoveTree(const std::string& folder) {
  // The trailing "/" keeps "data/a" from also removing "data/ab".
  const std::string below = folder + "/";
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (it->second == folder || it->second.starts_with(below)) {
      // The kernel follows this with IN_IGNORED for the descriptor, which HandleEvent drops
      // because the entry is already gone.
      inotify_rm_watch(fd_, it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

void ScriptWatcher::Note(const std::string& path, int64_t now_ms) {
  // first_change_ms_ is set only when a batch starts, which bounds the longest wait.
  // last_change_ms_ moves with every change, which restarts the quiet time.
  if (!has_pending_) first_change_ms_ = now_ms;
  has_pending_ = true;
  last_change_ms_ = now_ms;
  AddOnce(IsScript(path) ? &pending_.scripts : &pending_.others, path);
}

void ScriptWatcher::HandleEvent(uint32_t mask, int wd, const std::string& name, int64_t now_ms) {
  // An overflow event names no folder, so it is handled before the descriptor lookup and makes the
  // batch reload.
  if (mask & IN_Q_OVERFLOW) {
    if (!has_pending_) first_change_ms_ = now_ms;
    has_pending_ = true;
    last_change_ms_ = now_ms;
    pending_.overflowed = true;
    return;
  }
  auto it = folders_.find(wd);
  if (it == folders_.end()) return;
  // IN_IGNORED follows a removed watch or a deleted folder. Erasing here keeps folders_ to live
  // descriptors.
  if (mask & IN_IGNORED) {
    folders_.erase(it);
    return;
  }
  const std::string folder = it->second;
  // A deleted folder keeps its entry until its IN_IGNORED arrives. Only a move removes its subtree
  // at once.
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    if (roots_.count(folder)) LOGF("watch: %s/ went away and is not watched any more\n", folder.c_str());
    // A moved folder would go on reporting its files under its old name.
    if (mask & IN_MOVE_SELF) RemoveTree(folder);
    return;
  }
  // Events about the folder itself carry no name and are not file changes.
  if (name.empty()) return;
  const std::string path = folder + "/" + name;
  // A deleted subfolder needs nothing here, because its own watch ends with IN_IGNORED.
  if (mask & IN_ISDIR) {
    if (mask & (IN_CREATE | IN_MOVED_TO)) AddTree(path, now_ms, true);
    if (mask & IN_MOVED_FROM) RemoveTree(path);
    return;
  }
  if (IsEditorScratchFile(name)) return;
  // Any event but IN_MODIFY, such as IN_CLOSE_WRITE or a delete, means the path is no longer being
  // written.
  if (mask & IN_MODIFY)
    writing_.insert(path);
  else
    writing_.erase(path);
  // A deleted or renamed-away script is noted too, so its loss also starts a reload.
  Note(path, now_ms);
}

bool ScriptWatcher::Poll(int64_t now_ms, WatchBatch* batch) {
  if (fd_ < 0) return false;
  // alignas lets the events be read in place as inotify_event.
  alignas(inotify_event) char buffer[16384];
  while (true) {
    const ssize_t length = read(fd_, buffer, sizeof buffer);
    // A read cut short by a signal is retried. Zero, or an error such as EAGAIN, ends the
    // draining.
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;  // EAGAIN: nothing more for now
    for (const char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      HandleEvent(event->mask, event->wd, event->len ? std::string(event->name) : std::string(), now_ms);
      // Each event is its header plus len bytes of padded name.
      at += sizeof(inotify_event) + event->len;
    }
  }
  if (!has_pending_) return false;
  // Example: with the last change at 1000 ms and now at 1150, 150 is under kWatchQuietMs, so the
  // batch waits. At 1200 it is due if no file is still being written. With a file left open, a
  // batch that began at 1000 is delivered anyway at 2500.
  const bool settled = now_ms - last_change_ms_ >= kWatchQuietMs && writing_.empty();
  if (!settled && now_ms - first_change_ms_ < kWatchMaxWaitMs) return false;
  *batch = std::move(pending_);
  pending_ = WatchBatch();
  // A file that came and went again (an editor's temporary file) changed nothing of the game's; a script that
  // went matters.
  std::erase_if(batch->others, [](const std::string& path) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present. An error gives a status that does not
    // exist, so that path is dropped.
    return !fs::exists(fs::symlink_status(path, ec));
  });
  has_pending_ = false;
  // Cleared so that a file still open at a forced delivery does not hold off the next batch.
  writing_.clear();
  return true;
}

// ---- The engine's watcher -------------------------------------------------------------------------------------

bool IsWatchRequested() { return gFlagWatch; }

void StartScriptWatch(bool replaying) {
  if (!gFlagWatch) return;
  // A replay reloads where the recording did, so no watcher is made.
  if (replaying) {
    LOGF("watch: replaying; the scripts reload where the recorded run reloaded them\n");
    return;
  }
  std::vector<std::string> roots(std::begin(kWatchedRoots), std::end(kWatchedRoots));
  gWatcher = std::make_unique<ScriptWatcher>(roots);
  // A watcher without a single folder is dropped, and the game goes on without it.
  if (!gWatcher->IsWatching()) {
    gWatcher.reset();
    LOGF("watch: nothing is watched; the game runs without reloading on a save (F12 still reloads)\n");
    return;
  }
  const int folders = gWatcher->GetNumFolders();
  LOGF("watch: watching data/ and zerbo/ (%d folder%s); saving a script reloads the scripts\n", folders,
       folders == 1 ? "" : "s");
}

bool PollScriptWatch(bool any_change) {
  WatchBatch batch;
  if (!gWatcher || !gWatcher->Poll(NowMs(), &batch)) return false;
  if (!batch.others.empty())
    LOGF("watch: %s changed (not a script: F12 loads pictures again, sounds load at the next start)\n",
         ListNames(batch.others).c_str());
  // Non-script changes are logged before any decision, so they show even when the batch reloads
  // for another reason. An overflow reloads regardless, since any script may have changed.
  if (batch.overflowed) {
    LOGF("watch: too many changes at once to tell them apart; reloading\n");
    return true;
  }
  if (!batch.scripts.empty()) {
    LOGF("watch: %s changed; reloading\n", ListNames(batch.scripts).c_str());
    return true;
  }
  // With the scripts halted on an error, a change to any other file that still exists is enough to
  // retry them.
  if (any_change && !batch.others.empty()) {
    LOGF("watch: retrying the scripts\n");
    return true;
  }
  return false;
}

// Destroying the watcher closes its inotify descriptor.
void StopScriptWatch() { gWatcher.reset(); }
