// Random marked-up texts for the text-frame tests: strings built from markup pieces, well-formed tags, words
// and arbitrary bytes, and an independent reading of which of them hold a markup error.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace markup_fuzz {

inline std::string Tag(const std::string& commands) { return "\x01" + commands + "\x01"; }

// A random text of up to max_pieces pieces. With nul false no byte is zero.
inline std::string RandomText(std::mt19937& rng, int max_pieces, const std::string& font_handle, bool nul) {
  static const char* const kPieces[] = {"\x01", "B", "I", "U", "/", "C", "F", "J", "S", ".", " ", "\n", "-",
                                        "hello", "x", "W"};
  const std::vector<std::string> tags = {Tag("Cff0000"), Tag("C00ff0080"), Tag("S2"), Tag("S0.5"), Tag("J1"),
                                         Tag("J0.5"),    Tag("BIU"),       Tag("/B/I/U"), Tag("F" + font_handle)};
  std::string text;
  int pieces = std::uniform_int_distribution<int>(0, max_pieces)(rng);
  for (int i = 0; i < pieces; i++) {
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0:
        text += kPieces[std::uniform_int_distribution<int>(0, std::size(kPieces) - 1)(rng)];
        break;
      case 1:
        text += tags[std::uniform_int_distribution<size_t>(0, tags.size() - 1)(rng)];
        break;
      case 2:
        text += "0123456789abcdef"[std::uniform_int_distribution<int>(0, 15)(rng)];
        break;
      default:
        text += char(std::uniform_int_distribution<int>(nul ? 0 : 1, 255)(rng));
        break;
    }
  }
  return text;
}

// Whether the text (without zero bytes) holds a markup error, read without the frame's parser. is_font tells
// whether a handle value names a live font.
template <typename IsFont>
bool HasMarkupError(const std::string& text, IsFont is_font) {
  auto run = [&](size_t* i, auto test) {
    size_t start = *i;
    while (*i < text.size() && test(text[*i])) ++*i;
    return text.substr(start, *i - start);
  };
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  auto number_char = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  auto valid_number = [](const std::string& s) {
    size_t dot = s.find('.');
    if (s.empty() || s == "." || (dot != std::string::npos && s.find('.', dot + 1) != std::string::npos))
      return false;
    return !(s[0] == '0' && s.size() > 1 && s[1] != '.');
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i++] != '\x01') continue;
    for (;;) {
      if (i >= text.size()) return true;
      char command = text[i++];
      if (command == '\x01') break;
      if (command == 'B' || command == 'I' || command == 'U') continue;
      if (command == '/') {
        if (i >= text.size() || (text[i] != 'B' && text[i] != 'I' && text[i] != 'U')) return true;
        i++;
      } else if (command == 'C') {
        size_t n = run(&i, hex).size();
        if (n != 6 && n != 8) return true;
      } else if (command == 'F') {
        std::string digits = run(&i, hex);
        if (digits.empty() || digits.size() > 8 || !is_font(uint32_t(std::stoul(digits, nullptr, 16)))) return true;
      } else if (command == 'J' || command == 'S') {
        if (!valid_number(run(&i, number_char))) return true;
      } else {
        return true;
      }
    }
  }
  return false;
}

}  // namespace markup_fuzz
