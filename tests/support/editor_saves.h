// How editors save a file, for tests of the script watcher: each way leaves the new text at the path, through
// the file-system events that editor causes.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace editor_saves {

enum class Save {
  kInPlace,          // truncate and write the same file (nano, VS Code)
  kRenameOver,       // write a temporary file beside it, rename it over the old one (gedit, Kate, most IDEs)
  kDeleteAndCreate,  // delete the file, make it again
  kBackupDance,      // vim: try a scratch file "4913", move the old file to "name~", write anew, drop the backup
};

struct SaveCase {
  Save how;
  const char* name;
};
inline constexpr SaveCase kSaveCases[] = {{Save::kInPlace, "in place"},
                                          {Save::kRenameOver, "temporary file renamed over"},
                                          {Save::kDeleteAndCreate, "deleted and made again"},
                                          {Save::kBackupDance, "vim's backup and scratch files"}};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline void SaveFile(const std::string& path, const std::string& text, Save how) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  switch (how) {
    case Save::kInPlace:
      WriteText(path, text);
      break;
    case Save::kRenameOver: {
      const std::string temporary = path + ".new";
      WriteText(temporary, text);
      std::rename(temporary.c_str(), path.c_str());
      break;
    }
    case Save::kDeleteAndCreate:
      unlink(path.c_str());
      WriteText(path, text);
      break;
    case Save::kBackupDance: {
      const std::string scratch = folder + "/4913";
      WriteText(scratch, "");
      unlink(scratch.c_str());
      const std::string backup = path + "~";
      std::rename(path.c_str(), backup.c_str());
      WriteText(path, text);
      unlink(backup.c_str());
      break;
    }
  }
}

}  // namespace editor_saves
