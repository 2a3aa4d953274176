// The XMI converter against hand-written MIDI bytes, its refusals of damaged images, and a
// seeded property check read back through the fixture kit's own MIDI reader.
#include "engine/platform/xmi_to_midi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/smf_reader.h"
#include "tests/support/xmi_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A whole format-0 file around the track bytes.
Bytes Midi(uint16_t division, const Bytes& track) {
  // Header chunk: length 6, format 0, one track, then the division in big-endian order; e.g. 360
  // is 0x01, 0x68.
  Bytes out = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division >> 8), uint8_t(division),
      'M', 'T', 'r', 'k'};
  const auto n = uint32_t(track.size());
  // The track length, big-endian in four bytes, comes before the track bytes.
  out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

// Converts a whole image; an empty result means the image was refused.
Bytes Convert(const Bytes& image) { return XmiToMidi(image.data(), image.size()); }

// Delta 0, then the end-of-track meta event FF 2F 00.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// a is taken by value, so the caller's bytes stay as they were.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(XmiToMidiTest, ConvertsEventsToTheExpectedBytes) {
  struct Case {
    const char* name;
    XmiBuilder xmi;
    uint16_t division;
    Bytes track;
  };
  // The expected bytes show XMI ticks tripled in MIDI: a delay of 10 becomes delta 0x1E = 30 and a
  // duration of 1 becomes 3; note-offs are written as the note's status with velocity 0, under
  // running status.
  const Case cases[] = {
      {"duration 0: the on before its off, at the same time",
       XmiBuilder().NoteOn(0, 60, 100, 0).EndOfTrack(), 180,
       Cat({0x00, 0x90, 0x3C, 0x64, 0x00, 0x3C, 0x00}, kEnd)},
      {"two tempos: only the first reaches the file",
       XmiBuilder().Tempo(500000).Delay(10).Tempo(250000).NoteOn(0, 60, 100, 1).EndOfTrack(), 180,
       Cat({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x1E, 0x90, 0x3C, 0x64, 0x03, 0x3C, 0x00},
           kEnd)},
      {"tempo 1,000,000 gives division 360", XmiBuilder().Tempo(1000000).Program(0, 5).EndOfTrack(),
       360, Cat({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xC0, 0x05}, kEnd)},
      {"no tempo gives division 180", XmiBuilder().Program(1, 7).EndOfTrack(), 180,
       Cat({0x00, 0xC1, 0x07}, kEnd)},
      {"tempo 0 is dropped", XmiBuilder().Tempo(0).Program(1, 7).EndOfTrack(), 180,
       Cat({0x00, 0xC1, 0x07}, kEnd)},
      {"a 2-byte tempo is dropped and the next one counts",
       XmiBuilder().Meta(0x51, {0x07, 0xA1}).Tempo(1000000).EndOfTrack(), 360,
       Cat({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, kEnd)},
      {"running status, broken by a meta event",
       XmiBuilder()
           .Controller(0, 7, 100)
           .Controller(0, 10, 64)
           .Meta(0x01, {'a'})
           .Controller(0, 7, 90)
           .EndOfTrack(),
       180,
       Cat({0x00, 0xB0, 0x07, 0x64, 0x00, 0x0A, 0x40, 0x00, 0xFF, 0x01, 0x01, 0x61, 0x00, 0xB0,
            0x07, 0x5A},
           kEnd)},
      {"a 4-byte duration",
       XmiBuilder().NoteOn(0, 60, 100, 0x200000).EndOfTrack(),
       180,
       {0x00, 0x90, 0x3C, 0x64, 0x83, 0x80, 0x80, 0x00, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}},
      {"delay runs add up", XmiBuilder().Delay(256).Program(0, 5).EndOfTrack(), 180,
       Cat({0x86, 0x00, 0xC0, 0x05}, kEnd)},
      {"an event ending at the image end; the end of track is added", XmiBuilder().Program(0, 5),
       180, Cat({0x00, 0xC0, 0x05}, kEnd)},
      {"a note-off after the end of track comes before it",
       XmiBuilder().NoteOn(0, 60, 100, 10).EndOfTrack().Raw({0x90}), 180,
       Cat({0x00, 0x90, 0x3C, 0x64, 0x1E, 0x3C, 0x00}, kEnd)},
      {"system exclusive and pitch bend",
       XmiBuilder().SysEx({0x41, 0x10, 0xF7}).PitchBend(2, 0, 64).EndOfTrack(), 180,
       Cat({0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7, 0x00, 0xE2, 0x00, 0x40}, kEnd)},
  };
  // In the 4-byte case the duration 0x200000 triples to 0x600000, which as a variable-length
  // number is 83 80 80 00; the delay of 256 becomes 768, written 86 00.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both image forms the builder makes must give the same file; the division follows the first
    // kept tempo as tempo × 180 / 500,000, so 1,000,000 gives 360 and no tempo gives 180.
    EXPECT_EQ(Convert(c.xmi.Build()), Midi(c.division, c.track));
    EXPECT_EQ(Convert(c.xmi.BuildBare()), Midi(c.division, c.track));
  }
}

TEST(XmiToMidiTest, RefusesDamagedImagesWithoutReadingPastThem) {
  struct Case {
    const char* name;
    Bytes image;
  };
  // An EVNT chunk that claims 9 bytes; each case then supplies fewer, ending partway through an
  // event.
  const Bytes evnt = {'E', 'V', 'N', 'T', 0, 0, 0, 9};
  // An EVNT tag in the last 7 bytes lacks room for its length; a tripled delta of 0x0FFFFFFF
  // exceeds 0x0FFFFFFF, the largest value that four MIDI length bytes hold.
  const Case cases[] = {
      {"no EVNT", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 0xC0, 0x05}},
      {"EVNT in the last 7 bytes", {0, 0, 'E', 'V', 'N', 'T', 0, 0, 0}},
      {"EVNT and length only", evnt},
      {"cut in a delay", Cat(evnt, {0xC0, 0x05, 0x05})},
      {"cut in a duration", Cat(evnt, {0x90, 0x3C, 0x64, 0x81})},
      {"cut in a note", Cat(evnt, {0x90, 0x3C})},
      {"cut in a meta length", Cat(evnt, {0xFF, 0x01, 0x80})},
      {"cut in meta data", Cat(evnt, {0xFF, 0x01, 0x05, 'a'})},
      {"cut in system data", Cat(evnt, {0xF0, 0x03, 0x41})},
      {"a 5-byte duration", Cat(evnt, {0x90, 0x3C, 0x64, 0x81, 0x80, 0x80, 0x80, 0x00})},
      {"a delta beyond 4 MIDI bytes", XmiBuilder().NoteOn(0, 60, 100, 0x0FFFFFFF).BuildBare()},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size copy, so that the sanitiser sees any read past the image.
    auto image = std::make_unique<uint8_t[]>(c.image.size());
    std::copy(c.image.begin(), c.image.end(), image.get());
    EXPECT_TRUE(XmiToMidi(image.get(), c.image.size()).empty());
  }
  // A null image with a non-zero size is refused too.
  EXPECT_TRUE(XmiToMidi(nullptr, 10).empty());
}

// The tempo in force at the file's start: its first tempo event, else MIDI's 500,000.
uint32_t StartTempo(const SmfFile& smf) {
  // Tempo events that do not hold exactly three bytes are passed over.
  for (const SmfEvent& e : smf.events) {
    if (e.status == 0xFF && e.metaType == 0x51 && e.data.size() == 3) {
      // Microseconds per quarter note, as a big-endian 24-bit value.
      return uint32_t(e.data[0]) << 16 | uint32_t(e.data[1]) << 8 | e.data[2];
    }
  }
  return 500000;
}

// Counts tempo events of any length, unlike StartTempo.
size_t TempoEvents(const SmfFile& smf) {
  return size_t(std::count_if(smf.events.begin(), smf.events.end(), [](const SmfEvent& e) {
    return e.status == 0xFF && e.metaType == 0x51;
  }));
}

// A note of 120 XMI ticks lasts one second, whatever the tempo: a tempo whose division would
// be 0 is dropped (a later one may count), one that gives division 1 or more is kept.
TEST(XmiToMidiTest, ATempoIsKeptOnlyWhenItGivesADivision) {
  struct Case {
    std::vector<uint32_t> tempos;
    uint16_t division;
    size_t tempoEvents;
  };
  // 2,777 × 180 / 500,000 is 0.99 and truncates to 0, so that tempo is dropped and 180 stays;
  // 2,778 gives exactly 1; 0xFFFFFF gives 6,039.
  const Case cases[] = {
      {{1}, 180, 0},
      {{2777}, 180, 0},
      {{2778}, 1, 1},
      {{2777, 2778}, 1, 1},
      {{500000}, 180, 1},
      {{0xFFFFFF}, 6039, 1},
      {{2777, 1000000}, 360, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tempos));
    XmiBuilder xmi;
    for (uint32_t tempo : c.tempos) {
      xmi.Tempo(tempo);
    }
    // A note of 120 XMI ticks, one second long, followed by the end of track.
    const auto smf = ReadSmf(Convert(xmi.NoteOn(0, 60, 100, 120).EndOfTrack().Build()));
    ASSERT_TRUE(smf.has_value());
    EXPECT_EQ(smf->division, c.division);
    EXPECT_EQ(TempoEvents(*smf), c.tempoEvents);
    // The note-off is the next-to-last event, just before the end of track.
    ASSERT_GE(smf->events.size(), 2u);
    // E.g. at tempo 1,000,000, the off at 360 ticks over division 360 is one quarter note, lasting
    // 1,000,000 µs, which is one second.
    const double quarters = double(smf->events[smf->events.size() - 2].tick) / smf->division;
    EXPECT_NEAR(quarters * StartTempo(*smf) / 1e6, 1.0, 0.001);
  }
}

// A large track is converted as a small one is, before and after it, and its event lists are
// not kept beyond 1 MiB, whether the conversion succeeds or refuses the image.
TEST(XmiToMidiTest, ALargeTrackLeavesAtMostOneMebibyteOfEventLists) {
  const Bytes small = XmiBuilder().Tempo(500000).NoteOn(0, 60, 100, 120).EndOfTrack().Build();
  const Bytes smallMidi = Convert(small);
  XmiBuilder notes;
  // 20,000 notes that cycle through channels, keys and durations up to 499, with delays of 0 to 2.
  for (int i = 0; i < 20000; ++i) {
    notes.Delay(i % 3).NoteOn(uint8_t(i % 16), uint8_t(i % 128), 100, uint32_t(i % 500));
  }
  const Bytes largeImage = XmiBuilder(notes).EndOfTrack().Build();
  const Bytes largeMidi = Convert(largeImage);
  const auto largeSmf = ReadSmf(largeMidi);
  ASSERT_TRUE(largeSmf.has_value());
  // An on and an off for each note, plus the end of track: 2 × 20,000 + 1.
  ASSERT_EQ(largeSmf->events.size(), 40001u);
  EXPECT_LE(XmiToMidiScratchBytes(), size_t{1} << 20);
  // Converting the same large image again, after the scratch was trimmed, gives the same bytes.
  EXPECT_EQ(Convert(largeImage), largeMidi);
  EXPECT_EQ(Convert(small), smallMidi);
  EXPECT_GT(XmiToMidiScratchBytes(), 0u) << "a small track's lists are kept";

  const Bytes refused = notes.Raw({0x05}).BuildBare();  // ends inside a delay
  // The refused image ends inside a delay, so nothing is returned, yet the scratch limit still
  // holds and a small conversion afterwards is unchanged.
  EXPECT_TRUE(Convert(refused).empty());
  EXPECT_LE(XmiToMidiScratchBytes(), size_t{1} << 20);
  EXPECT_EQ(Convert(small), smallMidi);
}

// Seeded random tracks: every event is at 3 times its XMI time, a note's off at t + 3 d,
// events of equal time in their XMI order, and the end of track last.
TEST(XmiToMidiTest, RandomTracksKeepEveryEventAtThreeTimesItsTime) {
  // Forty seeds, each a fixed mt19937 sequence, so any failure repeats.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    XmiBuilder xmi;
    struct Expected {
      uint64_t tick;
      Bytes bytes;  // status and data
    };
    std::vector<Expected> expected;
    uint64_t time = 0;
    for (int i = 0, n = 1 + int(random() % 300); i < n; ++i) {
      // About a quarter of the events get a delay below 400; the rest share the previous event's
      // time.
      const uint32_t delay = random() % 4 == 0 ? random() % 400 : 0;
      xmi.Delay(delay);
      time += delay;
      const uint8_t channel = uint8_t(random() % 16);
      const uint8_t a = uint8_t(random() % 128), b = uint8_t(random() % 128);
      switch (random() % 3) {
        case 0: {
          // A third of the notes have duration 0, so their off shares the on's tick.
          const uint32_t duration = random() % 3 == 0 ? 0 : random() % 5000;
          xmi.NoteOn(channel, a, b, duration);
          expected.push_back({3 * time, {uint8_t(0x90 | channel), a, b}});
          // The off is listed right after its on, so for duration 0 the stable sort keeps it after
          // the on, as the converter must.
          expected.push_back({3 * (time + duration), {uint8_t(0x90 | channel), a, 0}});
          break;
        }
        case 1:
          xmi.Controller(channel, a, b);
          expected.push_back({3 * time, {uint8_t(0xB0 | channel), a, b}});
          break;
        default:
          xmi.Program(channel, a);
          expected.push_back({3 * time, {uint8_t(0xC0 | channel), a}});
      }
    }
    // Even seeds end with an explicit end of track; odd seeds rely on the converter to add one.
    if (seed % 2 == 0) {
      xmi.EndOfTrack();
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Expected& x, const Expected& y) { return x.tick < y.tick; });
    // Without an end of track an odd chunk's IFF pad byte would read as a cut delay.
    const auto smf = ReadSmf(Convert(seed % 2 == 0 ? xmi.Build() : xmi.BuildBare()));
    ASSERT_TRUE(smf.has_value());
    EXPECT_EQ(smf->format, 0);
    EXPECT_EQ(smf->tracks, 1);
    EXPECT_EQ(smf->division, 180);
    // One more event than expected: the end of track.
    ASSERT_EQ(smf->events.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
      Bytes got = {smf->events[i].status};
      got.insert(got.end(), smf->events[i].data.begin(), smf->events[i].data.end());
      ASSERT_EQ(smf->events[i].tick, expected[i].tick) << i;
      ASSERT_EQ(got, expected[i].bytes) << i;
    }
    // The end of track sits at the last event's tick, with no delay after it.
    EXPECT_EQ(smf->events.back().tick, expected.back().tick);
  }
}

}  // namespace
