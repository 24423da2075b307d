// parse: the line reader, the token splitter and kvData blocks.
#include "parse.h"

#include <cstdlib>

#include "debug.h"

namespace {

// White space trimmed from both ends of each line: space, tab, newline, vertical tab, form feed
// and carriage return. A trailing "\r" from a CRLF line is therefore removed as well.
const char kWhiteSpace[] = " \t\n\v\f\r";

}  // namespace

// Skips lines that end up blank. counter still counts them, so it follows physical line numbers.
// Example: "  a=1  # note" comes back as "a=1".
std::istream& GetCleanLine(std::istream& in, std::string* line, int* counter) {
  for (;;) {
    if (!std::getline(in, *line)) return in;
    if (counter) ++*counter;
    // The comment is cut before trimming, so white space in front of the "#" is trimmed too. As a
    // result a "#" can never reach a value.
    const size_t comment = line->find('#');
    if (comment != std::string::npos) line->erase(comment);
    line->erase(0, line->find_first_not_of(kWhiteSpace));  // npos clears an all-blank line
    const size_t last = line->find_last_not_of(kWhiteSpace);
    // On an all-blank line, the line is already empty here, so last is npos and erase(0) leaves it
    // empty.
    line->erase(last == std::string::npos ? 0 : last + 1);
    if (!line->empty()) return in;
  }
}

// Runs of delimiters act as one, and leading or trailing delimiters give no empty token. Example:
// Tokenize("a==b=", "=") gives {"a", "b"}.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
  }
  return tokens;
}

// Logs the whole block before the check fails, so the message shows which keys do exist.
const std::string& kvData::Read(const std::string& key) const {
  if (!kv.count(key)) {
    LOGF("Couldn't find key %s in kvdata %s\n", key.c_str(), WriteKvData(*this).c_str());
    CHECK(kv.count(key));
  }
  return kv.find(key)->second;
}

// kv is a std::map, so count is 0 or 1 and this check fails only on a missing key.
std::string kvData::Consume(const std::string& key) {
  if (kv.count(key) != 1) {
    LOGF("Failed to read key \"%s\" in object \"%s\"\n", key.c_str(), name.c_str());
    CHECK(kv.count(key) == 1);
  }
  auto it = kv.find(key);
  std::string value = it->second;
  kv.erase(it);
  return value;
}

void kvData::CheckDone() const { CHECK(isDone()); }

std::istream& ReadKvData(std::istream& in, kvData* block, int* linenum, int* endline) {
  CHECK(!linenum == !endline);
  if (linenum) *linenum = *endline;
  block->kv.clear();
  block->name.clear();

  std::string line;
  GetCleanLine(in, &line, linenum);
  if (endline) *endline = *linenum;
  // With no header line left, the block stays cleared and the failed stream returns.
  if (!in) return in;

  {
    // The header must be exactly a name, a space and "{". "name{" is one token and fails the
    // check.
    const std::vector<std::string> tok = Tokenize(line, " ");
    CHECK(tok.size() == 2);
    CHECK(tok[1] == "{");
    block->name = tok[0];
  }

  for (;;) {
    if (!GetCleanLine(in, &line, endline)) CHECK(0);
    if (line == "}") return in;
    // Spaces around "=" are kept. "a = 1" gives key "a " and value " 1", and "key=" gives an empty
    // value. Lines with two "=" runs fail the check.
    const std::vector<std::string> tok = Tokenize(line, "=");
    CHECK(tok.size() == 1 || tok.size() == 2);
    const std::string value = tok.size() == 2 ? tok[1] : std::string();
    auto [it, inserted] = block->kv.emplace(tok[0], value);
    // A repeated key appends with "\n". WriteKvData splits on "\n" to write one line per part.
    if (!inserted) it->second += "\n" + value;
  }
}

namespace {
// A name or key the reader would give back: printable, no "=" or "#", not empty; a name also without spaces.
void CheckWritable(const std::string& text, bool is_name) {
  // Rejects control bytes and bytes above 126, so a written name or key reads back unchanged.
  CHECK(!text.empty());
  for (const unsigned char c : text) {
    CHECK(c >= 32 && c <= 126);
    CHECK(c != '=' && c != '#');
    CHECK(!is_name || c != ' ');
  }
}
}  // namespace

// Keys come out in map order, not in the order they were read.
std::string WriteKvData(const kvData& block) {
  CheckWritable(block.name, true);
  std::string out = Format("%s {\n", block.name.c_str());
  for (const auto& [key, value] : block.kv) {
    CheckWritable(key, false);
    // Each "\n"-separated part becomes its own key=value line. Empty parts produce no line.
    const std::vector<std::string> remu = Tokenize(value, "\n");
    for (size_t i = 0; i < remu.size(); i++) {
      for (size_t j = 0; j < remu[i].size(); j++) {
        // An "=" would read back as a second separator, and a "#" as the start of a comment.
        CHECK(remu[i][j] != '=');
        CHECK(remu[i][j] != '#');
        const unsigned char c = remu[i][j];
        if (!(c >= 32 && c <= 126)) CHECK(0);  // letters and digits lie inside this range
      }
      out += Format("  %s=%s\n", key.c_str(), remu[i].c_str());
    }
  }
  out += "}\n";
  return out;
}

// Nothing is escaped, so quotes and newlines in values appear as they are.
std::string KvDebugText(const kvData& block) {
  std::string text = "\"" + block.name + "\" : ";
  for (const auto& [key, value] : block.kv) text += "{ \"" + key + "\" -> \"" + value + "\" }, ";
  return text;
}

std::string GetOrMissing(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() ? Format("(missing key %s)", key.c_str()) : it->second;
}

std::vector<int> ToInts(const std::vector<std::string>& texts) {
  std::vector<int> out;
  // atoi gives 0 for text with no leading number, e.g. "x".
  for (const std::string& text : texts) out.push_back(atoi(text.c_str()));
  return out;
}

std::vector<float> ToFloats(const std::vector<std::string>& texts) {
  std::vector<float> out;
  for (const std::string& text : texts) out.push_back((float)atof(text.c_str()));
  return out;
}

// Example: 'b' gives 11 and 'F' gives 15. Any other character fails the check.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  CHECK(0);
}
