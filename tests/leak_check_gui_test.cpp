// The sanitizer build's exit leak check sees the GL objects and contexts our code leaves undeleted: a program
// that leaves a texture, a display list, a shader or a context fails it, the report naming the function that
// made the object; the same program freeing everything passes. (Built only with -DZERBO_SANITIZE=ON.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/ChildProgram.h"

namespace {

const std::string kProgram = ZERBO_TEST_HELPERS "/gl_leak";

// The program's run with the leak check on and the GL objects' witnesses as asked ("1", the default, or "0"),
// whatever the environment says.
int RunLeaking(const std::string& leak, std::string* output, const char* witnesses = "1") {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string asan = (options ? std::string(options) + ":" : "") + "detect_leaks=1";
  return test_support::RunProgram({kProgram, leak}, output,
                                  {{"ASAN_OPTIONS", asan}, {"ZERBO_GL_WITNESSES", witnesses}},
                                  test_support::kDeadline, true);
}

TEST(LeakCheck, EachKindOfGlObjectLeftUndeletedFailsTheCheck) {
  const struct {
    const char* leak;
    const char* made_by;  // a frame of the reported stack: the helper's function that made the object
  } cases[] = {
      {"texture", "MakeTexture"},
      {"list", "MakeList"},
      {"shader", "MakeShader"},
      {"context", "MakeContext"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leak);
    std::string output;
    EXPECT_NE(RunLeaking(c.leak, &output), 0) << output;
    EXPECT_NE(output.find(std::string("gl_leak: left ") + c.leak + " undeleted"), std::string::npos) << output;
    EXPECT_NE(output.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << output;
    EXPECT_NE(output.find(c.made_by), std::string::npos) << output;
  }
}

TEST(LeakCheck, TheSameProgramFreeingEverythingPasses) {
  std::string output;
  EXPECT_EQ(RunLeaking("none", &output), 0) << output;
  EXPECT_NE(output.find("gl_leak: left nothing undeleted"), std::string::npos) << output;
  EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
}

TEST(LeakCheck, WitnessesTurnedOffSeeNoGlObject) {
  for (const char* leak : {"texture", "context"}) {
    SCOPED_TRACE(leak);
    std::string output;
    EXPECT_EQ(RunLeaking(leak, &output, "0"), 0) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
  }
}

}  // namespace
