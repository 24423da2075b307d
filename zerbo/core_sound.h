// core_sound: the scripts' sound functions. ControlSound_Core and PlaySound_Core play named sounds from "data/"
// through a cache of decoded sounds keyed by name and quantised volume; the engine stops and releases them all
// at shut-down.
#pragma once

#include <lua.hpp>

#include <string>

#include "Vell/Sound.h"

// Volumes are rounded up to the next multiple of 1/16 (in single precision), so a handful of cached copies
// serves every volume a script asks for. NaN counts as 0.
float QuantiseSoundVolume(float volume);

// Plays "data/<name>" (".caf", ".ogg", ".wav" or ".flac", first loadable wins) at the quantised volume, looping
// forever or once, and returns the handle. A name with no loadable file stops the engine, with or without a
// device. Without a working audio device a sound that loads plays nothing: the handle is inert (stopped), and
// that is logged once.
SoundSource ControlSoundCore(const std::string& name, float volume, bool loop);
// Plays once and keeps the handle, so shut-down can stop it.
void PlaySoundCore(const std::string& name, float volume);

// Stops the looping sounds ControlSoundCore started: the closed Lua state held their only handles (CloseLua
// calls it, so a reload does not leave the old state's loops playing for the rest of the run). Sounds that
// play once are left to finish.
void StopScriptLoops();

// Shut-down: stops every kept source, releases every cached sound. Must run before the sound manager goes.
void ShutDownScriptSound();

// For tests and tools: the cached sound for (name, quantised volume), or null; counts.
const SoundSample* FindCachedSound(const std::string& name, float quantised_volume);
int GetSoundCacheSize();
int GetNumActiveSources();

// Registers ControlSound_Core, PlaySound_Core and the "SourceSource_Make" class (the SoundSource handle).
void RegisterSoundApi(lua_State* L);
