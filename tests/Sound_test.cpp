// Sound: real playback through OpenAL Soft's "wave" backend, which writes the device's mix to a WAV file
// in real time; the tests close the device to flush it and analyse what was heard.
#include "Vell/Sound.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "SoundTestSupport.h"
#include "Vell/Os.h"
#include "Vell/Stream.h"

// libsndfile leaks libvorbis's header state when an Ogg stream breaks off inside its headers; the leak is
// theirs and bounded, so the sanitizer build is told to expect it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {

using sound_test::kBlockMs;
using sound_test::Mix;
using sound_test::PlayFor;
using sound_test::WriteTone;

// --- Fixture helpers ---

// One scratch directory per process: gtest runs each case in its own process, in parallel.
const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = ::testing::TempDir() + "sound_XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    static std::string removed = pattern;
    atexit([] { std::filesystem::remove_all(removed); });
    return pattern + "/";
  }();
  return dir;
}

std::string MixPath() { return ScratchDir() + "mix.wav"; }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void UseConfig(const std::string& text) { sound_test::UseConfig(ScratchDir() + "alsoft.conf", text); }

void UseWaveDevice() { sound_test::UseWaveDevice(ScratchDir() + "alsoft.conf", MixPath()); }

std::string WavTone(const std::string& name, double frequency, double seconds, double amplitude = 0.4) {
  std::string path = ScratchDir() + name + ".wav";
  WriteTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frequency, seconds, amplitude);
  return path;
}

std::unique_ptr<SoundSample> Load(SoundManager& manager, const std::string& path, float volume = 1.0f) {
  return std::unique_ptr<SoundSample>(manager.LoadSound(InputStream(path), false, volume));
}

bool RunUntilStopped(SoundManager& manager, const SoundSource& source, int timeout_ms = 3000) {
  int64_t end = OsGetTime() + timeout_ms;
  while (OsGetTime() < end && !source.IsStopped()) PlayFor(manager, 10);
  return source.IsStopped();
}

Mix ReadMix() { return sound_test::ReadMix(MixPath()); }

std::string Describe(const std::vector<Mix::Run>& runs) {
  std::string text;
  for (const Mix::Run& run : runs) text += "[" + std::to_string(run.begin) + "," + std::to_string(run.end) + ") ";
  return text;
}

// --- Playback heard in the mix ---

class SoundPlayback : public ::testing::Test {
 protected:
  void SetUp() override { UseWaveDevice(); }
};

TEST_F(SoundPlayback, LoopingSampleSoundsUntilStopped) {
  {
    SoundManager manager;
    ASSERT_TRUE(manager.IsEnabled());
    auto sample = Load(manager, WavTone("beep", 440, 0.1));
    ASSERT_TRUE(sample);
    SoundSource source = sample->Play(true, false);
    PlayFor(manager, 500);
    EXPECT_FALSE(source.IsStopped());
    EXPECT_FALSE(source.IsPaused());
    source.Stop();
    EXPECT_TRUE(source.IsStopped());
    PlayFor(manager, 200);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  // Five times the sample's length, without a gap, and silence once stopped.
  EXPECT_GE(runs[0].Length(), 350) << Describe(runs);
  EXPECT_LE(runs[0].Length(), 1000) << Describe(runs);
  EXPECT_GE(mix.Blocks() * kBlockMs - runs[0].end, 100);
  EXPECT_GT(mix.Tone(440, runs[0].begin, runs[0].end), 0.1);
}

TEST_F(SoundPlayback, OneShotEndsReportsStoppedAndCannotBeRestarted) {
  {
    SoundManager manager;
    auto sample = Load(manager, WavTone("shot", 440, 0.15));
    ASSERT_TRUE(sample);
    EXPECT_NEAR(sample->GetDuration(), 0.15, 0.001);
    SoundSource source = sample->Play(false, false);
    EXPECT_FALSE(source.IsStopped());
    EXPECT_TRUE(RunUntilStopped(manager, source));
    // The handle of a finished sound is dead: resuming it must not replay the sound.
    source.Resume();
    EXPECT_TRUE(source.IsStopped());
    EXPECT_FALSE(source.IsPaused());
    PlayFor(manager, 200);
  }
  auto runs = ReadMix().Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  EXPECT_NEAR(runs[0].Length(), 150, 30) << Describe(runs);
}

// A rising sweep, paused part way: after the pause it goes on at the pitch where it stopped (a restart would
// begin low again), and the two stretches together last as long as the sweep.
TEST_F(SoundPlayback, PauseHoldsTheSoundAndResumeContinuesIt) {
  constexpr double kFrom = 300, kTo = 3000, kSeconds = 1.0;
  {
    SoundManager manager;
    const std::string path = ScratchDir() + "sweep.wav";
    sound_test::WriteSweep(path, kFrom, kTo, kSeconds);
    auto sample = Load(manager, path);
    ASSERT_TRUE(sample);
    SoundSource source = sample->Play(false, false);
    PlayFor(manager, 400);
    source.Pause();
    EXPECT_TRUE(source.IsPaused());
    EXPECT_FALSE(source.IsStopped());  // a paused channel is still playing
    PlayFor(manager, 300);
    source.Resume();
    EXPECT_FALSE(source.IsPaused());
    EXPECT_TRUE(RunUntilStopped(manager, source));
    PlayFor(manager, 100);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 2u) << Describe(runs);
  EXPECT_NEAR(runs[1].begin - runs[0].end, 300, 200) << Describe(runs);
  EXPECT_NEAR(runs[0].Length() + runs[1].Length(), kSeconds * 1000, 60) << Describe(runs);
  // The pitch on either side of the pause, over 40 ms each clear of the edge blocks, taken back to the pause
  // along the sweep (their middles lie 30 ms from it): the same, within 20 ms of the sweep.
  constexpr double kRise = (kTo - kFrom) / kSeconds;  // Hz per second
  const double before = mix.Frequency(runs[0].end - 50, runs[0].end - 10) + 0.03 * kRise;
  const double after = mix.Frequency(runs[1].begin + 10, runs[1].begin + 50) - 0.03 * kRise;
  EXPECT_GT(before, kFrom + 0.2 * (kTo - kFrom)) << Describe(runs);
  EXPECT_NEAR(after, before, 0.02 * kRise) << Describe(runs);
}

TEST_F(SoundPlayback, StartPausedWaitsForResume) {
  {
    SoundManager manager;
    auto sample = Load(manager, WavTone("wait", 440, 0.1));
    ASSERT_TRUE(sample);
    SoundSource source = sample->Play(true, true);
    EXPECT_TRUE(source.IsPaused());
    EXPECT_FALSE(source.IsStopped());
    PlayFor(manager, 300);
    source.Resume();
    PlayFor(manager, 200);
    source.Stop();
    PlayFor(manager, 100);
  }
  auto runs = ReadMix().Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  EXPECT_GE(runs[0].begin, 200) << Describe(runs);
  EXPECT_NEAR(runs[0].Length(), 200, 150) << Describe(runs);
}

// PauseAll halts the whole mix like a paused master group: channels keep their own pause, and a sound
// started meanwhile waits for ResumeAll.
TEST_F(SoundPlayback, PauseAllHoldsEverySoundAndKeepsOwnPauses) {
  {
    SoundManager manager;
    auto low = Load(manager, WavTone("low", 440, 0.1, 0.3));
    auto high = Load(manager, WavTone("high", 1000, 0.1, 0.3));
    auto late = Load(manager, WavTone("late", 660, 0.1, 0.3));
    ASSERT_TRUE(low && high && late);
    SoundSource a = low->Play(true, false);
    SoundSource b = high->Play(true, false);
    b.Pause();
    PlayFor(manager, 200);
    manager.PauseAll();
    EXPECT_FALSE(a.IsPaused());  // its own state; the group is what is paused
    SoundSource c = late->Play(true, false);
    EXPECT_FALSE(c.IsStopped());
    PlayFor(manager, 300);
    manager.ResumeAll();
    EXPECT_TRUE(b.IsPaused());
    PlayFor(manager, 200);
    manager.StopAll();
    EXPECT_TRUE(a.IsStopped() && b.IsStopped() && c.IsStopped());
    PlayFor(manager, 100);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 2u) << Describe(runs);
  EXPECT_NEAR(runs[1].begin - runs[0].end, 300, 200) << Describe(runs);
  const Mix::Run& before = runs[0];
  const Mix::Run& after = runs[1];
  EXPECT_GT(mix.Tone(440, before.begin, before.end), 0.1);
  EXPECT_GT(mix.Tone(440, after.begin, after.end), 0.1);
  EXPECT_LT(mix.Tone(660, before.begin, before.end), 0.02);
  EXPECT_GT(mix.Tone(660, after.begin, after.end), 0.1);
  EXPECT_LT(mix.Tone(1000, before.begin, after.end), 0.02);
}

TEST_F(SoundPlayback, TwoSoundsMixAtTheirChannelVolumes) {
  {
    SoundManager manager;
    auto full = Load(manager, WavTone("full", 440, 0.1), 1.0f);
    auto quiet = Load(manager, WavTone("quiet", 1000, 0.1), 0.3125f);
    ASSERT_TRUE(full && quiet);
    EXPECT_EQ(quiet->GetVolume(), 0.3125f);
    SoundSource a = full->Play(true, false);
    SoundSource b = quiet->Play(true, false);
    PlayFor(manager, 400);
    a.Stop();
    b.Stop();
    PlayFor(manager, 100);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  // The middle of the run, away from the start and stop edges.
  int begin = runs[0].begin + 50, end = runs[0].end - 50;
  ASSERT_GT(end - begin, 150);
  double loud = mix.Tone(440, begin, end), soft = mix.Tone(1000, begin, end);
  EXPECT_GT(loud, 0.1);
  EXPECT_NEAR(soft / loud, 0.3125, 0.02);
}

TEST_F(SoundPlayback, MasterVolumeScalesSoundsAlreadyPlaying) {
  {
    SoundManager manager;
    auto sample = Load(manager, WavTone("master", 440, 0.1));
    ASSERT_TRUE(sample);
    SoundSource source = sample->Play(true, false);
    PlayFor(manager, 400);
    manager.SetVolume(0.25f);
    EXPECT_EQ(manager.GetVolume(), 0.25f);
    PlayFor(manager, 400);
    source.Stop();
    PlayFor(manager, 100);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  // Two equal plateaus: the quarter points of the sorted block levels sit one in each.
  std::vector<double> levels;
  for (int b = runs[0].begin / kBlockMs; b < runs[0].end / kBlockMs; ++b) levels.push_back(mix.BlockRms(b));
  std::sort(levels.begin(), levels.end());
  double low = levels[levels.size() / 4], high = levels[levels.size() * 3 / 4];
  EXPECT_NEAR(low / high, 0.25, 0.03);
}

// --- Formats the engine searches for ---

struct FormatCase {
  const char* extension;
  int format;
  int channels;
  int rate;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.extension << " " << c.channels << "ch " << c.rate << "Hz";
}

class SoundFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  void SetUp() override { UseWaveDevice(); }
};

TEST_P(SoundFormats, DecodeAndPlayTheirTone) {
  const FormatCase& c = GetParam();
  std::string path = ScratchDir() + "tone" + c.extension;
  WriteTone(path, c.format, 660, 0.25, 0.4, c.channels, c.rate);
  {
    SoundManager manager;
    auto sample = Load(manager, path);
    ASSERT_TRUE(sample) << c.extension;
    EXPECT_NEAR(sample->GetDuration(), 0.25, 0.01);
    SoundSource source = sample->Play(false, false);
    EXPECT_TRUE(RunUntilStopped(manager, source));
    PlayFor(manager, 100);
  }
  Mix mix = ReadMix();
  auto runs = mix.Runs();
  ASSERT_EQ(runs.size(), 1u) << Describe(runs);
  EXPECT_NEAR(runs[0].Length(), 250, 40) << Describe(runs);
  double tone = mix.Tone(660, runs[0].begin, runs[0].end);
  EXPECT_GT(tone, 0.1);
  EXPECT_LT(mix.Tone(440, runs[0].begin, runs[0].end), tone / 10);
  EXPECT_LT(mix.Tone(990, runs[0].begin, runs[0].end), tone / 10);
}

INSTANTIATE_TEST_SUITE_P(Engine, SoundFormats,
                         ::testing::Values(FormatCase{".caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 44100},
                                           FormatCase{".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100},
                                           FormatCase{".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
                                           FormatCase{".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100},
                                           // Stereo, float and another rate take the other paths.
                                           FormatCase{".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000},
                                           FormatCase{".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 6, 22050}),
                         [](const auto& info) {
                           return std::string(info.param.extension + 1) + "_" +
                                  std::to_string(info.param.channels) + "ch_" + std::to_string(info.param.rate);
                         });

// --- Handles ---

TEST(SoundSource, DefaultHandleIsStoppedAndInert) {
  SoundSource source;
  EXPECT_TRUE(source.IsStopped());
  EXPECT_FALSE(source.IsPaused());
  source.Pause();
  source.Resume();
  source.Stop();
  EXPECT_FALSE(source.IsPaused());
}

TEST_F(SoundPlayback, StaleHandleNeverTouchesTheSoundOnItsChannel) {
  SoundManager manager;
  auto shot = Load(manager, WavTone("stale_shot", 440, 0.05));
  auto loop = Load(manager, WavTone("stale_loop", 440, 0.1, 0.3), 0.0625f);
  ASSERT_TRUE(shot && loop);
  SoundSource stale = shot->Play(false, false);
  ASSERT_TRUE(RunUntilStopped(manager, stale));
  // Filling every channel makes one of them the stale handle's old channel.
  std::vector<SoundSource> playing;
  for (int i = 0; i < SoundManager::kMaxChannels; ++i) playing.push_back(loop->Play(true, false));
  for (const SoundSource& source : playing) ASSERT_FALSE(source.IsStopped());
  // With every channel busy a request gets no channel rather than failing.
  SoundSource extra = shot->Play(false, false);
  EXPECT_TRUE(extra.IsStopped());
  EXPECT_FALSE(extra.IsPaused());

  stale.Pause();
  stale.Stop();
  stale.Resume();
  EXPECT_TRUE(stale.IsStopped());
  EXPECT_FALSE(stale.IsPaused());
  PlayFor(manager, 50);
  int disturbed = 0;
  for (const SoundSource& source : playing) disturbed += source.IsStopped() || source.IsPaused();
  EXPECT_EQ(disturbed, 0);
  // A copy stops the same sound; the old handles then stay dead even as channels are reused.
  SoundSource copy = playing[0];
  copy.Stop();
  EXPECT_TRUE(playing[0].IsStopped());
  SoundSource reused = shot->Play(false, true);
  EXPECT_FALSE(reused.IsStopped());
  playing[0].Resume();
  EXPECT_TRUE(reused.IsPaused());
}

TEST_F(SoundPlayback, ReleasingASampleStopsItsSounds) {
  SoundManager manager;
  auto sample = Load(manager, WavTone("released", 440, 0.1));
  ASSERT_TRUE(sample);
  SoundSource a = sample->Play(true, false);
  SoundSource b = sample->Play(true, true);
  sample.reset();
  EXPECT_TRUE(a.IsStopped());
  EXPECT_TRUE(b.IsStopped());
  // The freed channels serve the next sound.
  auto next = Load(manager, WavTone("next", 440, 0.1));
  EXPECT_FALSE(next->Play(true, false).IsStopped());
}

TEST_F(SoundPlayback, HandlesOutlivingTheirManagerAreInert) {
  SoundSource source;
  std::unique_ptr<SoundSample> sample;
  {
    SoundManager manager;
    sample = Load(manager, WavTone("outlived", 440, 0.1));
    ASSERT_TRUE(sample);
    source = sample->Play(true, false);
    EXPECT_FALSE(source.IsStopped());
  }
  EXPECT_TRUE(source.IsStopped());
  source.Stop();
  EXPECT_TRUE(sample->Play(false, false).IsStopped());
  sample.reset();  // only forgets its buffer: the device that held it has closed
}

TEST(SoundManager, AccessorReadsWhatTheOwnerSet) {
  EXPECT_EQ(GetSoundManager(), nullptr);
  UseConfig("[general]\ndrivers=null\n");
  {
    SoundManager manager;
    SetSoundManager(&manager);
    EXPECT_EQ(GetSoundManager(), &manager);
  }
  // A manager going away clears the accessor rather than leaving it dangling.
  EXPECT_EQ(GetSoundManager(), nullptr);
}

// --- Bad input ---

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SoundPlayback, CorruptTruncatedAndEmptyFilesGiveNull) {
  SoundManager manager;
  ASSERT_TRUE(manager.IsEnabled());
  std::string wav = ReadBytes(WavTone("whole", 440, 0.2));
  std::string dir = ScratchDir();
  WriteTone(dir + "whole.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440, 0.2);
  WriteTone(dir + "whole.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 440, 0.2);
  WriteTone(dir + "whole.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 440, 0.2);
  std::string flac = ReadBytes(dir + "whole.flac"), caf = ReadBytes(dir + "whole.caf");

  std::string garbage(4096, '\0');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919 + 13) % 251);
  std::string riff_garbage = "RIFF\x10\x00\x00\x00WAVEfmt " + garbage;
  // A header that claims an enormous format chunk.
  std::string huge_chunk = wav.substr(0, 16) + std::string("\xff\xff\xff\x7f", 4) + wav.substr(20);

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"garbage", garbage},
      {"riff garbage", riff_garbage},
      {"wav header only", wav.substr(0, 44)},
      {"wav cut in the header", wav.substr(0, 30)},
      {"wav cut in the data", wav.substr(0, wav.size() / 2)},
      {"wav huge chunk", huge_chunk},
      {"flac cut", flac.substr(0, flac.size() / 2)},
      {"flac header only", flac.substr(0, 42)},
      {"caf cut", caf.substr(0, caf.size() / 2)},
  };
  for (const Case& c : cases) {
    std::string path = dir + "bad.bin";
    WriteFile(path, c.bytes);
    EXPECT_EQ(Load(manager, path), nullptr) << c.name;
  }
  EXPECT_EQ(Load(manager, dir + "missing.wav"), nullptr);
  // The whole files do load, so the failures above were the data's.
  for (const char* name : {"whole.wav", "whole.flac", "whole.ogg", "whole.caf"})
    EXPECT_NE(Load(manager, dir + name), nullptr) << name;
}

TEST_F(SoundPlayback, DamagedOggNeverCrashes) {
  SoundManager manager;
  std::string dir = ScratchDir();
  WriteTone(dir + "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 440, 0.5);
  std::string ogg = ReadBytes(dir + "vorbis.ogg");
  // Ogg pages carry their own checksums, so a cut or damaged stream may still decode its good pages;
  // whatever loads must be no longer than the original.
  std::string flipped = ogg;
  for (size_t i = flipped.size() / 3; i < flipped.size(); i += 97) flipped[i] = char(~flipped[i]);
  for (const std::string& bytes : {ogg.substr(0, 58), ogg.substr(0, ogg.size() / 2), flipped}) {
    WriteFile(dir + "bad.ogg", bytes);
    auto sample = Load(manager, dir + "bad.ogg");
    if (sample) {
      EXPECT_LE(sample->GetDuration(), 0.5 + 1e-6);
      sample->Play(false, false).Stop();
    }
  }
}

// --- Without a device ---

// OpenAL reads its configuration once per process, so each case runs in a fresh one.
class SoundWithoutDevice : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundWithoutDevice, ManagerIsDisabledAndEverythingIsQuiet) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string config = GetParam();
  EXPECT_EXIT(
      {
        if (config.starts_with("ALSOFT_DRIVERS=")) {
          UseConfig("");
          setenv("ALSOFT_DRIVERS", config.c_str() + 15, 1);
        } else {
          UseConfig(config);
        }
        int failures = 0;
        std::string path = WavTone("silent", 440, 0.1);
        SoundManager manager;
        failures |= manager.IsEnabled() ? 1 : 0;
        failures |= Load(manager, path) ? 2 : 0;
        manager.SetVolume(0.5f);
        failures |= manager.GetVolume() == 0.5f ? 0 : 4;
        manager.Update();
        manager.PauseAll();
        manager.ResumeAll();
        manager.StopAll();
        std::exit(failures);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Configs, SoundWithoutDevice,
                         ::testing::Values("[general]\ndrivers=wave\n",  // the wave backend needs a file
                                           "[general]\ndrivers=nosuchbackend\n",
                                           "ALSOFT_DRIVERS=nosuchbackend"));

}  // namespace
