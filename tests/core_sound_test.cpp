// The scripts' sound functions on real sounds: OpenAL Soft's "wave" backend writes the device's mix to a WAV
// file, which the tests read back once the device is closed. Each case works in its own temporary directory
// holding "data/".
#include "core_sound.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "SoundTestSupport.h"
#include "Vell/Os.h"
#include "Vell/Sound.h"
#include "Vell/Stream.h"
#include "host_test_support.h"

// libsndfile leaks libvorbis's header state on some broken Ogg streams; bounded and not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {

namespace fs = std::filesystem;

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new host_test::EngineLoggingEnvironment);

// ---- Fixture helpers ------------------------------------------------------------------------------------------

using sound_test::Mix;
using sound_test::PlayFor;
using sound_test::WriteTone;

struct Format {
  const char* extension;
  int format;
};
constexpr Format kFormats[] = {
    {".caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
};

int FormatOf(const std::string& extension) {
  for (const Format& f : kFormats)
    if (extension == f.extension) return f.format;
  ADD_FAILURE() << extension;
  return 0;
}

// "data/<name><extension>" in the working directory.
void WriteSound(const std::string& name, const std::string& extension, double frequency, double seconds) {
  WriteTone("data/" + name + extension, FormatOf(extension), frequency, seconds);
}

int CountLogLines(const std::string& text) {
  int count = 0;
  for (const std::string& line : GetLogHistory()) count += line.find(text) != std::string::npos;
  return count;
}

// ---- Fixture: a wave device, a manager set as the process's, a scratch working directory ---------------------

class ScriptSound : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    dir_ = host_test::MakeTempDir();
    fs::create_directory(dir_ + "/data");
    fs::current_path(dir_);
    sound_test::UseWaveDevice(ConfigPath(), MixPath());
  }
  void TearDown() override {
    CloseDevice();
    if (L) lua_close(L);
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  std::string ConfigPath() const { return dir_ + "/alsoft.conf"; }
  std::string MixPath() const { return dir_ + "/mix.wav"; }
  void UseConfig(const std::string& text) { sound_test::UseConfig(ConfigPath(), text); }

  void OpenDevice() {
    manager_ = std::make_unique<SoundManager>();
    SetSoundManager(manager_.get());
  }
  // Shuts sound down as the engine does; the device writes out the rest of its mix.
  void CloseDevice() {
    ShutDownScriptSound();
    SetSoundManager(nullptr);
    manager_.reset();
  }

  Mix ReadMix() { return sound_test::ReadMix(MixPath()); }

  // Runs a chunk; "" or the error message.
  std::string Run(const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) || lua_pcall(L, 0, 0, 0)) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  lua_State* L = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    RegisterSoundApi(state);
    return state;
  }();
  std::unique_ptr<SoundManager> manager_;
  fs::path old_cwd_;
  std::string dir_;
};

// ---- Volume quantisation and the cache ------------------------------------------------------------------------

TEST(SoundVolume, RoundsUpToSixteenths) {
  struct Case {
    float volume, quantised;
  } cases[] = {
      {0.0f, 0.0f},    {0.5f, 0.5f},        {0.51f, 0.5625f}, {0.3f, 0.3125f}, {0.31f, 0.3125f},
      {0.25f, 0.25f},  {1.0f, 1.0f},        {1.01f, 1.0625f}, {-0.5f, -0.5f},  {-0.51f, -0.5f},
      {1e-7f, 0.0625f}, {std::nanf(""), 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(QuantiseSoundVolume(c.volume), c.quantised) << c.volume;
}

TEST_F(ScriptSound, PlaysAtTheQuantisedVolumeAndCachesByIt) {
  WriteSound("full", ".wav", 440, 0.2);
  WriteSound("soft", ".wav", 1000, 0.2);
  OpenDevice();
  ASSERT_TRUE(manager_->IsEnabled());
  ASSERT_EQ(Run("a = ControlSound_Core('full', 1, true) b = ControlSound_Core('soft', 0.3, true)"), "");
  PlayFor(*manager_, 400);
  ASSERT_EQ(Run("a:Stop() b:Stop()"), "");

  // 0.31 shares the entry of 0.3; 0.25 makes a second one.
  ASSERT_EQ(Run("ControlSound_Core('soft', 0.31, false):Stop()"), "");
  EXPECT_EQ(GetSoundCacheSize(), 2);
  ASSERT_NE(FindCachedSound("soft", 0.3125f), nullptr);
  EXPECT_EQ(FindCachedSound("soft", 0.3125f)->GetVolume(), 0.3125f);
  ASSERT_EQ(Run("ControlSound_Core('soft', 0.25, false):Stop()"), "");
  EXPECT_EQ(GetSoundCacheSize(), 3);
  ASSERT_NE(FindCachedSound("soft", 0.25f), nullptr);
  EXPECT_EQ(FindCachedSound("soft", 0.25f)->GetVolume(), 0.25f);
  CloseDevice();
  EXPECT_EQ(GetSoundCacheSize(), 0);

  // Where both tones sound together, their ratio is the channel volume.
  Mix mix = ReadMix();
  EXPECT_GT(mix.Tone(440), 0.05);
  EXPECT_NEAR(mix.ToneRatio(1000, 440), 0.3125, 0.005);
}

TEST_F(ScriptSound, EveryFormatDecodesAndPlays) {
  const double frequencies[] = {440, 620, 830, 1170};
  for (size_t i = 0; i < std::size(kFormats); ++i)
    WriteSound(std::string("tone") + kFormats[i].extension + "x", kFormats[i].extension, frequencies[i], 0.3);
  OpenDevice();
  for (const Format& f : kFormats) {
    std::string name = std::string("tone") + f.extension + "x";
    SoundSource source = ControlSoundCore(name, 1, true);
    EXPECT_FALSE(source.IsStopped()) << f.extension;
    ASSERT_NE(FindCachedSound(name, 1), nullptr) << f.extension;
    EXPECT_NEAR(FindCachedSound(name, 1)->GetDuration(), 0.3, 0.01) << f.extension;
  }
  PlayFor(*manager_, 400);
  CloseDevice();
  Mix mix = ReadMix();
  for (double frequency : frequencies) EXPECT_GT(mix.Tone(frequency), 0.05) << frequency;
}

// Each extension's file has its own length, so the cached sound's length tells which file was loaded.
TEST_F(ScriptSound, SearchesExtensionsInOrderAndSkipsUnloadableFiles) {
  const double kSeconds[] = {0.1, 0.2, 0.3, 0.4};  // .caf, .ogg, .wav, .flac
  struct Case {
    const char* name;
    std::vector<const char*> good;
    std::vector<const char*> broken;  // zero-length or garbage, earlier in the order than the good ones
    double expected_seconds;
  } cases[] = {
      {"all", {".caf", ".ogg", ".wav", ".flac"}, {}, 0.1},
      {"no_caf", {".ogg", ".wav", ".flac"}, {}, 0.2},
      {"wav_flac", {".wav", ".flac"}, {}, 0.3},
      {"flac_only", {".flac"}, {}, 0.4},
      {"empty_ogg", {".wav"}, {".ogg"}, 0.3},
      {"garbage_caf_empty_ogg", {".flac"}, {".caf", ".ogg"}, 0.4},
      {"garbage_wav", {".flac"}, {".wav"}, 0.4},
  };
  for (const Case& c : cases) {
    for (const char* extension : c.good) {
      size_t index = size_t(std::find_if(std::begin(kFormats), std::end(kFormats),
                                         [&](const Format& f) { return std::string(f.extension) == extension; }) -
                            std::begin(kFormats));
      WriteSound(c.name, extension, 440, kSeconds[index]);
    }
    for (const char* extension : c.broken) {
      std::string bytes = std::string(c.name).find("garbage") != std::string::npos ? std::string(2000, 'x') : "";
      host_test::WriteFile(std::string("data/") + c.name + extension, bytes);
    }
  }
  host_test::WriteFile("data/garbage_caf_empty_ogg.ogg", "");
  OpenDevice();
  for (const Case& c : cases) {
    ControlSoundCore(c.name, 0.5, false).Stop();
    const SoundSample* sample = FindCachedSound(c.name, 0.5f);
    ASSERT_NE(sample, nullptr) << c.name;
    EXPECT_NEAR(sample->GetDuration(), c.expected_seconds, 0.01) << c.name;
  }
}

TEST_F(ScriptSound, OggIsHeardRatherThanWavOfTheSameName) {
  WriteSound("pick", ".ogg", 660, 0.3);
  WriteSound("pick", ".wav", 440, 0.3);
  OpenDevice();
  ASSERT_EQ(Run("s = ControlSound_Core('pick', 1, true)"), "");
  PlayFor(*manager_, 300);
  CloseDevice();
  Mix mix = ReadMix();
  EXPECT_GT(mix.Tone(660), 0.05);
  EXPECT_LT(mix.Tone(440), 0.01);
}

// ---- Fire-and-forget sources ----------------------------------------------------------------------------------

TEST_F(ScriptSound, FinishedSourcesArePurgedAtEachPlayAndShutDownStopsTheRest) {
  WriteSound("blip", ".wav", 440, 0.05);
  WriteSound("long", ".wav", 440, 5);
  OpenDevice();
  ASSERT_EQ(Run("PlaySound_Core('blip', 1) PlaySound_Core('blip', 0.5) PlaySound_Core('long', 1)"), "");
  EXPECT_EQ(GetNumActiveSources(), 3);
  // Until the mixer has played both blips to their end; only the long sound is left.
  const int64_t deadline = OsGetTime() + 10000;
  while (manager_->GetNumPlayingChannels() > 1 && OsGetTime() < deadline) PlayFor(*manager_, 10);
  ASSERT_EQ(manager_->GetNumPlayingChannels(), 1);
  ASSERT_EQ(Run("PlaySound_Core('blip', 1)"), "");
  EXPECT_EQ(GetNumActiveSources(), 2);  // the long one and the new blip
  EXPECT_EQ(GetSoundCacheSize(), 3);

  // A script's handle stays usable after shut-down; the sound has stopped.
  ASSERT_EQ(Run("loop = ControlSound_Core('long', 1, true)"), "");
  ShutDownScriptSound();
  EXPECT_EQ(GetNumActiveSources(), 0);
  EXPECT_EQ(GetSoundCacheSize(), 0);
  EXPECT_EQ(Run("loop:Stop()"), "");
}

TEST_F(ScriptSound, LoopsStopWhenTheirStateClosesAndSoundsPlayingOncePlayOn) {
  WriteSound("long", ".wav", 440, 5);
  OpenDevice();
  ASSERT_EQ(Run("a = ControlSound_Core('long', 1, true) b = ControlSound_Core('long', 0.5, true) "
                "once = ControlSound_Core('long', 1, false) PlaySound_Core('long', 1) b:Stop()"),
            "");
  EXPECT_EQ(manager_->GetNumPlayingChannels(), 3);
  const int stopped = CountLogLines("] stopped");
  StopScriptLoops();
  EXPECT_EQ(manager_->GetNumPlayingChannels(), 2);
  EXPECT_EQ(CountLogLines("] stopped"), stopped + 1);  // the loop the script had stopped is left alone
  StopScriptLoops();
  EXPECT_EQ(CountLogLines("] stopped"), stopped + 1);
}

TEST_F(ScriptSound, ShutDownLeavesNoOpenAlSourceOrBufferBehind) {
  // A device or context that still holds buffers or sources when it goes is cleaned up by OpenAL Soft itself,
  // out of the leak check's sight, with a warning in its log, when the process exits. So each case runs in a
  // child process (which runs this test again up to its case, in a folder of its own) and logs into this
  // process's folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!getenv("ZERBO_TEST_AL_LOGS")) setenv("ZERBO_TEST_AL_LOGS", dir_.c_str(), 1);
  const std::string logs = getenv("ZERBO_TEST_AL_LOGS");
  WriteSound("long", ".wav", 440, 5);
  auto log_to = [&logs](const char* log) {
    setenv("ALSOFT_LOGLEVEL", "2", 1);
    setenv("ALSOFT_LOGFILE", (logs + "/" + log).c_str(), 1);
  };
  auto warnings = [&logs](const char* log) {
    const std::string text = host_test::ReadFile(logs + "/" + log);
    EXPECT_NE(text.find("alc_initconfig"), std::string::npos) << "nothing logged: " << text;
    int count = 0;
    for (const std::string& line : host_test::SplitLines(text))
      count += line.find("ReleaseALBuffers") != std::string::npos || line.find("ReleaseALSources") != std::string::npos;
    return count;
  };
  // The engine's order: the script sounds, then the manager.
  EXPECT_EXIT(
      {
        log_to("engine.log");
        OpenDevice();
        Run("loop = ControlSound_Core('long', 1, true) PlaySound_Core('long', 0.5)");
        CloseDevice();
        lua_close(L);
        exit(GetSoundCacheSize());
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(warnings("engine.log"), 0) << host_test::ReadFile(logs + "/engine.log");
  // The check sees a buffer left behind: a sound kept past its manager.
  EXPECT_EXIT(
      {
        log_to("kept.log");
        auto manager = std::make_unique<SoundManager>();
        std::unique_ptr<SoundSample> kept(manager->LoadSound(InputStream("data/long.wav"), false, 1));
        manager.reset();
        const bool loaded = kept != nullptr;
        kept.reset();  // after its manager: it only forgets the buffer
        exit(loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(warnings("kept.log"), 1) << host_test::ReadFile(logs + "/kept.log");
  unsetenv("ZERBO_TEST_AL_LOGS");
}

TEST_F(ScriptSound, WrongArgumentsRaiseLuaErrorsNamingTheFunction) {
  OpenDevice();
  for (const char* code : {"ControlSound_Core('x', 1)", "ControlSound_Core(1, 1, true)",
                           "ControlSound_Core('x', '1', true)", "PlaySound_Core('x')", "PlaySound_Core('x', 1, 2)"}) {
    std::string error = Run(code);
    std::string function = std::string(code).substr(0, std::string(code).find('('));
    EXPECT_NE(error.find("No matching overload"), std::string::npos) << code << ": " << error;
    EXPECT_NE(error.find(function), std::string::npos) << code << ": " << error;
  }
  EXPECT_NE(Run("SourceSource_Make()"), "");  // no script-side constructor
  EXPECT_EQ(GetSoundCacheSize(), 0);
}

// ---- Failures -------------------------------------------------------------------------------------------------

TEST_F(ScriptSound, NameWithoutALoadableFileStopsTheEngineNamingIt) {
  host_test::WriteFile("data/broken.wav", "RIFF junk");
  OpenDevice();
  for (const char* name : {"nowhere", "broken"}) {
    EXPECT_EXIT(
        {
          dup2(2, 1);
          ControlSoundCore(name, 1, false);
        },
        ::testing::ExitedWithCode(1),
        host_test::CheckFailure("core_sound.cpp", "0") + "(.*\n)?.*" + name + "\n")
        << name;
  }
}

// A missing asset shows on a machine without sound too: the same stop, naming the sound.
TEST_F(ScriptSound, WithoutADeviceANameWithoutALoadableFileStillStopsTheEngine) {
  host_test::WriteFile("data/broken.wav", "RIFF junk");
  WriteSound("beep", ".flac", 440, 0.1);
  for (const char* config : {"[general]\ndrivers=nosuchbackend\n", ""}) {
    for (const char* name : {"nowhere", "broken"}) {
      EXPECT_EXIT(
          {
            dup2(2, 1);
            if (*config) {
              UseConfig(config);
              OpenDevice();  // disabled
            }
            ControlSoundCore("beep", 1, false);  // loads: plays nothing
            ControlSoundCore(name, 1, false);
          },
          ::testing::ExitedWithCode(1),
          host_test::CheckFailure("core_sound.cpp", "0") + "(.*\n)?.*" + name + "\n")
          << name << (*config ? " with a disabled manager" : " without a manager");
    }
  }
}

// Without a device the engine runs on silently: null handles, nothing cached, one log line.
TEST_F(ScriptSound, WithoutAWorkingDeviceScriptsGetInertHandles) {
  for (const char* config : {"[general]\ndrivers=nosuchbackend\n", ""}) {
    EXPECT_EXIT(
        {
          int failures = 0;
          WriteSound("beep", ".wav", 440, 0.1);
          if (*config) {
            UseConfig(config);
            OpenDevice();  // disabled
            failures |= manager_->IsEnabled() ? 1 : 0;
          }  // else: no manager at all
          int before = CountLogLines("Sound is unavailable");
          failures |= Run("for i = 1, 3 do local s = ControlSound_Core('beep', 1, true) s:Stop() "
                          "PlaySound_Core('beep', 0.5) end") == "" ? 0 : 2;
          failures |= CountLogLines("Sound is unavailable") - before == 1 ? 0 : 4;
          failures |= GetSoundCacheSize() == 0 && GetNumActiveSources() == 0 ? 0 : 8;
          failures |= ControlSoundCore("beep", 1, false).IsStopped() ? 0 : 16;
          lua_close(L);  // the leak checker runs at exit
          L = nullptr;
          CloseDevice();
          std::exit(failures);
        },
        ::testing::ExitedWithCode(0), "")
        << (*config ? "disabled manager" : "no manager");
  }
}

}  // namespace
