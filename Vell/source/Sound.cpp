// Sound: OpenAL Soft device and channels, libsndfile decoding from memory.
// Each channel is one OpenAL source made at start-up; a play takes a free one and stamps it with a serial
// that its SoundSource carries, so handles on finished or reused channels fail harmlessly.
#include "Vell/Sound.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Vell/Base.h"
#include "Vell/Stream.h"

namespace {

// --- Constants ---

// Frames decoded per read while a sound is loaded.
constexpr sf_count_t kDecodeChunk = 4096;

// --- State ---

SoundManager* gSoundManager = nullptr;
// Live managers, so handles and samples can tell whether theirs still exists.
std::vector<std::pair<uint32_t, SoundManager*>> gManagers;
uint32_t gNextManagerId = 1;
uint64_t gNextSerial = 1;

bool gLibraryMessagesShown = false;

// --- Helpers ---

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Once per process, before OpenAL Soft reads its settings (on its first call). ALSA is loaded by OpenAL only
// when it tries that backend; loading it here first lets its error handler be set, and it stays loaded.
void QuietSoundLibraries() {
  static bool done = false;
  if (done || gLibraryMessagesShown) return;
  done = true;
  setenv("ALSOFT_LOGLEVEL", "0", 0);  // a level the user chose still counts
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler) set_handler(IgnoreAlsaError);
  }
}

ALCdevice* Device(void* device) { return static_cast<ALCdevice*>(device); }
ALCcontext* Context(void* context) { return static_cast<ALCcontext*>(context); }

// Volumes as a mixer takes them: 0 to 1, anything unreadable as silence.
float ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;
  return std::min(volume, 1.0f);
}

// libsndfile reads the sound through these, straight from the loaded bytes.
struct MemoryFile {
  const unsigned char* data;
  sf_count_t length;
  sf_count_t position;
};

sf_count_t MemoryLength(void* user) { return static_cast<MemoryFile*>(user)->length; }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->length : 0;
  sf_count_t target = base + offset;
  if (target < 0 || target > file->length) return -1;
  file->position = target;
  return target;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t n = std::clamp<sf_count_t>(count, 0, file->length - file->position);
  if (n > 0) memcpy(out, file->data + file->position, size_t(n));
  file->position += n;
  return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// libsndfile plays a WAV or AIFF whose data stops short of the length in its header, noting it in the
// log as "data : <declared> (should be <present>)". Streamed files leave the length at its maximum.
bool DataCutShort(SNDFILE* sound) {
  char log[16384] = {};
  sf_command(sound, SFC_GET_LOG_INFO, log, sizeof log);
  char* rest = nullptr;
  for (char* line = strtok_r(log, "\n", &rest); line; line = strtok_r(nullptr, "\n", &rest)) {
    while (*line == ' ') ++line;
    if (strncmp(line, "data ", 5) != 0 && strncmp(line, "SSND ", 5) != 0) continue;
    long long declared = 0, present = 0;
    if (sscanf(line + 5, ": %lld (should be %lld)", &declared, &present) == 2 && declared > present &&
        declared < 0xffffffffLL)
      return true;
  }
  return false;
}

struct Decoded {
  std::vector<short> samples;  // interleaved, 1 or 2 channels
  int channels = 0;
  int rate = 0;
};

// Decodes a whole sound; false if it is not one, or if it ends before its header says it should.
bool Decode(const unsigned char* data, int length, Decoded* out) {
  SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
  MemoryFile file = {data, length, 0};
  SF_INFO info = {};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sound) return false;
  // Float data read as integers is otherwise cast, not scaled, which silences it.
  sf_command(sound, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
  bool ok = info.channels > 0 && info.samplerate > 0 && info.frames > 0 && !DataCutShort(sound);
  if (ok) {
    // More than two channels are folded to mono; OpenAL plays mono and stereo buffers everywhere.
    int in_channels = info.channels;
    out->channels = in_channels == 2 ? 2 : 1;
    out->rate = info.samplerate;
    // Grown as data arrives rather than sized from the header, which a broken file can inflate.
    const size_t limit = size_t(INT_MAX) / sizeof(short);
    std::vector<short> chunk(size_t(kDecodeChunk) * size_t(in_channels));
    sf_count_t total = 0;
    for (;;) {
      sf_count_t got = sf_readf_short(sound, chunk.data(), kDecodeChunk);
      if (got <= 0) break;
      total += got;
      if (out->samples.size() + size_t(got) * size_t(out->channels) > limit) {
        ok = false;
        break;
      }
      if (in_channels <= 2) {
        out->samples.insert(out->samples.end(), chunk.begin(), chunk.begin() + got * in_channels);
      } else {
        for (sf_count_t f = 0; f < got; ++f) {
          int sum = 0;
          for (int c = 0; c < in_channels; ++c) sum += chunk[size_t(f * in_channels + c)];
          out->samples.push_back(short(sum / in_channels));
        }
      }
    }
    // A truncated or damaged body decodes short of the promised length (or to nothing).
    bool length_known = info.frames != SF_COUNT_MAX;
    if (sf_error(sound) != SF_ERR_NO_ERROR || (length_known && total < info.frames) || out->samples.empty())
      ok = false;
  }
  sf_close(sound);
  return ok;
}

// The rest of the stream, decoded whole.
bool DecodeStream(const InputStream& stream, Decoded* out) {
  if (!stream.IsValid()) return false;
  unsigned char* bytes = nullptr;
  int length = stream.ReadAllBytes(&bytes);
  bool ok = bytes && length > 0 && Decode(bytes, length, out);
  free(bytes);
  return ok;
}

}  // namespace

// --- SoundManager ---

void SetSoundLibraryMessages(bool shown) { gLibraryMessagesShown = shown; }

std::vector<std::string> GetSoundLibraryVersions() {
  QuietSoundLibraries();
  // AL_VERSION needs a current context; a loopback device gives one without opening any audio backend.
  std::string openal = "unknown";
  using OpenLoopback = ALCdevice* (*)(const ALCchar*);
  auto open_loopback = reinterpret_cast<OpenLoopback>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  if (open_loopback) {
    if (ALCdevice* device = open_loopback(nullptr)) {
      const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                   ALC_SHORT_SOFT, ALC_FREQUENCY, 44100, 0};
      ALCcontext* previous = alcGetCurrentContext();
      if (ALCcontext* context = alcCreateContext(device, attributes)) {
        if (alcMakeContextCurrent(context)) {
          // "1.1 ALSOFT 1.19.1": the library's own version follows the tag.
          const char* version = alGetString(AL_VERSION);
          const char* tag = version ? strstr(version, "ALSOFT ") : nullptr;
          if (tag) openal = tag + 7;
          else if (version) openal = version;
        }
        alcMakeContextCurrent(previous);
        alcDestroyContext(context);
      }
      alcCloseDevice(device);
    }
  }
  // "libsndfile-1.2.0".
  std::string sndfile = sf_version_string();
  if (sndfile.starts_with("libsndfile-")) sndfile.erase(0, 11);
  return {"OpenAL Soft " + openal, "libsndfile " + sndfile};
}

SoundManager::SoundManager() : id_(gNextManagerId++) {
  gManagers.emplace_back(id_, this);
  QuietSoundLibraries();
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    LOGF("sound: no audio device could be opened; the game runs silent\n");
    return;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    LOGF("sound: the audio device did not start; the game runs silent\n");
    return;
  }
  device_ = device;
  context_ = context;
  // Sources are made up front so that starting a sound never allocates; keep what the device gives.
  alGetError();
  for (int i = 0; i < kMaxChannels; ++i) {
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    // Sounds are not placed in space: they play where the listener is, at full distance gain.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    Channel channel;
    channel.source = source;
    channels_.push_back(channel);
  }
  if (channels_.empty()) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    device_ = context_ = nullptr;
    LOGF("sound: the audio device gave no channels; the game runs silent\n");
    return;
  }
  const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name || !*name) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  LOGF("sound: playing on \"%s\"\n", name ? name : "?");
  // Stereo sounds keep their left and right instead of being placed as two virtual speakers.
  direct_channels_ = alIsExtensionPresent("AL_SOFT_direct_channels");
  alListenerf(AL_GAIN, master_volume_);
}

SoundManager::~SoundManager() {
  if (IsEnabled()) {
    MakeCurrent();
    for (Channel& channel : channels_) {
      alSourceStop(channel.source);
      alSourcei(channel.source, AL_BUFFER, 0);
      alDeleteSources(1, &channel.source);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    // Closing the device also frees buffers of samples that outlived the manager.
    alcCloseDevice(Device(device_));
  }
  if (gSoundManager == this) gSoundManager = nullptr;
  std::erase_if(gManagers, [this](const auto& entry) { return entry.second == this; });
}

SoundManager* SoundManager::FindManager(uint32_t id) {
  for (const auto& [manager_id, manager] : gManagers)
    if (manager_id == id) return manager->IsEnabled() ? manager : nullptr;
  return nullptr;
}

void SoundManager::MakeCurrent() const {
  // Only one context is current per process; tests and tools may hold more than one manager.
  if (alcGetCurrentContext() != Context(context_)) alcMakeContextCurrent(Context(context_));
}

bool SoundManager::HasFinished(Channel& channel) const {
  if (!channel.in_use) return true;
  ALint state = AL_STOPPED;
  alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
  // A sound started paused waits in the initial state; only a stopped source has ended.
  return state == AL_STOPPED;
}

void SoundManager::Release(Channel& channel) {
  alSourceStop(channel.source);
  alSourcei(channel.source, AL_BUFFER, 0);
  channel.in_use = false;
  channel.paused = false;
  channel.buffer = 0;
}

SoundManager::Channel* SoundManager::FindChannel(int index, uint64_t serial) {
  if (index < 0 || index >= int(channels_.size())) return nullptr;
  Channel& channel = channels_[size_t(index)];
  if (!channel.in_use || channel.serial != serial) return nullptr;
  MakeCurrent();
  if (HasFinished(channel)) {
    Release(channel);
    return nullptr;
  }
  return &channel;
}

void SoundManager::Update() {
  if (!IsEnabled()) return;
  MakeCurrent();
  // OpenAL mixes on its own thread; here finished channels let go of their buffers.
  for (Channel& channel : channels_)
    if (channel.in_use && HasFinished(channel)) Release(channel);
}

void SoundManager::SetVolume(float volume) {
  master_volume_ = volume;
  if (!IsEnabled()) return;
  MakeCurrent();
  alListenerf(AL_GAIN, ClampVolume(volume));
}

void SoundManager::PauseAll() {
  if (!IsEnabled()) return;
  MakeCurrent();
  all_paused_ = true;
  std::vector<ALuint> playing;
  for (Channel& channel : channels_) {
    if (!channel.in_use) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) playing.push_back(channel.source);
  }
  // One call, so every sound halts at the same mixed sample.
  if (!playing.empty()) alSourcePausev(ALsizei(playing.size()), playing.data());
}

void SoundManager::ResumeAll() {
  if (!IsEnabled()) return;
  MakeCurrent();
  all_paused_ = false;
  std::vector<ALuint> waiting;
  for (Channel& channel : channels_) {
    if (!channel.in_use || channel.paused) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED || state == AL_INITIAL) waiting.push_back(channel.source);
  }
  if (!waiting.empty()) alSourcePlayv(ALsizei(waiting.size()), waiting.data());
}

void SoundManager::StopAll() {
  if (!IsEnabled()) return;
  MakeCurrent();
  for (Channel& channel : channels_)
    if (channel.in_use) Release(channel);
}

int SoundManager::GetNumPlayingChannels() {
  if (!IsEnabled()) return 0;
  MakeCurrent();
  int playing = 0;
  for (Channel& channel : channels_) playing += channel.in_use && !HasFinished(channel);
  return playing;
}

SoundSample* SoundManager::LoadSound(const InputStream& stream, bool keep_compressed, float volume) {
  (void)keep_compressed;  // see the header: always decoded whole
  if (!IsEnabled()) return nullptr;
  Decoded decoded;
  if (!DecodeStream(stream, &decoded)) return nullptr;

  MakeCurrent();
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  ALenum format = decoded.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(buffer, format, decoded.samples.data(), ALsizei(decoded.samples.size() * sizeof(short)),
               decoded.rate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return nullptr;
  }
  double duration = double(decoded.samples.size() / size_t(decoded.channels)) / decoded.rate;
  return new SoundSample(id_, buffer, volume, duration);
}

bool SoundManager::IsLoadable(const InputStream& stream) {
  Decoded decoded;
  return DecodeStream(stream, &decoded);
}

SoundSource SoundManager::Play(unsigned buffer, float volume, bool loop, bool start_paused) {
  MakeCurrent();
  // A free channel, searched from the one after the last taken so recent handles stay unambiguous
  // for longer; with every channel busy the request gets no channel.
  int count = int(channels_.size());
  Channel* channel = nullptr;
  int index = 0;
  for (int i = 0; i < count && !channel; ++i) {
    index = (next_channel_ + i) % count;
    Channel& candidate = channels_[size_t(index)];
    if (!candidate.in_use) {
      channel = &candidate;
    } else if (HasFinished(candidate)) {
      Release(candidate);
      channel = &candidate;
    }
  }
  if (!channel) return SoundSource();
  next_channel_ = (index + 1) % count;

  ALuint source = channel->source;
  // Back to the initial state: a sound started paused waits there, apart from one that has ended.
  alSourceRewind(source);
  alSourcei(source, AL_BUFFER, ALint(buffer));
  alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_GAIN, ClampVolume(volume));
  if (direct_channels_) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  channel->in_use = true;
  channel->paused = start_paused;
  channel->buffer = buffer;
  channel->serial = gNextSerial++;
  // Under PauseAll a new sound waits, as it would in a paused master group.
  if (!start_paused && !all_paused_) alSourcePlay(source);
  return SoundSource(id_, index, channel->serial);
}

void SoundManager::ForgetBuffer(unsigned buffer) {
  MakeCurrent();
  for (Channel& channel : channels_)
    if (channel.in_use && channel.buffer == buffer) Release(channel);
  alDeleteBuffers(1, &buffer);
}

// --- SoundSample ---

SoundSample::~SoundSample() {
  // Sounds still playing it stop first: OpenAL refuses to delete a buffer a source holds.
  if (SoundManager* manager = SoundManager::FindManager(manager_id_)) manager->ForgetBuffer(buffer_);
}

SoundSource SoundSample::Play(bool loop, bool start_paused) {
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  if (!manager) return SoundSource();
  return manager->Play(buffer_, volume_, loop, start_paused);
}

// --- SoundSource ---

void SoundSource::Pause() {
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  if (!manager) return;
  SoundManager::Channel* channel = manager->FindChannel(channel_, serial_);
  if (!channel) return;
  channel->paused = true;
  ALint state = AL_STOPPED;
  alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
  if (state == AL_PLAYING) alSourcePause(channel->source);
}

void SoundSource::Resume() {
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  if (!manager) return;
  SoundManager::Channel* channel = manager->FindChannel(channel_, serial_);
  if (!channel) return;
  channel->paused = false;
  if (!manager->all_paused_) {
    ALint state = AL_STOPPED;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(channel->source);
  }
}

bool SoundSource::IsPaused() const {
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  if (!manager) return false;
  SoundManager::Channel* channel = manager->FindChannel(channel_, serial_);
  return channel && channel->paused;
}

void SoundSource::Stop() {
  LOGF("stopped");
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  if (!manager) return;
  if (SoundManager::Channel* channel = manager->FindChannel(channel_, serial_)) manager->Release(*channel);
}

bool SoundSource::IsStopped() const {
  SoundManager* manager = SoundManager::FindManager(manager_id_);
  return !manager || !manager->FindChannel(channel_, serial_);
}

// --- Accessor ---

SoundManager* GetSoundManager() { return gSoundManager; }

void SetSoundManager(SoundManager* manager) { gSoundManager = manager; }
