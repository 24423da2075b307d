// The README and the guides in docs/ against the repository: the README stays a front page, its links and the
// guides' links lead to files that exist, the scripts and flags they name exist, its picture is one the golden
// replay checks, its five-line game runs, and nothing stray sits at the root.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "Vell/Image.h"
#include "Vell/Stream.h"

namespace {

namespace fs = std::filesystem;
using engine_test::EngineRun;
using host_test::ReadFile;
using host_test::SplitLines;

const std::string kRoot = ZERBO_SOURCE_DIR;

// The pages: the README and every guide.
std::vector<std::string> Pages() {
  std::vector<std::string> pages{"README.md"};
  for (const auto& entry : fs::directory_iterator(kRoot + "/docs"))
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  std::sort(pages.begin(), pages.end());
  return pages;
}

// GitHub's heading anchors: lower case, spaces to dashes, punctuation other than dashes and underscores dropped.
std::set<std::string> Anchors(const std::string& page_text) {
  std::set<std::string> anchors;
  bool in_code = false;
  for (const std::string& line : SplitLines(page_text)) {
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code || line.empty() || line[0] != '#') continue;
    std::string title = line.substr(line.find_first_not_of('#'));
    std::string anchor;
    for (char c : title) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
        anchor += char(std::tolower(static_cast<unsigned char>(c)));
      else if (c == ' ')
        anchor += '-';
    }
    anchors.insert(anchor.substr(anchor.find_first_not_of('-')));
  }
  return anchors;
}

// The text of a page's code: fenced and indented blocks line by line, and inline spans.
std::vector<std::string> CodeLines(const std::string& page_text) {
  std::vector<std::string> code;
  bool in_fence = false;
  static const std::regex span("`([^`]+)`");
  for (const std::string& line : SplitLines(page_text)) {
    if (line.rfind("```", 0) == 0) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence || line.rfind("    ", 0) == 0) {
      code.push_back(line);
      continue;
    }
    for (std::sregex_iterator it(line.begin(), line.end(), span), end; it != end; ++it) code.push_back((*it)[1]);
  }
  return code;
}

std::string EngineHelp() {
  static const std::string help = [] {
    std::string out;
    EXPECT_EQ(engine_test::RunProgram({engine_test::kEngine, "--help"}, &out), 0);
    return out;
  }();
  return help;
}

bool IsExecutable(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode) && (s.st_mode & S_IXUSR);
}

}  // namespace

TEST(Docs, TheReadmeIsAFrontPage) {
  const std::string readme = ReadFile(kRoot + "/README.md");
  EXPECT_LT(SplitLines(readme).size(), 160u) << "the README is a front page; longer texts go into docs/";
  for (const char* part : {"scripts/run.sh", "scripts/test.sh", "docs/glowbreak.png", "```lua"})
    EXPECT_NE(readme.find(part), std::string::npos) << part;
}

// Every relative link of every page names a file of the repository, and an anchor a heading of that file.
TEST(Docs, EveryLinkResolves) {
  static const std::regex link(R"(\]\(([^)\s]+)\))");
  int links = 0;
  for (const std::string& page : Pages()) {
    const std::string text = ReadFile(kRoot + "/" + page);
    const fs::path folder = fs::path(kRoot + "/" + page).parent_path();
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) continue;
      ++links;
      const size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      const fs::path path = file.empty() ? fs::path(kRoot + "/" + page) : folder / file;
      ASSERT_TRUE(fs::exists(path)) << page << " links to " << target << ", which does not exist";
      if (hash != std::string::npos) {
        EXPECT_EQ(Anchors(ReadFile(path)).count(target.substr(hash + 1)), 1u)
            << page << " links to " << target << ", a heading that " << path.filename() << " does not have";
      }
    }
  }
  EXPECT_GT(links, 10);
}

// A script the pages name exists and can be run; a flag they show is one its program takes: the engine's are
// listed by --help, a script's appear in its text. Flags of programs that are not ours are not checked.
TEST(Docs, EveryScriptAndFlagNamedExists) {
  static const std::regex script_path(R"(((?:[\w.-]+/)*[\w.-]+\.(?:sh|py))\b)");
  static const std::regex flag(R"((?:^|[\s\[(])--(no)?([a-z][\w-]*))");
  static const std::set<std::string> foreign = {"cmake", "ctest", "ninja", "git",      "apt-get", "xvfb-run",
                                                "xdotool", "valgrind", "heaptrack", "dpkg-deb", "pkg-config",
                                                "ldd", "gnuplot", "perf", "hyperfine"};
  const std::string help = EngineHelp();
  int scripts = 0, flags = 0;
  for (const std::string& page : Pages()) {
    const std::string text = ReadFile(kRoot + "/" + page);
    // Scripts named anywhere on the page, for flags shown on their own.
    std::vector<std::string> page_scripts;
    for (std::sregex_iterator it(text.begin(), text.end(), script_path), end; it != end; ++it) {
      std::string path = (*it)[1];
      if (path.find('/') == std::string::npos || path.rfind("../", 0) == 0) continue;  // a file name, not a path
      const std::string full = kRoot + "/" + path;
      EXPECT_TRUE(IsExecutable(full)) << page << " names " << path << ", which is not an executable file";
      page_scripts.push_back(full);
      ++scripts;
    }
    for (const std::string& line : CodeLines(text)) {
      std::smatch command;
      std::string owner;  // the script whose flags these are; empty for the engine
      bool checked = true;
      if (std::regex_search(line, command, script_path) &&
          std::string(command[1]).find('/') != std::string::npos)
        owner = kRoot + "/" + std::string(command[1]);
      else {
        const std::string first = line.substr(line.find_first_not_of(' ') == std::string::npos
                                                  ? 0
                                                  : line.find_first_not_of(' '));
        const std::string word = first.substr(0, first.find(' '));
        const std::string program = word.substr(word.rfind('/') + 1);
        if (foreign.count(program) || program.find("_bench") != std::string::npos || program == "gallery")
          checked = false;
      }
      if (!checked) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), flag), end; it != end; ++it) {
        const bool negated = (*it)[1].matched;
        const std::string name = (*it)[2];
        if (name.rfind("benchmark_", 0) == 0 || name.rfind("gtest_", 0) == 0) continue;  // the test libraries'
        ++flags;
        if (!owner.empty()) {
          EXPECT_NE(ReadFile(owner).find("--" + name), std::string::npos)
              << page << ": " << owner << " takes no --" << name << " (in \"" << line << "\")";
          continue;
        }
        bool known = help.find("  --" + name + " ") != std::string::npos;  // --noNAME sets the bool NAME
        // A flag shown alone may belong to a script the page names.
        for (size_t i = 0; !known && i < page_scripts.size(); ++i)
          known = ReadFile(page_scripts[i]).find("--" + std::string(negated ? "no" : "") + name) !=
                  std::string::npos;
        EXPECT_TRUE(known) << page << " shows --" << (negated ? "no" : "") << name
                           << ", which neither ovrel --help nor a script the page names knows (in \"" << line
                           << "\")";
      }
    }
  }
  EXPECT_GT(scripts, 5);
  EXPECT_GT(flags, 10);
}

// The README's picture is one of the game's golden frames, which the golden replay checks: when the game's
// pictures change, the picture must follow (copy the new golden frame over docs/glowbreak.png).
TEST(Docs, TheReadmePictureIsAGoldenFrame) {
  const std::string picture = ReadFile(kRoot + "/docs/glowbreak.png");
  ASSERT_FALSE(picture.empty());
  bool found = false;
  for (const auto& entry : fs::directory_iterator(kRoot + "/tests/golden/glowbreak"))
    found = found || ReadFile(entry.path()) == picture;
  EXPECT_TRUE(found) << "docs/glowbreak.png is none of tests/golden/glowbreak/*.png";
}

// The five-line game runs on the engine's own script layer and draws its square in the middle.
TEST(Docs, TheReadmeGameRuns) {
  const std::string readme = ReadFile(kRoot + "/README.md");
  const size_t start = readme.find("```lua\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("```", start + 7);
  ASSERT_NE(end, std::string::npos);
  const std::string game = readme.substr(start + 7, end - start - 7);
  EXPECT_LE(SplitLines(game).size(), 6u);

  EngineRun run;
  run.SetEnv("DISPLAY", std::nullopt);
  run.SetEnv("WAYLAND_DISPLAY", std::nullopt);
  run.AddFont();
  run.Write("zerbo/wrap.lua", ReadFile(kRoot + "/game/zerbo/wrap.lua"));
  run.Write("data/stage.lua", game);
  run.Start({"--headless", "--frames=4", "--shots=" + run.dir() + "/shots", "--shot-frames=3"});
  ASSERT_EQ(run.Wait(), 0) << run.Log();
  std::unique_ptr<Image> shot(Image::Load(InputStream(run.dir() + "/shots/frame-000003.png")));
  ASSERT_TRUE(shot) << run.Log();
  const int bytes = shot->GetBpp() / 8;
  auto pixel = [&](int x, int y) {
    const uint8_t* p = shot->GetPixels() + (y * shot->GetInternalWidth() + x) * bytes;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(512, 384), (std::vector<int>{255, 153, 26}));
  EXPECT_NE(pixel(100, 100), (std::vector<int>{255, 153, 26}));
}

// Everything at the root is a known part of the project: a file made by a stray shell redirection shows here.
TEST(Docs, NothingStraySitsAtTheRoot) {
  static const std::set<std::string> known = {
      ".ci",  ".git",   ".gitignore", "CMakeLists.txt", "README.md", "Vell",    "bench", "docs",
      "examples", "fuzz", "game",   "reporter",       "runtime",   "scripts", "tests", "tools", "zerbo"};
  for (const auto& entry : fs::directory_iterator(kRoot)) {
    const std::string name = entry.path().filename().string();
    if (name == "build" || fnmatch("build-*", name.c_str(), 0) == 0 || fnmatch("*.swp", name.c_str(), 0) == 0)
      continue;  // ignored by .gitignore
    EXPECT_TRUE(known.count(name)) << "\"" << name
                                   << "\" at the root of the repository: remove it, or add it to this list "
                                      "if it belongs there";
  }
}
