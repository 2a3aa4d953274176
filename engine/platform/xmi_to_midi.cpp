#include "engine/platform/xmi_to_midi.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// One event of the converted track. `data` and `dataLength` locate, inside the XMI image,
// the bytes of a meta or system event.
struct MidiEvent {
  int64_t time;
  uint32_t order;  // place in the XMI event order, which equal times keep
  uint32_t data;
  uint32_t dataLength;
  uint8_t status;
  uint8_t first;   // first data byte (the meta type of 0xFF)
  uint8_t second;  // second data byte of a two-byte channel event
  uint8_t kind;    // EventKind
};
static_assert(sizeof(MidiEvent) == 24);

enum EventKind : uint8_t { kOneByte, kTwoBytes, kMeta, kSystem };

constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
// XMI counts 120 ticks a second; the MIDI file counts 360.
constexpr int64_t kTickScale = 3;
// The largest delta a 4-byte MIDI variable-length number holds.
constexpr int64_t kMaxDelta = 0x0FFFFFFF;
// MIDI's tempo (microseconds a quarter note) while a file sets none.
constexpr uint32_t kDefaultTempo = 500000;
// The event lists a thread keeps between conversions, at most.
constexpr size_t kKeptScratchBytes = size_t{1} << 20;

// The MIDI division that plays the converted ticks at 360 a second under `tempo`.
uint16_t DivisionForTempo(uint32_t tempo) {
  return uint16_t(kTickScale * int64_t(tempo) * 3 / 25000);
}

class XmiReader {
 public:
  XmiReader(const uint8_t* image, size_t length, size_t pos)
      : image_(image), length_(length), pos_(pos) {}
  bool AtEnd() const { return pos_ >= length_; }
  size_t pos() const { return pos_; }
  std::optional<uint8_t> Byte() {
    if (pos_ >= length_) {
      return std::nullopt;
    }
    return image_[pos_++];
  }
  // A variable-length number of at most 4 bytes.
  std::optional<uint32_t> Number() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto b = Byte();
      if (!b) {
        return std::nullopt;
      }
      value = (value << 7) | (*b & 0x7F);
      if ((*b & 0x80) == 0) {
        return value;
      }
    }
    return std::nullopt;
  }
  bool Skip(uint32_t count) {
    if (count > length_ - pos_) {
      return false;
    }
    pos_ += count;
    return true;
  }

 private:
  const uint8_t* image_;
  size_t length_;
  size_t pos_;
};

class MidiWriter {
 public:
  void Byte(uint8_t b) { out_.push_back(b); }
  void Bytes(const uint8_t* data, size_t count) { out_.insert(out_.end(), data, data + count); }
  void Number(uint32_t value) {
    uint8_t buffer[4];
    int count = 0;
    buffer[count++] = value & 0x7F;
    while ((value >>= 7) != 0) {
      buffer[count++] = 0x80 | (value & 0x7F);
    }
    while (count > 0) {
      out_.push_back(buffer[--count]);
    }
  }
  void Big16(uint32_t value) {
    Byte(uint8_t(value >> 8));
    Byte(uint8_t(value));
  }
  void Big32At(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      out_[at + i] = uint8_t(value >> (24 - 8 * i));
    }
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

bool EarlierEvent(const MidiEvent& a, const MidiEvent& b) {
  return a.time < b.time || (a.time == b.time && a.order < b.order);
}

std::optional<size_t> FindEventChunk(const uint8_t* image, size_t length) {
  for (size_t i = 0; length >= 4 && i <= length - 4; ++i) {
    if (std::memcmp(image + i, "EVNT", 4) == 0) {
      return i;
    }
  }
  return std::nullopt;
}

// The event lists of the calling thread's conversions. Kept from one conversion to the next,
// so their pages are not faulted in again for every track.
struct Scratch {
  std::vector<MidiEvent> events;
  std::vector<MidiEvent> offs;

  size_t Bytes() const { return (events.capacity() + offs.capacity()) * sizeof(MidiEvent); }
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

// Frees the thread's lists when a conversion leaves them larger than what is kept.
// mend: the lists are sized for the worst case, 18 bytes a byte of image, so one 3.5 MB track
// kept 63 MB for the life of the thread.
class ScratchTrim {
 public:
  explicit ScratchTrim(Scratch& scratch) : scratch_(scratch) {}
  ~ScratchTrim() {
    if (scratch_.Bytes() > kKeptScratchBytes) {
      scratch_ = Scratch{};
    }
  }
  ScratchTrim(const ScratchTrim&) = delete;
  ScratchTrim& operator=(const ScratchTrim&) = delete;

 private:
  Scratch& scratch_;
};

// The events of a track in two lists: `events` in XMI order, whose times never fall, and
// the note-offs the note-ons imply, in the order of their note-ons.
struct ParsedTrack {
  std::vector<MidiEvent>& events;
  std::vector<MidiEvent>& offs;
  std::optional<uint32_t> tempo;
  bool endOfTrack = false;
};

// Reads the event chunk from `start`; false when an event or a delay is cut short.
bool ParseEvents(const uint8_t* image, size_t length, size_t start, ParsedTrack& track) {
  track.events.clear();
  track.offs.clear();
  // Every event takes at least 2 bytes (a note-on with its off at least 4), so neither list
  // grows while it is filled.
  track.events.reserve((length - start) / 2 + 2);
  track.offs.reserve((length - start) / 4 + 1);
  uint32_t order = 0;
  XmiReader in(image, length, start);
  int64_t time = 0;
  bool delayOpen = false;
  while (!in.AtEnd()) {
    const uint8_t status = *in.Byte();
    if (status < 0x80) {
      time += kTickScale * status;
      delayOpen = true;
      continue;
    }
    delayOpen = false;
    MidiEvent event{time, order++, 0, 0, status, 0, 0, kTwoBytes};
    const uint8_t type = status & 0xF0;
    if (status == 0xFF) {
      const auto metaType = in.Byte();
      const auto size = metaType ? in.Number() : std::nullopt;
      if (!size) {
        return false;
      }
      event.kind = kMeta;
      event.first = *metaType;
      event.data = uint32_t(in.pos());
      event.dataLength = *size;
      if (!in.Skip(*size)) {
        return false;
      }
      if (*metaType == kMetaEndOfTrack) {
        track.events.push_back(event);
        track.endOfTrack = true;
        break;
      }
      if (*metaType == kMetaTempo) {
        const uint8_t* t = image + event.data;
        const uint32_t tempo = *size == 3 ? (t[0] << 16) | (t[1] << 8) | t[2] : 0;
        // mend: a tempo of another size than 3 bytes, or below 2,778 (0 among them), gave
        // the synthesiser a tempo or division of 0, which plays the track at a pace of its
        // own (a 1 s grid of notes took 1.44 s); it is dropped like the tempo events after
        // the first.
        if (DivisionForTempo(tempo) == 0 || track.tempo) {
          continue;
        }
        track.tempo = tempo;
      }
    } else if (type == 0xF0) {
      const auto size = in.Number();
      if (!size) {
        return false;
      }
      event.kind = kSystem;
      event.data = uint32_t(in.pos());
      event.dataLength = *size;
      if (!in.Skip(*size)) {
        return false;
      }
    } else if (type == 0xC0 || type == 0xD0) {
      const auto first = in.Byte();
      if (!first) {
        return false;
      }
      event.kind = kOneByte;
      event.first = *first;
    } else {
      const auto first = in.Byte();
      const auto second = first ? in.Byte() : std::nullopt;
      if (!second) {
        return false;
      }
      event.first = *first;
      event.second = *second;
      if (type == 0x90) {
        const auto duration = in.Number();
        if (!duration) {
          return false;
        }
        MidiEvent off = event;
        off.time = time + kTickScale * int64_t(*duration);
        off.order = order++;
        off.second = 0;
        track.events.push_back(event);
        track.offs.push_back(off);
        continue;
      }
    }
    track.events.push_back(event);
  }
  return !delayOpen;  // false when the image ends inside a delay
}

}  // namespace

std::vector<uint8_t> XmiToMidi(const uint8_t* image, size_t length) {
  if (image == nullptr) {
    return {};
  }
  const auto chunk = FindEventChunk(image, length);
  if (!chunk || length - *chunk < 8) {
    return {};
  }
  Scratch& scratch = ThreadScratch();
  const ScratchTrim trim(scratch);
  std::vector<MidiEvent>& events = scratch.events;
  std::vector<MidiEvent>& offs = scratch.offs;
  ParsedTrack track{events, offs, std::nullopt, false};
  if (!ParseEvents(image, length, *chunk + 8, track) || events.empty()) {
    return {};
  }
  // The end of the track goes last, at the latest time: note-offs of notes that outlast it
  // come before it, and a track without one gets one. It is the last event read.
  MidiEvent endOfTrack{0, 0, 0, 0, 0xFF, kMetaEndOfTrack, 0, kMeta};
  if (track.endOfTrack) {
    endOfTrack = events.back();
    events.pop_back();
  }
  // The events in time order, equal times in XMI order (as a stable sort gives: an unstable
  // one may put the off of a note of duration 0 before its on). `events` is in that order
  // already, so only the offs are sorted, and the two lists are merged as they are written.
  std::sort(offs.begin(), offs.end(), EarlierEvent);
  for (const std::vector<MidiEvent>* list : {&events, &offs}) {
    if (!list->empty()) {
      endOfTrack.time = std::max(endOfTrack.time, list->back().time);
    }
  }

  // mend: without a tempo event the 1995 division was 60, which at MIDI's default tempo
  // (500,000 us a quarter) plays the 360-ticks-a-second times at a third of their speed;
  // division 180 is what a tempo of 500,000 gives.
  const uint16_t division = DivisionForTempo(track.tempo.value_or(kDefaultTempo));

  const size_t total = events.size() + offs.size() + 1;
  MidiWriter out;
  out.bytes().reserve(22 + total * 4);
  out.Bytes(reinterpret_cast<const uint8_t*>("MThd\0\0\0\6\0\0\0\1"), 12);
  out.Big16(division);
  out.Bytes(reinterpret_cast<const uint8_t*>("MTrk\0\0\0\0"), 8);
  int64_t previousTime = 0;
  uint8_t previousStatus = 0;
  size_t nextEvent = 0, nextOff = 0;
  for (size_t written = 0; written < total; ++written) {
    const MidiEvent* pick = &endOfTrack;
    if (nextEvent < events.size() &&
        (nextOff == offs.size() || !EarlierEvent(offs[nextOff], events[nextEvent]))) {
      pick = &events[nextEvent++];
    } else if (nextOff < offs.size()) {
      pick = &offs[nextOff++];
    }
    const MidiEvent& e = *pick;
    const int64_t delta = e.time - previousTime;
    if (delta > kMaxDelta) {
      return {};
    }
    out.Number(uint32_t(delta));
    previousTime = e.time;
    if (e.kind == kOneByte || e.kind == kTwoBytes) {
      if (e.status != previousStatus) {
        out.Byte(e.status);
      }
      out.Byte(e.first);
      if (e.kind == kTwoBytes) {
        out.Byte(e.second);
      }
    } else {
      out.Byte(e.status);
      if (e.kind == kMeta) {
        out.Byte(e.first);
      }
      out.Number(e.dataLength);
      out.Bytes(image + e.data, e.dataLength);
    }
    previousStatus = e.status;
  }
  std::vector<uint8_t>& bytes = out.bytes();
  out.Big32At(18, uint32_t(bytes.size() - 22));
  return std::move(bytes);
}

size_t XmiToMidiScratchBytes() { return ThreadScratch().Bytes(); }
