// Fuzz target for the settings file: any file content with flags of every type registered is applied or refused
// by a failed check (an unknown or malformed setting stops the start), never read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CheckThrows.h"
#include "args.h"

namespace {

bool gBool = false;
int gInt = 0;
float gFloat = 0;
std::string gString;
int gSetBy[4] = {};

const std::string& SettingsPath() {
  static const std::string path = [] {
    char name[] = "/tmp/dndsettings_fuzzXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) abort();
    close(fd);
    AddBoolFlag("fullscreen", &gBool, &gSetBy[0], false, "a switch");
    AddIntFlag("width", &gInt, &gSetBy[1], 640, "a number");
    AddFloatFlag("volume", &gFloat, &gSetBy[2], 0.5f, "a fraction");
    AddStringFlag("name", &gString, &gSetBy[3], "x", "a text");
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = SettingsPath();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) abort();
  if (size && fwrite(data, 1, size, file) != size) abort();
  fclose(file);
  SetFlagSettingsFile(path);
  char program[] = "ovrel";
  char* arguments[] = {program, nullptr};
  int count = 1;
  char** argv = arguments;
  try {
    PreviewFlags(count, argv);
    ParseFlags(&count, &argv);
  } catch (const CheckFailure&) {
  }
  if (count != 1 || argv[0] != program) abort();
  return 0;
}
