// core_sound: script sound playback with its cache of decoded sounds and the list of fire-and-forget sources.
#include "core_sound.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "Vell/Base.h"
#include "Vell/Stream.h"
#include "bind.h"
#include "debug.h"

// ---- Constants ------------------------------------------------------------------------------------------------

namespace {

constexpr const char kSoundDirectory[] = "data/";
// Tried in this order; the first file that decodes wins.
constexpr const char* kSoundExtensions[] = {".caf", ".ogg", ".wav", ".flac"};

// ---- State ----------------------------------------------------------------------------------------------------

using SoundKey = std::pair<std::string, float>;  // name, quantised volume
std::map<SoundKey, std::unique_ptr<SoundSample>> gSoundCache;
std::vector<SoundSource> gActiveSources;
// Without a device: the names whose file was found to load, so each is decoded once.
std::set<std::string> gSilentSounds;
// Looping sounds started by the open Lua state. Their handles die with the state, and a loop nobody can stop
// would hold its channel for the rest of the run: StopScriptLoops ends them when the state closes.
std::vector<SoundSource> gLoops;
bool gLoggedNoSound = false;

// ---- Helpers --------------------------------------------------------------------------------------------------

SoundManager* GetWorkingSoundManager() {
  SoundManager* manager = GetSoundManager();
  if (manager && manager->IsEnabled()) return manager;
  if (!gLoggedNoSound) {
    LOGF("Sound is unavailable (no audio device): script sounds play nothing\n");
    gLoggedNoSound = true;
  }
  return nullptr;
}

SoundSample* LoadScriptSound(SoundManager* manager, const std::string& name, float volume) {
  for (const char* extension : kSoundExtensions) {
    InputStream stream(kSoundDirectory + name + extension);
    if (!stream.IsValid()) continue;
    if (SoundSample* sample = manager->LoadSound(stream, false, volume)) return sample;
  }
  CHECK_FAILED(name);
}

// Without a device a missing sound must still stop the engine, as it does with one, so that a machine without
// sound (a build server, a test display) shows the missing asset too.
void CheckSilentSound(const std::string& name) {
  if (gSilentSounds.contains(name)) return;
  for (const char* extension : kSoundExtensions) {
    if (SoundManager::IsLoadable(InputStream(kSoundDirectory + name + extension))) {
      gSilentSounds.insert(name);
      return;
    }
  }
  CHECK_FAILED(name);
}

void PurgeFinishedSources() {
  std::erase_if(gActiveSources, [](SoundSource& source) {
    if (!source.IsStopped()) return false;
    source.Stop();
    return true;
  });
}

}  // namespace

// ---- Public functions -----------------------------------------------------------------------------------------

float QuantiseSoundVolume(float volume) {
  if (std::isnan(volume)) return 0.0f;  // NaN would break the cache's ordering
  return std::ceil(volume * 16.0f) * 0.0625f;
}

SoundSource ControlSoundCore(const std::string& name, float volume, bool loop) {
  const float quantised = QuantiseSoundVolume(volume);
  PurgeFinishedSources();
  SoundManager* manager = GetWorkingSoundManager();
  if (manager == nullptr) {
    CheckSilentSound(name);
    return SoundSource();
  }

  std::unique_ptr<SoundSample>& sample = gSoundCache[SoundKey(name, quantised)];
  if (!sample) sample.reset(LoadScriptSound(manager, name, quantised));
  SoundSource source = sample->Play(loop, false);
  if (loop) {
    std::erase_if(gLoops, [](const SoundSource& playing) { return playing.IsStopped(); });
    if (!source.IsStopped()) gLoops.push_back(source);
  }
  return source;
}

void StopScriptLoops() {
  for (SoundSource& loop : gLoops)
    if (!loop.IsStopped()) loop.Stop();
  gLoops.clear();
}

void PlaySoundCore(const std::string& name, float volume) {
  SoundSource source = ControlSoundCore(name, volume, false);
  if (!source.IsStopped()) gActiveSources.push_back(source);
}

void ShutDownScriptSound() {
  for (SoundSource& source : gActiveSources) source.Stop();
  gActiveSources.clear();
  StopScriptLoops();
  gSoundCache.clear();
  gSilentSounds.clear();
}

const SoundSample* FindCachedSound(const std::string& name, float quantised_volume) {
  auto it = gSoundCache.find(SoundKey(name, quantised_volume));
  return it == gSoundCache.end() ? nullptr : it->second.get();
}

int GetSoundCacheSize() { return int(gSoundCache.size()); }

int GetNumActiveSources() { return int(gActiveSources.size()); }

void RegisterSoundApi(lua_State* L) {
  bind::Def<&ControlSoundCore>(L, "ControlSound_Core");
  bind::Def<&PlaySoundCore>(L, "PlaySound_Core");
  bind::Class<SoundSource>(L, "SourceSource_Make").Method<&SoundSource::Stop>("Stop");
}
