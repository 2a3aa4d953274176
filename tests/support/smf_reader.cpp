/*
 * Reads a single-track Standard MIDI File from bytes: the 14-byte header, then one MTrk chunk that
 * must fill the rest of the buffer, then its events with absolute ticks. Cursor keeps a sticky ok
 * flag that any overrun clears, so the loop checks it once per event. Any mismatch, a missing
 * end-of-track or an early one, gives an empty result.
 */
#include "tests/support/smf_reader.h"

#include <cstring>

namespace {

struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t pos;
  size_t end;
  bool ok = true;
  uint8_t Byte() {
    if (pos >= end) {
      ok = false;
      return 0;
    }
    return bytes[pos++];
  }
  uint32_t Big(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
      v = (v << 8) | Byte();
    }
    return v;
  }
  // A variable-length number: seven bits a byte, with the high bit set on every byte but the last.
  // For example, 81 00 gives 128. A fifth byte fails.
  uint32_t Number() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const uint8_t b = Byte();
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) {
        return v;
      }
    }
    ok = false;
    return v;
  }
  std::vector<uint8_t> Take(uint32_t count) {
    // Written as count > end - pos so the sum cannot overflow.
    if (count > end - pos) {
      ok = false;
      return {};
    }
    std::vector<uint8_t> out(bytes.begin() + long(pos), bytes.begin() + long(pos + count));
    pos += count;
    return out;
  }
};

}  // namespace

std::optional<SmfFile> ReadSmf(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 22 || std::memcmp(bytes.data(), "MThd", 4) != 0 ||
      std::memcmp(bytes.data() + 14, "MTrk", 4) != 0) {
    return std::nullopt;
  }
  Cursor header{bytes, 4, bytes.size()};
  // The header length must be 6, which places MTrk at offset 14 and its length at 18.
  if (header.Big(4) != 6) {
    return std::nullopt;
  }
  SmfFile file;
  file.format = uint16_t(header.Big(2));
  file.tracks = uint16_t(header.Big(2));
  file.division = uint16_t(header.Big(2));
  header.pos = 18;
  const uint32_t trackLength = header.Big(4);
  // Only one track chunk is read, so its length must cover the rest of the file.
  if (trackLength != bytes.size() - 22) {
    return std::nullopt;
  }
  Cursor in{bytes, 22, bytes.size()};
  uint64_t tick = 0;
  uint8_t running = 0;
  while (in.ok && in.pos < in.end) {
    tick += in.Number();
    SmfEvent event;
    event.tick = tick;
    uint8_t status = in.Byte();
    if (status < 0x80) {
      // Running status needs an earlier channel status in 0x80..0xEF. A data byte first, or after
      // a meta or sysex event, fails.
      if (running < 0x80 || running >= 0xF0) {
        return std::nullopt;
      }
      // Steps back so the byte is read again as data.
      --in.pos;  // a data byte under running status
      status = running;
    }
    event.status = status;
    if (status == 0xFF) {
      event.metaType = in.Byte();
      event.data = in.Take(in.Number());
    } else if (status >= 0xF0) {
      event.data = in.Take(in.Number());
    } else {
      const uint8_t type = status & 0xF0;
      event.data.push_back(in.Byte());
      // Program change (0xC0) and channel pressure (0xD0) carry one data byte, and other channel
      // messages carry two.
      if (type != 0xC0 && type != 0xD0) {
        event.data.push_back(in.Byte());
      }
    }
    running = status;
    if (!in.ok) {
      return std::nullopt;
    }
    file.events.push_back(event);
    if (status == 0xFF && event.metaType == 0x2F) {
      // End of track must be the file's last byte.
      return in.pos == in.end ? std::optional(file) : std::nullopt;
    }
  }
  return std::nullopt;
}
