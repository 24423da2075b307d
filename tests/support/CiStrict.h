// CiStrict: what a test does when it cannot set up its environment. Under CI (CI set and not "false" or "0";
// scripts/test.sh sets CI=true) it fails with the reason, so that a run which tested nothing cannot pass; on a
// developer's machine (where, say, a desktop's window manager already runs) it is skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace test_support {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

}  // namespace test_support

#define ZERBO_CANNOT_SET_UP(reason)                                         \
  do {                                                                      \
    if (::test_support::UnderCi()) {                                        \
      FAIL() << (reason) << " (under CI a test that cannot set up fails)";  \
    } else {                                                                \
      GTEST_SKIP() << (reason);                                             \
    }                                                                       \
  } while (0)
