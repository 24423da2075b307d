// Shared by the engine host's tests: engine logging for in-process crashes, temporary directories, files,
// and death-test patterns for CHECK failures.
#pragma once

#include <gtest/gtest.h>
#include <regex.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "debug.h"

namespace host_test {

// Installs the engine's log sink and fatal handler as the engine does, and turns reporting off so that
// in-process crashes (death tests) write no dump and start nothing.
class EngineLoggingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InstallEngineLogging();
    const char* args[] = {"host_test", "--noreport", nullptr};
    int argc = 2;
    char** argv = const_cast<char**>(args);
    ParseFlags(&argc, &argv);
  }
};

inline std::string MakeTempDir() {
  std::string pattern = ::testing::TempDir() + "host_test_XXXXXX";
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  return pattern;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A literal for the (POSIX extended) regular expressions of death tests.
inline std::string EscapeRegex(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// What a failed CHECK logs: "Error at <path>/<file>:<line> - <condition text>".
inline std::string CheckFailure(const std::string& file, const std::string& condition) {
  return "Error at .*" + EscapeRegex(file) + ":[0-9]+ - " + EscapeRegex(condition) + "\n";
}

// Searches text with a POSIX extended regular expression in which "." and "[^...]" stop at line ends. On a
// match, groups (when given) receives the whole match and each parenthesised group.
inline bool RegexSearch(const std::string& text, const std::string& pattern,
                        std::vector<std::string>* groups = nullptr, size_t* match_start = nullptr) {
  regex_t compiled;
  if (regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NEWLINE) != 0) {
    ADD_FAILURE() << "bad pattern " << pattern;
    return false;
  }
  std::vector<regmatch_t> matches(compiled.re_nsub + 1);
  const bool found = regexec(&compiled, text.c_str(), matches.size(), matches.data(), 0) == 0;
  if (found && groups) {
    groups->clear();
    for (const regmatch_t& m : matches)
      groups->push_back(m.rm_so < 0 ? std::string() : text.substr(m.rm_so, m.rm_eo - m.rm_so));
  }
  if (found && match_start) *match_start = matches[0].rm_so;
  regfree(&compiled);
  return found;
}

// Arguments as main receives them: a writable, null-terminated array.
class ArgList {
 public:
  ArgList(std::vector<std::string> args) : storage_(std::move(args)) {
    for (std::string& arg : storage_) pointers_.push_back(arg.data());
    pointers_.push_back(nullptr);
    argc = (int)storage_.size();
    argv = pointers_.data();
  }
  std::vector<std::string> Remaining() const {
    std::vector<std::string> out;
    for (int i = 0; i < argc; i++) out.push_back(argv[i]);
    return out;
  }

  int argc;
  char** argv;

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

}  // namespace host_test
