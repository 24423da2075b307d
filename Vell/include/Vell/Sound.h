// Sound: the audio device, whole sounds decoded into memory and handles on their playing channels.
// OpenAL Soft plays (one source per channel, the listener gain as master volume); libsndfile decodes.
// Sound is optional: a manager whose device failed to open is disabled and every call quietly does nothing.
// All calls come from the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class InputStream;
class SoundManager;

// A small copyable handle on one playing channel. Once the channel has finished, been stopped or been
// taken by another sound, the handle reads as stopped and its calls do nothing.
class SoundSource {
 public:
  SoundSource() = default;

  void Pause();
  void Resume();
  bool IsPaused() const;
  // Logs "stopped", then stops the channel if this handle still has it.
  void Stop();
  bool IsStopped() const;

 private:
  friend class SoundManager;
  SoundSource(uint32_t manager_id, int channel, uint64_t serial)
      : manager_id_(manager_id), channel_(channel), serial_(serial) {}

  // The manager is looked up by id, so a handle never touches a manager that has gone; the serial
  // is unique per play in the process, so a reused channel never answers to an old handle.
  uint32_t manager_id_ = 0;
  int channel_ = -1;
  uint64_t serial_ = 0;
};

// A whole sound decoded into one OpenAL buffer, with the volume it plays at. Owned by whoever loaded it;
// must be released before its manager (if not, it only forgets its buffer).
class SoundSample {
 public:
  ~SoundSample();
  SoundSample(const SoundSample&) = delete;
  SoundSample& operator=(const SoundSample&) = delete;

  SoundSource Play(bool loop, bool start_paused);
  float GetVolume() const { return volume_; }
  // Decoded length, for tests and tools.
  double GetDuration() const { return duration_; }

 private:
  friend class SoundManager;
  SoundSample(uint32_t manager_id, unsigned buffer, float volume, double duration)
      : manager_id_(manager_id), buffer_(buffer), volume_(volume), duration_(duration) {}

  uint32_t manager_id_;
  unsigned buffer_;  // ALuint
  float volume_;
  double duration_;
};

// The audio libraries' own console output (OpenAL Soft's log, ALSA's error messages) is kept out of the
// program's output unless shown is set; a manager then logs one line of its own about the device instead. Read
// when the first manager of the process opens its device.
void SetSoundLibraryMessages(bool shown);

// "OpenAL Soft <version>" and "libsndfile <version>", as loaded.
std::vector<std::string> GetSoundLibraryVersions();

class SoundManager {
 public:
  static constexpr int kMaxChannels = 128;

  // Opens the default audio device; on any failure the manager stays disabled.
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  bool IsEnabled() const { return context_ != nullptr; }

  // Once per frame, before the window step.
  void Update();
  // Master volume: scales every channel, including those already playing.
  void SetVolume(float volume);
  float GetVolume() const { return master_volume_; }
  void PauseAll();
  void ResumeAll();
  void StopAll();
  // Channels holding a sound that has not finished (playing or paused); 0 while disabled.
  int GetNumPlayingChannels();

  // Decodes everything from the stream's position on. Null when disabled, when the stream is invalid
  // or when the data is not a whole sound libsndfile can read. keep_compressed is accepted for callers
  // written against a mixer that decodes while playing; OpenAL mixes only PCM, so sounds are always
  // decoded whole (the engine loads its short effects uncompressed anyway).
  SoundSample* LoadSound(const InputStream& stream, bool keep_compressed, float volume);
  // Whether LoadSound would accept the stream's sound, with or without a device: a program without sound can
  // still tell a missing or broken file from one that plays. Reads from the stream's position on.
  static bool IsLoadable(const InputStream& stream);

 private:
  friend class SoundSource;
  friend class SoundSample;

  struct Channel {
    unsigned source = 0;  // ALuint
    unsigned buffer = 0;  // the sample's buffer while in use
    uint64_t serial = 0;  // of the play that holds the channel
    bool in_use = false;
    bool paused = false;  // the channel's own pause, apart from PauseAll
  };

  static SoundManager* FindManager(uint32_t id);
  void MakeCurrent() const;
  // The channel a handle names, if that play still holds it and it has not finished.
  Channel* FindChannel(int index, uint64_t serial);
  bool HasFinished(Channel& channel) const;
  void Release(Channel& channel);
  SoundSource Play(unsigned buffer, float volume, bool loop, bool start_paused);
  void ForgetBuffer(unsigned buffer);

  uint32_t id_;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext, null while disabled
  float master_volume_ = 1.0f;
  bool all_paused_ = false;
  bool direct_channels_ = false;
  std::vector<Channel> channels_;
  int next_channel_ = 0;
};

// The process's sound manager, owned by the system object; null before it is made.
SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);
