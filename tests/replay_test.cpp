// The crash path's recording beside the debug dump. The dump's folder is one that others can write to (the
// temporary folder), so the recording goes only into a new file of its own, readable by this user alone.
#include "replay.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_test_support.h"
#include "recording.h"
#include "version.h"

namespace {

void StartSession() {
  const char* args[] = {"ovrel", "level1", nullptr};
  int argc = 2;
  char** argv = const_cast<char**>(args);
  StartReplaySession(&argc, &argv, 1024, 768);
}

TEST(CrashRecording, IsANewFileOnlyItsUserCanReadThatReplaysAsACrash) {
  StartSession();
  const std::string path = host_test::MakeTempDir() + "/dndAbC123.rec";
  ASSERT_TRUE(WriteCrashRecording(path));
  struct stat info;
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  Recording recording;
  std::string error;
  ASSERT_TRUE(DecodeRecording(host_test::ReadFile(path), kEngineVersion, &recording, &error)) << error;
  EXPECT_EQ(recording.end, RecordingEnd::kCrashed);
  EXPECT_EQ(recording.header.script_args, (std::vector<std::string>{"ovrel", "level1"}));
}

// What someone could put where the recording is about to go: a file, a link to one of the player's files, a
// link to where one could be made. None is written to, and no file appears behind a link.
TEST(CrashRecording, NeverWritesIntoWhatIsAlreadyThere) {
  StartSession();
  const std::string dir = host_test::MakeTempDir();
  const std::string precious = dir + "/precious";
  host_test::WriteFile(precious, "keep me");
  const std::string planted_file = dir + "/dnd000001.rec";
  host_test::WriteFile(planted_file, "planted");
  const std::string link_to_file = dir + "/dnd000002.rec";
  ASSERT_EQ(symlink(precious.c_str(), link_to_file.c_str()), 0);
  const std::string link_to_nothing = dir + "/dnd000003.rec";
  ASSERT_EQ(symlink((dir + "/made").c_str(), link_to_nothing.c_str()), 0);

  EXPECT_FALSE(WriteCrashRecording(planted_file));
  EXPECT_EQ(host_test::ReadFile(planted_file), "planted");
  EXPECT_FALSE(WriteCrashRecording(link_to_file));
  EXPECT_EQ(host_test::ReadFile(precious), "keep me");
  EXPECT_FALSE(WriteCrashRecording(link_to_nothing));
  EXPECT_NE(access((dir + "/made").c_str(), F_OK), 0);
}

}  // namespace
