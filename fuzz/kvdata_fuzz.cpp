// Fuzz target for the key-value block reader: any text is read block by block or refused by a failed check,
// never read out of bounds. A block that can be written back reads again, and from then on reading and writing
// change nothing (the first write may tidy keys with white space at their edges).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "CheckThrows.h"
#include "parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  int line = 0, end = 0;
  for (;;) {
    kvData block;
    try {
      if (!ReadKvData(in, &block, &line, &end)) break;
      if (line > end) abort();
    } catch (const CheckFailure&) {
      break;
    }
    std::string text;
    try {
      text = WriteKvData(block);  // refuses values it cannot write
    } catch (const CheckFailure&) {
      continue;
    }
    try {
      for (int round = 0; round < 2; ++round) {
        std::istringstream again(text);
        kvData reread;
        if (!ReadKvData(again, &reread)) abort();
        const std::string written = WriteKvData(reread);
        if (round == 1 && written != text) abort();
        text = written;
      }
    } catch (const CheckFailure&) {
      abort();
    }
  }
  return 0;
}
