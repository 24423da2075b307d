// A sound for the sound benchmarks to load: a mono 16-bit WAV of a 440 Hz sine tone, built in memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

inline std::string ToneWav(double seconds, int rate = 44100) {
  int frames = int(seconds * rate);
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  std::string wav = "RIFF" + u32(36 + frames * 2) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                    u32(rate * 2) + u16(2) + u16(16) + "data" + u32(frames * 2);
  for (int f = 0; f < frames; ++f)
    wav += u16(uint16_t(int16_t(8000 * std::sin(2 * std::numbers::pi * 440 * f / rate))));
  return wav;
}
