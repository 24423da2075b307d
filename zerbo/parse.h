// parse: the line reader every engine text file goes through, the token splitter, and kvData, named blocks
// of key=value lines:
//
//   name {        # a comment
//     key=value
//     key=second value of the same key
//   }
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

// Reads the next line that is not empty once its "#" comment and edge white space are gone. counter, when
// given, counts every physical line read. Test the returned stream to know whether a line was delivered.
std::istream& GetCleanLine(std::istream& in, std::string* line, int* counter = nullptr);

// The maximal non-empty runs of characters not in delimiters, in order.
std::vector<std::string> Tokenize(const std::string& text, const std::string& delimiters);

struct kvData {
  std::string name;
  // A key given on several lines holds its values joined by "\n", in file order.
  std::map<std::string, std::string> kv;

  // The key must exist.
  const std::string& Read(const std::string& key) const;
  // Returns the value and removes the key; the key must exist.
  std::string Consume(const std::string& key);
  // True when every key has been consumed.
  bool isDone() const { return kv.empty(); }
  // The asserting form of isDone.
  void CheckDone() const;
};

// Reads one block; a stream without any further block comes back failed with the block left empty.
// linenum and endline are both given or both null; with them, linenum receives the line of the header and
// endline the line of the "}", counting on from the previous endline.
std::istream& ReadKvData(std::istream& in, kvData* block, int* linenum = nullptr, int* endline = nullptr);
// The block as text; empty values are not written.
std::string WriteKvData(const kvData& block);
// One line for logs: "name" : { "key" -> "value" }, ...
std::string KvDebugText(const kvData& block);

// The value, or "(missing key KEY)".
std::string GetOrMissing(const std::map<std::string, std::string>& values, const std::string& key);
std::vector<int> ToInts(const std::vector<std::string>& texts);
std::vector<float> ToFloats(const std::vector<std::string>& texts);
// 0 to 15 for a hex digit of either case.
int HexDigitValue(char c);
