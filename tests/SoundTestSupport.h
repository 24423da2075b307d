// Shared by the sound tests: tones written with libsndfile, OpenAL Soft's "wave" backend (which writes the
// device's real-time mix to a WAV file) and the analysis of that mix.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Vell/Os.h"
#include "Vell/Sound.h"

namespace sound_test {

// A sine tone in any format libsndfile writes.
inline void WriteTone(const std::string& path, int format, double frequency, double seconds,
                      double amplitude = 0.4, int channels = 1, int rate = 44100) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  int frames = int(seconds * rate);
  std::vector<float> samples(size_t(frames) * size_t(channels));
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      samples[size_t(f * channels + c)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * f / rate));
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  sf_close(file);
}

// A sine whose frequency rises linearly from `from` to `to` Hz over its length, as 16-bit mono WAV: where a
// stretch of it was heard tells which part of the sound played.
inline void WriteSweep(const std::string& path, double from, double to, double seconds, double amplitude = 0.4,
                       int rate = 44100) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  const int frames = int(seconds * rate);
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const double t = double(f) / rate;
    // The phase is the integral of the frequency.
    const double cycles = from * t + (to - from) * t * t / (2 * seconds);
    samples[size_t(f)] = float(amplitude * std::sin(2 * std::numbers::pi * cycles));
  }
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  sf_close(file);
}

// OpenAL Soft reads its configuration once per process, at the first device call.
inline void UseConfig(const std::string& config_path, const std::string& text) {
  std::ofstream(config_path, std::ios::binary) << text;
  setenv("ALSOFT_CONF", config_path.c_str(), 1);
  unsetenv("ALSOFT_DRIVERS");
}

// A device that writes its mix to mix_path, in real time, until it is closed.
inline void UseWaveDevice(const std::string& config_path, const std::string& mix_path) {
  UseConfig(config_path, "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\noutput-limiter=false\n"
                         "[wave]\nfile=" + mix_path + "\n");
}

// Lets the device play for a while by the wall clock, updating the manager every 10 ms as a frame loop would.
// The intervals the tests check are wall-clock intervals that the device's real-time mix then shows, with the
// jitter of a loaded machine's scheduler; tolerances allow for it.
inline void PlayFor(SoundManager& manager, int milliseconds) {
  int64_t end = OsGetTime() + milliseconds;
  while (OsGetTime() < end) {
    manager.Update();
    OsSleep(int(std::min<int64_t>(10, std::max<int64_t>(1, end - OsGetTime()))));
  }
}

constexpr int kBlockMs = 10;
constexpr double kSilence = 0.01;

// The left channel of a written mix; every test sound sits at the centre or is in both channels.
struct Mix {
  int rate = 0;
  std::vector<double> left;

  int Block() const { return rate * kBlockMs / 1000; }
  int Blocks() const { return int(left.size()) / Block(); }

  double BlockRms(int block) const {
    double sum = 0;
    for (int i = block * Block(); i < (block + 1) * Block(); ++i) sum += left[size_t(i)] * left[size_t(i)];
    return std::sqrt(sum / Block());
  }

  // Amplitude of one frequency over [begin_ms, end_ms), or over the whole mix.
  double Tone(double frequency, int begin_ms, int end_ms) const {
    return ToneOver(frequency, std::max(0, rate * begin_ms / 1000), std::min(int(left.size()), rate * end_ms / 1000));
  }
  double Tone(double frequency) const { return ToneOver(frequency, 0, int(left.size())); }

  // The frequency of a single tone over [begin_ms, end_ms), from the rising zero crossings; 0 when it has none.
  double Frequency(int begin_ms, int end_ms) const {
    const int begin = std::max(0, rate * begin_ms / 1000), end = std::min(int(left.size()), rate * end_ms / 1000);
    int first = -1, last = -1, crossings = 0;
    for (int i = begin + 1; i < end; ++i)
      if (left[size_t(i - 1)] < 0 && left[size_t(i)] >= 0) {
        if (first < 0) first = i;
        last = i;
        ++crossings;
      }
    return crossings < 2 ? 0 : double(crossings - 1) * rate / double(last - first);
  }

  // The ratio of two tones' amplitudes where both sound: the plays of one chunk may reach the device a mix
  // period or more apart, so the median is taken over Hann-windowed 40 ms blocks that hold both at level.
  double ToneRatio(double numerator, double denominator) const {
    const size_t block = size_t(rate) * 40 / 1000;
    std::vector<double> hann(block);
    for (size_t i = 0; i < block; ++i) hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(block));
    auto amplitude = [&](double frequency, size_t begin) {
      double re = 0, im = 0;
      for (size_t i = 0; i < block; ++i) {
        double phase = 2 * std::numbers::pi * frequency * double(begin + i) / rate;
        re += hann[i] * left[begin + i] * std::cos(phase);
        im += hann[i] * left[begin + i] * std::sin(phase);
      }
      return std::hypot(re, im);
    };
    std::vector<std::pair<double, double>> blocks;
    double top_n = 0, top_d = 0;
    for (size_t begin = 0; begin + block <= left.size(); begin += block / 2) {
      blocks.emplace_back(amplitude(numerator, begin), amplitude(denominator, begin));
      top_n = std::max(top_n, blocks.back().first);
      top_d = std::max(top_d, blocks.back().second);
    }
    std::vector<double> ratios;
    for (auto [n, d] : blocks)
      if (n > 0.9 * top_n && d > 0.9 * top_d) ratios.push_back(n / d);
    if (ratios.empty()) return 0;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
  }

  // Stretches of sound in milliseconds, [begin, end).
  struct Run {
    int begin, end;
    int Length() const { return end - begin; }
  };
  std::vector<Run> Runs() const {
    std::vector<Run> runs;
    for (int b = 0; b < Blocks(); ++b) {
      if (BlockRms(b) < kSilence) continue;
      if (!runs.empty() && runs.back().end == b * kBlockMs)
        runs.back().end += kBlockMs;
      else
        runs.push_back({b * kBlockMs, (b + 1) * kBlockMs});
    }
    return runs;
  }

 private:
  double ToneOver(double frequency, int begin, int end) const {
    if (end <= begin) return 0;
    double re = 0, im = 0;
    for (int i = begin; i < end; ++i) {
      double phase = 2 * std::numbers::pi * frequency * i / rate;
      re += left[size_t(i)] * std::cos(phase);
      im += left[size_t(i)] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / (end - begin);
  }
};

inline Mix ReadMix(const std::string& path) {
  Mix mix;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << "no mix written: " << sf_strerror(nullptr);
  if (!file) return mix;
  mix.rate = info.samplerate;
  std::vector<double> frames(size_t(info.frames) * size_t(info.channels));
  sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
  sf_close(file);
  for (sf_count_t f = 0; f < got; ++f) mix.left.push_back(frames[size_t(f * info.channels)]);
  return mix;
}

}  // namespace sound_test
