// script_error: splitting script errors into message and frames, and their "file:line:" lines on stderr.
#include "script_error.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr char kTracebackHeading[] = "stack traceback:";
constexpr char kStringChunk[] = "[string \"";
constexpr char kStageLoaderChunk[] = "[string \"file_temp, file_err = loadfile(";

bool IsFileChunk(const std::string& chunk) { return !chunk.empty() && chunk[0] != '[' && chunk[0] != '('; }

// "chunk:line: " at the start of text. Lua names string chunks [string "..."], whose text may hold colons and
// spaces; any other chunk is a file name, read up to the first colon and without white space, so that a message
// such as "at 10:30:00" is not taken for a location.
bool ParseLocation(const std::string& text, std::string* chunk, int* line, size_t* rest) {
  size_t colon;
  if (text.starts_with(kStringChunk)) {
    const size_t close = text.find("\"]:");
    if (close == std::string::npos) return false;
    colon = close + 2;
  } else {
    colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i)
      if (isspace(static_cast<unsigned char>(text[i]))) return false;
  }
  size_t end = colon + 1;
  while (end < text.size() && end - colon <= 9 && isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == colon + 1 || end >= text.size() || text[end] != ':') return false;
  *chunk = text.substr(0, colon);
  *line = atoi(text.c_str() + colon + 1);
  *rest = end + 1;
  if (*rest < text.size() && text[*rest] == ' ') ++*rest;
  return true;
}

// What a traceback line says about its function, shortened; false for a frame not worth a line (a C function
// known only by its address, a tail call).
bool DescribeFunction(const std::string& what, std::string* function) {
  if (what.starts_with("at 0x") || what == "?") return false;
  if (what.starts_with("in function '") && what.ends_with("'")) {
    *function = what.substr(13, what.size() - 14);
  } else if (what.starts_with("in ")) {
    *function = what.substr(3);
  } else {
    *function = what;
  }
  return true;
}

bool ParseFrame(const std::string& text, ScriptErrorFrame* frame) {
  size_t rest = 0;
  if (text == "...") {
    frame->function = "...";
    return true;
  }
  if (!ParseLocation(text, &frame->file, &frame->line, &rest)) {
    const size_t colon = text.find(": ");
    if (colon == std::string::npos || text.starts_with("(")) return false;  // "(tail call): ?"
    frame->file = text.substr(0, colon);
    frame->line = 0;
    rest = colon + 2;
  }
  return DescribeFunction(text.substr(rest), &frame->function);
}

}  // namespace

ScriptErrorText ParseScriptError(const std::string& error) {
  ScriptErrorText text;
  std::istringstream in(error);
  std::string line;
  bool in_traceback = false;
  while (std::getline(in, line)) {
    if (!in_traceback && line == kTracebackHeading) {
      in_traceback = true;
      continue;
    }
    if (!in_traceback) {
      text.message.push_back(line);
      continue;
    }
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    ScriptErrorFrame frame;
    if (ParseFrame(line.substr(start), &frame)) text.frames.push_back(frame);
  }

  if (!text.message.empty()) {
    // The engine's stage loader raises what loadfile said under its own chunk's name, which tells nothing:
    // [string "file_temp, file_err = loadfile(..."]:1: data/stage.lua:3: ...
    std::string& first = text.message.front();
    std::string chunk;
    int line_number = 0;
    size_t rest = 0;
    if (first.starts_with(kStageLoaderChunk) && ParseLocation(first, &chunk, &line_number, &rest))
      first = first.substr(rest);
    if (ParseLocation(first, &chunk, &line_number, &rest) && IsFileChunk(chunk)) {
      text.file = chunk;
      text.line = line_number;
    }
  }
  if (text.file.empty()) {
    for (const ScriptErrorFrame& frame : text.frames) {
      if (IsFileChunk(frame.file) && frame.line > 0) {
        text.file = frame.file;
        text.line = frame.line;
        break;
      }
    }
  }
  return text;
}

std::string DescribeFrame(const ScriptErrorFrame& frame) {
  if (frame.file.empty()) return frame.function;
  if (frame.line <= 0) return frame.file + ": " + frame.function;
  return frame.file + ":" + std::to_string(frame.line) + ": " + frame.function;
}

std::vector<std::string> ScriptErrorLocations(const ScriptErrorText& text) {
  std::vector<std::string> lines;
  if (text.file.empty()) return lines;
  const std::string first = text.message.empty() ? std::string() : text.message.front();
  std::string chunk;
  int line = 0;
  size_t rest = 0;
  if (ParseLocation(first, &chunk, &line, &rest) && chunk == text.file && line == text.line)
    lines.push_back(first);
  else
    lines.push_back(text.file + ":" + std::to_string(text.line) + ": " + first);
  for (const ScriptErrorFrame& frame : text.frames)
    if (IsFileChunk(frame.file) && frame.line > 0) lines.push_back(DescribeFrame(frame));
  return lines;
}

void PrintScriptErrorLocations(const std::string& error) {
  std::string out;
  for (const std::string& line : ScriptErrorLocations(ParseScriptError(error))) out += line + "\n";
  if (out.empty()) return;
  fwrite(out.data(), 1, out.size(), stderr);
  fflush(stderr);
}
