/*
 * Composes XMI event bytes in events_ through chainable calls, each of which appends and returns
 * the builder. Build nests EVNT, after a fixed TIMB chunk, inside FORM XMID inside a CAT, preceded
 * by a FORM XDIR with a fixed INFO chunk. BuildBare writes only the EVNT id, its length and the
 * bytes. Chunk sizes are big-endian.
 */
#include "tests/support/xmi_builder.h"

#include <cstring>

namespace {

void Put(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(uint8_t(id[i]));
  }
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(uint8_t(v >> shift));
  }
}

// The size field counts only the body; an odd body gets one pad byte after it, so the next chunk
// starts on an even offset.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  Put(out, id);
  PutBig32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) {
    out.push_back(0);
  }
}

}  // namespace

// Seven bits per byte, most significant group first, with the high bit set on every byte but the
// last. For 300: the low group 0x2C is pushed, then 2 as 0x82, and the reversal gives 0x82 0x2C.
std::vector<uint8_t> XmiBuilder::Number(uint32_t value) {
  std::vector<uint8_t> reversed{uint8_t(value & 0x7F)};
  while ((value >>= 7) != 0) {
    reversed.push_back(uint8_t(0x80 | (value & 0x7F)));
  }
  return {reversed.rbegin(), reversed.rend()};
}

// A run of bytes, each at most 0x7F, that the reader adds up. For 300 ticks this writes 0x7F,
// 0x7F, then 0x2E; zero ticks writes nothing.
XmiBuilder& XmiBuilder::Delay(uint32_t ticks) {
  while (ticks > 0x7F) {
    events_.push_back(0x7F);
    ticks -= 0x7F;
  }
  if (ticks > 0) {
    events_.push_back(uint8_t(ticks));
  }
  return *this;
}

// The high bit is masked off, so the byte is always taken as a delay, even when it is zero.
XmiBuilder& XmiBuilder::DelayByte(uint8_t value) {
  events_.push_back(value & 0x7F);
  return *this;
}

XmiBuilder& XmiBuilder::NoteOn(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t duration) {
  Raw({uint8_t(0x90 | (channel & 0x0F)), note, velocity});
  return Raw(Number(duration));
}

XmiBuilder& XmiBuilder::Controller(uint8_t channel, uint8_t controller, uint8_t value) {
  return Raw({uint8_t(0xB0 | (channel & 0x0F)), controller, value});
}

XmiBuilder& XmiBuilder::Program(uint8_t channel, uint8_t program) {
  return Raw({uint8_t(0xC0 | (channel & 0x0F)), program});
}

XmiBuilder& XmiBuilder::PitchBend(uint8_t channel, uint8_t low, uint8_t high) {
  return Raw({uint8_t(0xE0 | (channel & 0x0F)), low, high});
}

// A three-byte big-endian meta event of type 0x51; bits above 24 are dropped.
XmiBuilder& XmiBuilder::Tempo(uint32_t us) {
  return Meta(0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

XmiBuilder& XmiBuilder::Meta(uint8_t type, const std::vector<uint8_t>& data) {
  Raw({0xFF, type});
  Raw(Number(uint32_t(data.size())));
  return Raw(data);
}

XmiBuilder& XmiBuilder::SysEx(const std::vector<uint8_t>& data) {
  Raw({0xF0});
  Raw(Number(uint32_t(data.size())));
  return Raw(data);
}

XmiBuilder& XmiBuilder::EndOfTrack() { return Meta(0x2F, {}); }

XmiBuilder& XmiBuilder::Raw(std::initializer_list<uint8_t> bytes) {
  events_.insert(events_.end(), bytes.begin(), bytes.end());
  return *this;
}

XmiBuilder& XmiBuilder::Raw(const std::vector<uint8_t>& bytes) {
  events_.insert(events_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<uint8_t> XmiBuilder::Build() const {
  std::vector<uint8_t> xdir;
  Put(xdir, "XDIR");
  PutChunk(xdir, "INFO", {1, 0});
  std::vector<uint8_t> xmid;
  Put(xmid, "XMID");
  PutChunk(xmid, "TIMB", {1, 0, 0, 0});
  PutChunk(xmid, "EVNT", events_);
  std::vector<uint8_t> cat;
  Put(cat, "XMID");
  PutChunk(cat, "FORM", xmid);
  std::vector<uint8_t> image;
  PutChunk(image, "FORM", xdir);
  PutChunk(image, "CAT ", cat);
  return image;
}

// Unlike Build, no pad byte follows an odd event count.
std::vector<uint8_t> XmiBuilder::BuildBare() const {
  std::vector<uint8_t> image;
  Put(image, "EVNT");
  PutBig32(image, uint32_t(events_.size()));
  image.insert(image.end(), events_.begin(), events_.end());
  return image;
}
