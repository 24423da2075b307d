// script_error: script errors as text for people and editors. Splits an error as the scripts raised it (the
// shipped generic_wrap appends a Lua traceback) into its message and its stack frames, and prints the
// "file:line: what" lines that terminals and editors jump to.
#pragma once

#include <string>
#include <vector>

struct ScriptErrorFrame {
  std::string file;      // as Lua names the chunk ("data/stage.lua", "[C]", "[string \"...\"]")
  int line = 0;          // 0: none known (a C function)
  std::string function;  // "UI_Loop", "function <data/stage.lua:10>", "main chunk", "?"
};

struct ScriptErrorText {
  std::vector<std::string> message;        // the lines before the traceback
  std::vector<ScriptErrorFrame> frames;    // innermost first
  // Where the error was raised: the message's own location, else the first frame in a file; empty when unknown.
  std::string file;
  int line = 0;
};

ScriptErrorText ParseScriptError(const std::string& error);

// One frame as "file:line: function" ("[C]: function" for a frame without a line).
std::string DescribeFrame(const ScriptErrorFrame& frame);

// The lines an editor can jump to: "file:line: message" for the error, then "file:line: function" for each
// frame in a file. Nothing when no location is known.
std::vector<std::string> ScriptErrorLocations(const ScriptErrorText& text);

// Writes those lines to stderr, without the log's prefix, so that they start the line.
void PrintScriptErrorLocations(const std::string& error);
