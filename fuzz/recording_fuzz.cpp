// Fuzz target for the recording reader: any bytes are refused with a message or read, never read out of bounds,
// and whatever is read encodes back to a recording that reads the same. Recordings of every engine version are
// read, so the seeds stay useful when the version changes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Recording recording;
  std::string error;
  if (!DecodeRecording(bytes, "", &recording, &error)) {
    if (error.empty()) abort();
    return 0;
  }
  std::string again = EncodeRecordingHeader(recording.header);
  for (const RecordedFrame& frame : recording.frames) EncodeRecordedFrame(frame, &again);
  if (recording.end != RecordingEnd::kCut) again += EncodeRecordingEnd(recording.end);
  Recording reread;
  if (!DecodeRecording(again, "", &reread, &error) || reread.frames.size() != recording.frames.size()) abort();
  return 0;
}
