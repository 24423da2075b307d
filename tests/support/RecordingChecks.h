// RecordingChecks: for the recording reader's damage test and its fuzz target. Reseal recomputes the checksum
// of every record, so that damaged bytes get past the checksum into the header and frame decoders; LimitBreach
// says which value of a read recording lies outside the limits the reader promises to enforce.
#pragma once

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "recording.h"

namespace recording_checks {

// Reads a varint at *at (below end); false when it does not end in time.
inline bool ReadVarint(const std::string& bytes, size_t* at, uint64_t* value) {
  *value = 0;
  for (int shift = 0; shift < 64 && *at < bytes.size(); shift += 7) {
    const uint8_t byte = uint8_t(bytes[(*at)++]);
    *value |= uint64_t(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// Rewrites the CRC after each record (the header and each frame) that the framing still finds whole; stops at
// the end mark or where the framing itself is broken.
inline std::string Reseal(std::string bytes) {
  auto seal = [&bytes](size_t* at) {
    uint64_t length = 0;
    if (!ReadVarint(bytes, at, &length) || length > bytes.size() || bytes.size() - *at < length + 4) return false;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + *at), uInt(length)));
    *at += length;
    for (int i = 0; i < 4; ++i) bytes[(*at)++] = char(uint8_t(crc >> (8 * i)));
    return true;
  };
  size_t at = 8 + 4;  // the magic and the format
  if (bytes.size() < at || !seal(&at)) return bytes;
  while (at < bytes.size() && bytes[at] == 'F') {
    ++at;
    if (!seal(&at)) break;
  }
  return bytes;
}

// The first value of a recording the reader accepted that lies outside the reader's limits, in words; "" when
// every value is within them.
inline std::string LimitBreach(const Recording& r) {
  using namespace recording_limits;
  const RecordingHeader& h = r.header;
  if (h.width < 1 || h.width > kMaxWindowSide || h.height < 1 || h.height > kMaxWindowSide) return "header size";
  if (h.first_frame < 1) return "first frame number";
  if (h.script_args.size() > kMaxArgs) return "argument count";
  if (h.engine_version.size() > kMaxString) return "engine version length";
  for (const std::string& arg : h.script_args)
    if (arg.size() > kMaxString) return "argument length";
  bool has_time = false;
  int64_t first_time = 0, latest_time = 0, step_ms = 0, motion_x = 0, motion_y = 0;
  for (size_t f = 0; f < r.frames.size(); ++f) {
    const RecordedFrame& frame = r.frames[f];
    const std::string where = "frame " + std::to_string(f + 1) + ": ";
    if (frame.crashed && f + 1 != r.frames.size()) return where + "a frame after the crash";
    for (double value : frame.outside_reads)
      if (!std::isfinite(value)) return where + "outside read";
    for (const WindowStepInput& step : frame.steps) {
      if (step.dt < 0 || step.dt > kMaxStepMs) return where + "step time";
      if (step.width < 0 || step.width > kMaxWindowSide || step.height < 0 || step.height > kMaxWindowSide)
        return where + "window size";
      if (std::abs(int64_t(step.client_x)) > kMaxCoordinate || std::abs(int64_t(step.client_y)) > kMaxCoordinate)
        return where + "window position";
      if (step.num_joysticks < 0 || step.num_joysticks > kMaxJoysticks) return where + "joystick count";
      if (step.reports.empty()) return where + "a step without reports";
      step_ms += step.dt;
      for (const OsInputEvent& report : step.reports) {
        if (report.key != kNoKey) {
          const Key& key = report.key;
          const bool valid = key.device == kDeviceKeyboard
                                 ? key.index >= 0 && key.index < kNumKeyboardKeys
                                 : key.device >= 0 && key.device < kMaxJoysticks && key.index >= 0 &&
                                       key.index < kNumJoystickKeys;
          if (!valid) return where + "report key";
          if (!(std::fabs(report.amount) <= kMaxAmount)) return where + "report amount";
          if (!report.text.empty()) return where + "text in a key report";
        } else {
          if (std::abs(int64_t(report.dx)) > kMaxMotion || std::abs(int64_t(report.dy)) > kMaxMotion)
            return where + "mouse motion";
          motion_x += std::abs(int64_t(report.dx));
          motion_y += std::abs(int64_t(report.dy));
          if (motion_x > kMaxTotalMotion || motion_y > kMaxTotalMotion) return where + "total mouse motion";
          if (report.text.size() > size_t(kMaxReportText)) return where + "typed text length";
        }
        if (std::abs(int64_t(report.time)) > kMaxTime) return where + "report time";
        if (std::abs(int64_t(report.cursor_x)) > kMaxCoordinate || std::abs(int64_t(report.cursor_y)) > kMaxCoordinate)
          return where + "pointer position";
        if (!has_time) {
          has_time = true;
          first_time = latest_time = report.time;
        }
        if (report.time > latest_time) latest_time = report.time;
        if (latest_time - first_time > step_ms + kTimeSlackMs) return where + "report times ahead of the steps";
      }
    }
  }
  const bool crashed = !r.frames.empty() && r.frames.back().crashed;
  if (crashed && r.end == RecordingEnd::kFinished) return "an end mark that does not fit the crashed frame";
  return "";
}

}  // namespace recording_checks
