// The XMI tracks through FluidSynth and the soundfont: a converted note sounds as long as
// written and the track loops; a corrupt track logs its load error. Not under
// ThreadSanitizer: FluidSynth's OpenMP threads are not instrumented.
#include <gtest/gtest.h>

#include "tests/platform/music_fixtures.h"

namespace {

TEST_F(MusicTest, ACorruptTrackLogsItsLoadError) {
  ScopedMixer mixer;
  auto column = Column({"good", "bad"});
  column.tracks[1].xmi = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
  WriteMusicDat(MusicDatWriter().Column(0, 0, column));
  EXPECT_FALSE(LoadMusicBank(0));
  EXPECT_NE(MusicTableEntry(0), nullptr);
  EXPECT_EQ(MusicTableEntry(1), nullptr);
  bool logged = false;
  for (const auto& line : log_.sink().LinesAtOrAbove(spdlog::level::err)) {
    logged = logged || line.rfind("Mix_LoadMUSType_RW() error: ", 0) == 0;
  }
  EXPECT_TRUE(logged);
}

// Through FluidSynth and the soundfont the music plays with.
class MusicCaptureTest : public MusicTest {
 protected:
  static bool SoundfontInstalled() {
    return std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") ||
           std::getenv("SDL_SOUNDFONTS") != nullptr;
  }
};

TEST_F(MusicCaptureTest, AConvertedOneSecondNoteSoundsAboutOneSecondAndLoops) {
  ASSERT_TRUE(SoundfontInstalled())
      << "the MIDI tests need a General MIDI soundfont: install the package timgm6mb-soundfont";
  struct Case {
    const char* name;
    std::optional<uint32_t> tempo;
  };
  // Tempo 2,777 would give division 0; dropped, the track plays as without a tempo.
  const Case cases[] = {{"plain", std::nullopt}, {"tempo", 500000}, {"short_tempo", 2777}};
  for (const auto& [name, tempo] : cases) {
    SCOPED_TRACE(name);
    ResetMusicForTests();
    MusicDatColumn column;
    column.tracks.push_back({"organ", NoteXmi(19, 60, tempo)});  // church organ
    WriteMusicDat(MusicDatWriter().Column(0, 0, column));
    const auto file = dir_.path() / (std::string(name) + ".raw");
    ScopedMixer mixer(file);
    ASSERT_FALSE(LoadMusicBank(0));
    ASSERT_NE(MusicTableEntry(0), nullptr)
        << "FluidSynth could not load the track (soundfont package timgm6mb-soundfont?)";
    // The device writes silence while the soundfont loads: 5 s more from the start.
    StartMusic(1, 127);
    const double started = double(std::filesystem::file_size(file)) / 176400;
    ASSERT_TRUE(WaitForCapture(file, started + 5.0));
    StopMusic();
    mixer.Close();
    const auto capture = AudioCapture::FromFile(file, CaptureFormat::S16Stereo);
    const auto spans = SoundingSpans(capture, 0.01f, 0.1);
    ASSERT_GE(spans.size(), 2u) << "the loop repeats";
    EXPECT_GE(capture.Seconds(spans[0].Frames()), 1.0);
    EXPECT_LE(capture.Seconds(spans[0].Frames()), 1.4);
    EXPECT_NEAR(capture.Seconds(spans[1].first - spans[0].first), 2.0, 0.05);
  }
}

}  // namespace
