// The film player on films the fixture kit writes: decoded frames against the pictures the
// test drew, palette chunks, pacing, the event script's sound and subtitle commands, skips,
// and damaged films that stop cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/game_options.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/film/film_events.h"
#include "engine/ui/film/film_player.h"
#include "engine/ui/frontend/config_dat.h"
#include "tests/support/flic_writer.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/log_capture.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/palette_fixture.h"

namespace {

using Raw = std::vector<uint8_t>;
// Frame-clock units per millisecond: a present's time minus start_, divided by kMs, gives whole
// milliseconds.
constexpr int64_t kMs = 10000;  // frame-clock units

// Rows of a ramp with a box that moves with `step` and marks on the last column that move
// with it: every frame differs from the last in a few rows and columns.
FlicPicture Drawn(uint16_t width, uint16_t height, int step) {
  // The product is taken in size_t, so it cannot overflow int.
  FlicPicture picture{width, height, Raw(std::size_t{width} * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The box moves 3 columns right and 2 rows down with each step.
      const bool box = x >= 3 * step && x < 3 * step + 9 && y >= 2 * step && y < 2 * step + 5;
      const bool edge = x == width - 1 && y % 4 == step % 4;
      // Box values from 200, edge values from 150 and ramp values in 0..49 never meet over the
      // five steps used, so a misplaced pixel always shows.
      picture.pixels[std::size_t(y) * width + x] =
          static_cast<uint8_t>(box    ? 200 + step
                               : edge ? 150 + step
                                      : (x / 7 + y / 3) % 50);
    }
  }
  return picture;
}

// Fixture that plays films into a 320 x 260 screen and records every present. Its sleep hook
// advances the clock and can inject input at a chosen time, so pacing and skipping are checked
// without real waits.
class FilmPlayer : public PaletteTest {
 protected:
  FilmPlayer() {
    ScreenMode = 1;
    // A delay of 5 spaces the shown frames 42 ms apart.
    FrameDelay = 5;
    // -1 means that no input is scheduled.
    gKeyAt = -1;
    FrontEndData.digitalSound = 1;
    SubtitlesEnabled = 1;
    SetSleepHook(&SleepWithInput);
    // Every present from the player lands in Capture, which copies the whole screen and the film
    // palette at that moment.
    SetFrameOutput({[this](const uint8_t* buffer) { Capture(buffer); }, {}});
  }
  // FrameDelay is put back because a script can change it, and that change outlasts the film.
  ~FilmPlayer() override {
    FrameDelay = 5;
    ClearSubtitleState();
    SubtitlesEnabled = 1;
    FrontEndData = frontEnd_;
    LastKeyScan = 0;
    WindowCloseRequested = 0;
    PointerButtons = PointerButtonsRecord{};
    MenuFont = menuFont_;
  }

  // One present: whether it re-presented the last frame, when, from where in the buffer,
  // the whole buffer and the film palette then.
  struct Present {
    bool again;
    int64_t time;
    // The distance from the screen's start to the buffer handed over, or 0 for a re-present; a
    // frame shown from row 31 has offset 9920.
    std::ptrdiff_t offset;
    Raw pixels;
    Raw palette;
  };
  void Capture(const uint8_t* buffer) {
    const uint8_t* screen = screen_.target.pixels();
    // A null buffer marks a re-present of the frame already shown.
    presents_.push_back({buffer == nullptr, gNow, buffer == nullptr ? 0 : buffer - screen,
                         Raw(screen, screen + screen_.target.size()),
                         Raw(FilmPalette, FilmPalette + 768)});
  }
  // The presents that showed a frame (not the re-present before a palette change).
  std::vector<Present> Shown() const {
    std::vector<Present> shown;
    for (const Present& present : presents_) {
      if (!present.again) {
        shown.push_back(present);
      }
    }
    return shown;
  }

  // start_ is taken just before playing, so present times are measured from this call.
  void Play(const Raw& film, uint16_t skippable = 1, std::span<const MovieEvent> script = {}) {
    start_ = gNow;
    // The film is written to the CD directory as FILM.DAT and then played by its path.
    PlayMovie(skippable, script, cd_.Write("FILM.DAT", film).c_str());
  }
  // The picture is read as packed width x height bytes from the screen's start, so a picture
  // narrower than 320 is compared without the rest of the buffer.
  static Raw Canvas(const Present& present, const FlicPicture& picture) {
    return Raw(present.pixels.begin(),
               present.pixels.begin() + std::ptrdiff_t(picture.width) * picture.height);
  }

  // Input that arrives while the player waits: at frame-clock time gKeyAt the action runs.
  static void SleepWithInput(unsigned ms) {
    AdvancingSleep(ms);
    if (gKeyAt >= 0 && gNow >= gKeyAt) {
      // Disarmed before the action runs, so the input fires only once per case.
      gKeyAt = -1;
      gInput();
    }
  }
  static inline int64_t gKeyAt = -1;
  static inline std::function<void()> gInput;

  // 260 rows leave room below a 200-row picture for the subtitle strip, which uses rows 201 to 240
  // in the strip test.
  InstalledScreen screen_{320, 260};
  std::vector<Present> presents_;
  int64_t start_ = 0;

 private:
  // Saved at construction and written back by the destructor.
  FrontEndDataRecord frontEnd_ = FrontEndData;
  SpriteDescriptor* menuFont_ = MenuFont;
};

// Each case encodes five pictures: a whole first frame, then a chunk per frame built from the
// previous picture. Each shown frame must equal its picture.
TEST_F(FilmPlayer, EachChunkTypeDecodesToThePicturesDrawn) {
  using Whole = std::function<std::vector<FlicChunk>(const FlicPicture&)>;
  using Delta = std::function<FlicChunk(const FlicPicture&, const FlicPicture&)>;
  const Whole byteRun = [](const FlicPicture& p) { return std::vector{FlicByteRunChunk(p)}; };
  const Whole copy = [](const FlicPicture& p) { return std::vector{FlicCopyChunk(p)}; };
  // A copy, then black over it: the first picture is all 0.
  const Whole black = [](const FlicPicture& p) {
    return std::vector{FlicCopyChunk(p), FlicBlackChunk()};
  };
  struct Case {
    const char* name;
    uint16_t width, height;
    Whole first;
    Delta next;
    bool blackFirst;
  };
  const Case cases[] = {
      {"byte run, then byte deltas", 320, 200, byteRun, FlicByteDeltaChunk, false},
      {"copy, then word deltas", 320, 200, copy, FlicWordDeltaChunk, false},
      {"odd width: word deltas set the last pixel by its own word", 63, 41, byteRun,
       FlicWordDeltaChunk, false},
      {"black, then byte runs of whole pictures", 100, 50, black,
       [](const FlicPicture&, const FlicPicture& p) { return FlicByteRunChunk(p); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presents_.clear();
    std::vector<FlicPicture> pictures;
    for (int step = 0; step < 5; ++step) {
      pictures.push_back(Drawn(c.width, c.height, step));
    }
    if (c.blackFirst) {
      // In the black case, picture 0 is expected to be all zero because the black chunk follows
      // the copy.
      std::fill(pictures[0].pixels.begin(), pictures[0].pixels.end(), 0);
    }
    FlicWriter film(c.width, c.height);
    // The first frame always encodes step 0 as drawn, even when the expected picture is zeroed.
    film.Frame(c.first(Drawn(c.width, c.height, 0)));
    for (std::size_t i = 1; i < pictures.size(); ++i) {
      // Each chunk is built from the expected previous picture, which is the state the decoder
      // must already hold.
      film.Frame({c.next(pictures[i - 1], pictures[i])});
    }
    film.Frame({});  // the last frame is not shown
    Play(film.Bytes());
    const std::vector<Present> shown = Shown();
    // One frame is shown per picture; the empty trailing frame adds none.
    ASSERT_EQ(shown.size(), pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(Canvas(shown[i], pictures[i]), pictures[i].pixels) << "frame " << i;
    }
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

// Chunks written byte by byte for the cases the format's description singles out, each
// decoded over a 8 x 4 picture of 0x11.
TEST_F(FilmPlayer, HandCodedChunksFollowTheFormatsCornerCases) {
  struct Case {
    const char* name;
    uint16_t type;
    Raw data;
    Raw expected;
  };
  // The row that every line of the byte-run case decodes to.
  const Raw row = {1, 2, 9, 9, 9, 4, 5, 6};
  Raw runs;
  for (int y = 0; y < 4; ++y) {
    // The unused count, two literals, three repeats, three literals.
    runs.insert(runs.end(), {0, 0xFE, 1, 2, 3, 9, 0xFD, 4, 5, 6});
  }
  Raw fourRows;
  for (int y = 0; y < 4; ++y) {
    fourRows.insert(fourRows.end(), row.begin(), row.end());
  }
  const Raw base(32, 0x11);
  // Builds a copy of the 0x11 picture with single offsets changed, where offset = row x 8 +
  // column.
  auto with = [&](std::initializer_list<std::pair<int, uint8_t>> pixels) {
    Raw out = base;
    for (const auto& [at, value] : pixels) {
      out[std::size_t(at)] = value;
    }
    return out;
  };
  // In the word delta, offsets 18..21 are row 2 from column 2, 24..29 are the pair repeated at the
  // start of row 3, and 31 is row 3's last pixel. In the byte delta, 11 and 12 sit on row 1, and
  // 16..23 fill row 2.
  const Case cases[] = {
      {"byte run: counts -2 and 3 give two literals and three copies", 15, runs, fourRows},
      {"word delta: 0xFFFE skips two lines uncounted; a last-pixel word; repeated pairs",
       7,
       {2,    0,                                 // two lines
        0xFE, 0xFF, 1, 0, 2, 2,    7, 8, 9, 10,  // skip 2, one packet: skip 2, two pairs
        0x33, 0x80, 1, 0, 0, 0xFD, 5, 6},  // last pixel 0x33, one packet: pair 5 6 three times
       with({{18, 7},
             {19, 8},
             {20, 9},
             {21, 10},
             {24, 5},
             {25, 6},
             {26, 5},
             {27, 6},
             {28, 5},
             {29, 6},
             {31, 0x33}})},
      {"byte delta: from line 1, a skip and literals, then a repeat across the row",
       12,
       {1, 0, 2, 0, 1, 3, 2, 4, 4, 2, 0, 0xF8, 7, 0, 0},
       with({{11, 4},
             {12, 4},
             {16, 7},
             {17, 7},
             {18, 7},
             {19, 7},
             {20, 7},
             {21, 7},
             {22, 7},
             {23, 7}})},
      {"black clears the picture", 13, {}, Raw(32, 0)},
      {"a postage stamp is skipped", 18, {1, 2, 3, 4}, base},
      {"an unknown chunk type is skipped", 99, {0xFF, 0xFF}, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presents_.clear();
    FlicWriter film(8, 4);
    // Each case frame copies the 0x11 picture first and then applies its chunk; the empty second
    // frame is the last, unshown one.
    film.Frame({FlicCopyChunk({8, 4, base}), {c.type, c.data}}).Frame({});
    Play(film.Bytes());
    const std::vector<Present> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    // Only the 32 picture bytes are compared.
    EXPECT_EQ(Raw(shown[0].pixels.begin(), shown[0].pixels.begin() + 32), c.expected);
  }
}

// Palette chunks update both the film palette and the platform palette. A frame that carries one
// is preceded by a re-present of the old picture.
TEST_F(FilmPlayer, PaletteChunksChangeTheFilmPaletteAndTheScreens) {
  const Palette full = CodedPalette(1);
  Raw two = {60, 61, 62, 50, 51, 52};
  FlicWriter film(8, 4);
  film.Frame({FlicPaletteChunk({{0, full}}, 4)})  // a count byte of 0: 256 entries
      .Frame({FlicPaletteChunk({{10, two}, {5, {1, 2, 3}}}, 11)})
      .Frame({FlicBlackChunk()})
      .Frame({});
  Play(film.Bytes());
  // Packet skips count on from the end of the packet before: entries 10 and 11 come from two, then
  // a skip of 5 lands on entry 10 + 2 + 5 = 17.
  Palette expected = full;
  std::copy(two.begin(), two.end(), expected.begin() + 30);
  std::copy_n(Raw{1, 2, 3}.begin(), 3, expected.begin() + 17 * 3);
  // Three shown frames plus the two re-presents before the palette frames make five presents.
  ASSERT_EQ(presents_.size(), 5u);
  EXPECT_EQ(Raw(FilmPalette, FilmPalette + 768), expected);
  EXPECT_EQ(PlatformPalette(), expected) << "applied to the screen";
  // A palette frame re-presents the old picture first, then shows the new one.
  const std::vector<bool> again = {presents_[0].again, presents_[1].again, presents_[2].again,
                                   presents_[3].again, presents_[4].again};
  EXPECT_EQ(again, (std::vector<bool>{true, false, true, false, false}));
  // The first frame is shown with its palette already in place.
  EXPECT_EQ(presents_[1].palette, full);
}

// Frames appear at multiples of the frame delay, and a film's last frame is not shown.
TEST_F(FilmPlayer, FramesComeAtTheFrameDelayAndAFilmOfThreeFramesShowsTwo) {
  FlicWriter three(8, 4);
  three.Frame({FlicBlackChunk()}).Frame({FlicBlackChunk()}).Frame({FlicBlackChunk()});
  Play(three.Bytes());
  std::vector<int64_t> times;
  for (const Present& present : Shown()) {
    times.push_back((present.time - start_) / kMs);
  }
  EXPECT_EQ(times, (std::vector<int64_t>{42, 84}));

  // A delay of 10 from the second frame on doubles the spacing from there.
  presents_.clear();
  FrameDelay = 5;
  const MovieEvent slower[] = {{1, 'A', 10}, {-1, 0, kMovieScriptEnd}};
  FlicWriter five(8, 4);
  for (int i = 0; i < 5; ++i) {
    five.Frame({FlicBlackChunk()});
  }
  // Five frames show four: the first at 42 ms, the rest about 84 ms apart.
  Play(five.Bytes(), 1, slower);
  times.clear();
  for (const Present& present : Shown()) {
    times.push_back((present.time - start_) / kMs);
  }
  // The due times are taken in single precision: 15 x 8.4 falls a hair short of 126.
  EXPECT_EQ(times, (std::vector<int64_t>{42, 125, 209, 294}));
  EXPECT_EQ(FrameDelay, 10) << "the delay stays for the next film";
}

// The sound hooks record each call together with the number of frames shown so far, so the frame
// of each command can be read from the log.
TEST_F(FilmPlayer, ScriptCommandsRunAtTheirFramesAndSamplesOnlyWithDigitalSound) {
  std::vector<std::string> calls;
  auto at = [&](const std::string& call) {
    calls.push_back(std::to_string(Shown().size()) + ":" + call);
  };
  ScopedMovieSound sound({
      [&](uint32_t track, int volume) {
        at("music " + std::to_string(track) + " " + std::to_string(volume));
      },
      [&] { at("stop music"); },
      [&](uint8_t bank) {
        at("music bank " + std::to_string(bank));
        // The loaders report failure, and the later commands still run.
        return false;
      },
      [&](uint8_t bank) {
        at("sound bank " + std::to_string(bank));
        return false;
      },
      [&] { at("stop samples"); },
      [&](uint16_t, int16_t s, int16_t volume, int16_t pan, uint16_t rate, int8_t loops,
          uint8_t mode) {
        at("sample " + std::to_string(s) + " " + std::to_string(volume) + " " +
           std::to_string(pan) + " " + std::to_string(rate) + " " + std::to_string(loops) + " " +
           std::to_string(mode));
      },
      [&](int16_t s, int16_t target, int16_t speed, int16_t direction) {
        at("ramp " + std::to_string(s) + " " + std::to_string(target) + " " +
           std::to_string(speed) + " " + std::to_string(direction));
      },
      [&](int16_t s) { at("stop sound " + std::to_string(s)); },
  });
  // Records for the same frame run in their order; the late record for frame 1 stands after frame
  // 3.
  const MovieEvent script[] = {
      {0, 'E', 4}, {0, 'S', 3}, {1, 'D', 5}, {1, 'b', 2}, {2, 'H', 1}, {2, 'P', 1},
      {2, 'o', 7}, {2, 'F', 1}, {3, 'r', 9}, {3, 'T', 6}, {3, 's', 0}, {3, 'M', 6},
      {3, 'x', 0}, {3, 'N', 1}, {1, 'S', 4}, {4, 'S', 5},
  };
  FlicWriter film(8, 4);
  for (int i = 0; i < 7; ++i) {
    film.Frame({});
  }
  struct Case {
    uint8_t digitalSound;
    std::vector<std::string> expected;
  };
  // With digital sound off, the sample, ramp and stop-sound calls drop out, along with the frame-3
  // stop-samples call, while banks and music still run.
  const Case cases[] = {
      {1,
       {"0:stop samples", "0:sound bank 4", "0:sample 3 127 64 100 0 2", "1:music 5 100",
        "1:stop music", "1:music bank 2", "2:sample 1 0 64 100 -1 2", "2:ramp 1 80 2 0",
        "2:ramp 7 127 2 0", "2:ramp 1 0 4 1", "3:sample 9 127 64 100 -1 2", "3:stop sound 6",
        "3:stop samples", "3:music 6 127", "3:stop music"}},
      {0,
       {"0:stop samples", "0:sound bank 4", "1:music 5 100", "1:stop music", "1:music bank 2",
        "3:music 6 127", "3:stop music"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.digitalSound});
    FrontEndData.digitalSound = c.digitalSound;
    calls.clear();
    presents_.clear();
    // Both cases play the same seven-frame film.
    Play(film.Bytes(), 1, script);
    EXPECT_EQ(calls, c.expected) << "the record of frame 1 after frame 3 never runs";
  }

  // An argument of -1 ends the script there, whatever follows at the same frame.
  const MovieEvent ended[] = {{0, 'S', 1}, {0, 'D', kMovieScriptEnd}, {0, 'S', 5}, {1, 'S', 6}};
  FrontEndData.digitalSound = 1;
  calls.clear();
  presents_.clear();
  Play(film.Bytes(), 1, ended);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:sample 1 127 64 100 0 2"}));
}

// A 'U' record opens the subtitle strip with a loaded text, and 'Y' at frame 2 closes it. The
// strip is inked only when subtitles are enabled.
TEST_F(FilmPlayer, TheStripOpensShowsItsTextUnderThePictureAndCloses) {
  // The 'U' record's argument 16 picks this text.
  LoadedTexts texts({{16, "FIRST LINE"}});
  SpriteBook font(kMenuSpriteCapacity);
  // Each glyph from space to 'Z' is a 4 x 6 bitmap.
  for (int c = ' '; c <= 'Z'; ++c) {
    font.Put(c, SpriteSetWriter::IndexBitmap(c, 4, 6), 2);
  }
  MenuFont = font.data();
  const MovieEvent script[] = {
      {0, 'V', 0}, {0, 'W', 0}, {0, 'U', 16}, {2, 'Y', 0}, {-1, 0, kMovieScriptEnd}};
  const FlicPicture picture = Drawn(320, 200, 1);
  Palette palette = CodedPalette(1);
  std::fill(palette.end() - 3, palette.end(), 63);  // entry 255 white: the text's colour
  FlicWriter film(320, 200);
  film.Frame({FlicFullPaletteChunk(palette), FlicCopyChunk(picture)});
  film.Frame({}).Frame({}).Frame({});
  // Rows 201 to 240 of the 320-wide screen, below the 200-row picture.
  constexpr std::size_t kStripStart = 320 * 201, kStripEnd = 320 * 241;
  struct Case {
    uint8_t enabled;
    std::vector<std::ptrdiff_t> offsets;
    bool inked;
  };
  // While the strip is open, the first two frames are shown from offset 9920, which is 31 x 320.
  // With subtitles off, every frame comes from 0 and nothing is inked.
  const Case cases[] = {{1, {9920, 9920, 0}, true}, {0, {0, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.enabled});
    SubtitlesEnabled = c.enabled;
    presents_.clear();
    // On a black screen, any nonzero strip byte is text ink.
    screen_.target.Fill(0);
    Play(film.Bytes(), 1, script);
    const std::vector<Present> shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    std::vector<std::ptrdiff_t> offsets;
    for (const Present& present : shown) {
      offsets.push_back(present.offset);
    }
    EXPECT_EQ(offsets, c.offsets) << "shown from row 31 while the strip is open";
    EXPECT_EQ(Canvas(shown[0], picture), picture.pixels) << "the picture keeps its rows";
    const Raw& first = shown[0].pixels;
    const bool inked = std::any_of(first.begin() + kStripStart, first.begin() + kStripEnd,
                                   [](uint8_t p) { return p != 0; });
    EXPECT_EQ(inked, c.inked);
    const Raw& last = shown[2].pixels;
    EXPECT_TRUE(std::all_of(last.begin() + kStripStart, last.begin() + kStripEnd, [](uint8_t p) {
      return p == 0;
    })) << "closing clears the strip";
    // After the film, both the strip flag and the text pointer are cleared.
    EXPECT_EQ(SubtitleStripOn, 0);
    EXPECT_EQ(SubtitleText, nullptr);
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

// Input arrives once, 100 ms into a six-frame film. A skippable film stops on any key or click. A
// cut scene goes on, except that Escape ends it after the awaited frame and the close box ends it
// at once.
TEST_F(FilmPlayer, KeysAndClicksSkipOnlyASkippableFilmEscapeAndTheCloseBoxEndEither) {
  FlicWriter film(8, 4);
  for (int i = 0; i < 6; ++i) {
    film.Frame({FlicBlackChunk()});
  }
  // The input arrives 100 ms in, while the third frame (due at 125 ms) is awaited.
  struct Case {
    const char* name;
    uint16_t skippable;
    std::function<void()> input;
    std::vector<int64_t> times;
  };
  // A stop at once still presents once, at 100 ms; a full play shows five frames, up to 209 ms.
  const Case cases[] = {
      {"a key skips the intro at once", 1, [] { LastKeyScan = 57; }, {42, 84, 100}},
      {"a click skips the intro at once", 1, [] { PointerButtons.leftLatch = 1; }, {42, 84, 100}},
      {"a key leaves the cut scene playing", 0, [] { LastKeyScan = 57; }, {42, 84, 125, 168, 209}},
      {"a click leaves the cut scene playing",
       0,
       [] { PointerButtons.rightLatch = 1; },
       {42, 84, 125, 168, 209}},
      {"Escape ends the cut scene after its frame", 0, [] { LastKeyScan = 1; }, {42, 84, 125}},
      {"the close box ends the cut scene at once",
       0,
       [] { WindowCloseRequested = 1; },
       {42, 84, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presents_.clear();
    LastKeyScan = 0;
    WindowCloseRequested = 0;
    PointerButtons = PointerButtonsRecord{};
    // gInput is static, so each case assigns its own action before playing.
    gInput = c.input;
    // Scheduled from the current clock; Play takes start_ right after, so 100 ms here is 100 ms in
    // the times.
    gKeyAt = gNow + 100 * kMs;
    Play(film.Bytes(), c.skippable);
    std::vector<int64_t> times;
    for (const Present& present : Shown()) {
      times.push_back((present.time - start_) / kMs);
    }
    EXPECT_EQ(times, c.times);
  }
}

// Each damaged film shows some frames, then stops. It logs exactly one line at warning level or
// above containing the given text, and the screen's guards stay whole. A film with no frames logs
// nothing.
TEST_F(FilmPlayer, DamagedFilmsStopCleanlyWithOneLineAndTheScreenGoesOn) {
  const FlicPicture picture = Drawn(8, 4, 0);
  auto valid = [&](int frames) {
    FlicWriter film(8, 4);
    for (int i = 0; i < frames; ++i) {
      film.Frame({FlicByteRunChunk(picture)});
    }
    return film;
  };
  // A chunk is a four-byte little-endian size, a two-byte type, then its data.
  auto chunk = [](uint32_t size, uint16_t type, Raw data) {
    Raw body = {uint8_t(size),       uint8_t(size >> 8), uint8_t(size >> 16),
                uint8_t(size >> 24), uint8_t(type),      uint8_t(type >> 8)};
    body.insert(body.end(), data.begin(), data.end());
    return body;
  };
  const Raw whole = valid(4).Bytes();
  const std::size_t frameBytes = whole[12] | whole[13] << 8;  // every frame of it as large
  Raw hugeFrame = whole;
  // A top size byte of 0x7F makes the second frame's size at least 0x7F000000.
  hugeFrame[12 + frameBytes + 3] = 0x7F;  // the second frame's size, past any frame body
  struct Case {
    const char* name;
    Raw film;
    std::size_t shown;
    const char* logged;  // null: nothing at warning level or above
  };
  // Each count is the number of frames shown before the player stops; the film with two frames of
  // an unknown type still shows four.
  const Case cases[] = {
      {"cut in the third frame", Raw(whole.begin(), whole.end() - std::ptrdiff_t(frameBytes) - 10),
       2, "past the file's end"},
      {"a frame larger than any frame body", hugeFrame, 1, "size is out of range"},
      {"a chunk larger than its frame",
       valid(1).RawFrame(0xF1FA, 1, chunk(1000, 15, {0, 1, 2})).Frame({}).Bytes(), 2,
       "does not fit its frame"},
      {"a chunk smaller than its header",
       valid(1).RawFrame(0xF1FA, 1, chunk(3, 15, {})).Frame({}).Bytes(), 2,
       "does not fit its frame"},
      {"more chunks than the frame holds",
       valid(1).RawFrame(0xF1FA, 3, chunk(6, 13, {})).Frame({}).Bytes(), 2, "past the frame"},
      {"a byte run past the row's end", valid(1).Frame({{15, {0, 100, 7}}}).Frame({}).Bytes(), 2,
       "outside the picture"},
      {"a word delta below the picture",
       valid(1).Frame({{7, {1, 0, 0xF0, 0xFF, 1, 0, 0, 1, 5, 5}}}).Frame({}).Bytes(), 2,
       "outside the picture"},
      {"a byte delta of literals past the data",
       valid(1).Frame({{12, {0, 0, 1, 0, 1, 0, 4, 1}}}).Frame({}).Bytes(), 2, "ends inside"},
      {"palette packets past entry 255",
       valid(1).Frame({FlicPaletteChunk({{255, {1, 2, 3, 4, 5, 6}}})}).Frame({}).Bytes(), 2,
       "past entry 255"},
      {"no frames", valid(3).FrameCount(0).Bytes(), 0, nullptr},
      {"a frame count far past the frames written", valid(3).FrameCount(65535).Bytes(), 3,
       "ends before"},
      {"a picture wider than 320", FlicWriter(400, 4).Frame({}).Frame({}).Bytes(), 0,
       "larger than the 320 x 200 frame"},
      {"a header cut short", Raw{1, 2, 3, 4, 5}, 0, "header is cut short"},
      {"frames of another type are passed over",
       valid(1).RawFrame(0x1234, 0, {9, 9}).RawFrame(0x1234, 0, {}).Frame({}).Frame({}).Bytes(), 4,
       "ERROR UNKNOWN FRAME TYPE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presents_.clear();
    // Collects the log lines of this case only.
    ScopedLogCapture log;
    Play(c.film);
    EXPECT_EQ(Shown().size(), c.shown);
    // Lines below warning level are ignored.
    const std::vector<std::string> lines = log.sink().LinesAtOrAbove(spdlog::level::warn);
    if (c.logged == nullptr) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 1u) << "reported once";
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
  presents_.clear();
  // A film file that does not exist gives no presents at all.
  PlayMovie(1, {}, (dir_.str() + "/MISSING.DAT").c_str());
  EXPECT_TRUE(presents_.empty()) << "a missing film plays nothing";
}

}  // namespace
