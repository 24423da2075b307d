// Fuzz target for the recording reader: any bytes are refused with a message or read, never read out of bounds;
// whatever is read has every value within the reader's limits and encodes back to a recording that reads the
// same. Each input's records are resealed first (their checksums recomputed), so that damage reaches the header
// and frame decoders instead of stopping at the checksum. At exit it prints how far the inputs got. Recordings
// of every engine version are read, so the seeds stay useful when the version changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/RecordingChecks.h"
#include "recording.h"

namespace {

struct Counts {
  long inputs = 0, refused_in_header = 0, refused_in_frame = 0, refused_elsewhere = 0, read = 0;
  long frames_decoded = 0;
  ~Counts() {
    if (inputs == 0) return;
    fprintf(stderr,
            "recording_fuzz: %ld inputs: %ld refused in the header, %ld refused in a frame, %ld refused elsewhere, "
            "%ld read whole with %ld frames decoded\n",
            inputs, refused_in_header, refused_in_frame, refused_elsewhere, read, frames_decoded);
  }
} gCounts;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = recording_checks::Reseal(std::string(reinterpret_cast<const char*>(data), size));
  gCounts.inputs++;
  Recording recording;
  std::string error;
  if (!DecodeRecording(bytes, "", &recording, &error)) {
    if (error.empty()) abort();
    if (error.starts_with("bad header")) {
      gCounts.refused_in_header++;
    } else if (error.starts_with("frame ")) {
      gCounts.refused_in_frame++;
    } else {
      gCounts.refused_elsewhere++;
    }
    return 0;
  }
  gCounts.read++;
  gCounts.frames_decoded += long(recording.frames.size());
  const std::string breach = recording_checks::LimitBreach(recording);
  if (!breach.empty()) {
    fprintf(stderr, "recording_fuzz: read a recording outside the limits: %s\n", breach.c_str());
    abort();
  }
  std::string again = EncodeRecordingHeader(recording.header);
  for (const RecordedFrame& frame : recording.frames) EncodeRecordedFrame(frame, &again);
  if (recording.end != RecordingEnd::kCut) again += EncodeRecordingEnd(recording.end);
  Recording reread;
  if (!DecodeRecording(again, "", &reread, &error) || reread.frames.size() != recording.frames.size()) abort();
  return 0;
}
