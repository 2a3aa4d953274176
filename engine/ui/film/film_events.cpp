// The event script's commands and the subtitle strip they open, fill and close.
#include "engine/ui/film/film_events.h"

#include <cstring>
#include <utility>

#include "engine/platform/platform.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

// SubtitleStripOn and SubtitleShiftOn are set together by OpenStrip and cleared together by
// ClearSubtitleState; the film player reads SubtitleShiftOn to present its frames from row 31.
uint8_t SubtitleStripOn = 0;
uint8_t SubtitleShiftOn = 0;
const char* SubtitleText = nullptr;
uint8_t SubtitleColour = 0;

// Brace initialisation fills MovieSoundCalls in member order, so this list has to follow that
// order.
MovieSoundCalls PlatformMovieSound() {
  return {StartMusic,     StopMusic,        LoadMusicBank,    LoadSoundBank,
          StopAllSamples, PlaySample_8F100, RampSampleVolume, StopSound};
}
MovieSoundCalls MovieSound = PlatformMovieSound();

// The calls in place are kept and restored by the destructor, so nested scopes unwind in reverse
// order.
ScopedMovieSound::ScopedMovieSound(MovieSoundCalls calls) : previous_(std::move(MovieSound)) {
  MovieSound = std::move(calls);
}
ScopedMovieSound::~ScopedMovieSound() { MovieSound = std::move(previous_); }

namespace {

constexpr uint16_t kSubtitleDrawFlags = 0x40;
constexpr int16_t kCentrePan = 64;
constexpr uint16_t kNormalRate = 100;
constexpr int8_t kEndlessLoops = -1;  // 255 as the script's byte
constexpr uint8_t kUnlessPlaying = 2;

bool SoundOn() { return FrontEndData.digitalSound != 0; }

// The strip is 40 rows of 320 bytes (12800) from offset 64320, which is row 201, and it is only
// cleared when the buffer reaches that far.
void ClearStrip() {
  if (SubtitleStripFits()) {
    std::memset(ScreenBuffer + kSubtitleStripOffset, 0, kSubtitleStripBytes);
  }
}

// The text is drawn in the 640 x 480 layout's units from row 31 on, so that it lands in the
// strip.
void DrawSubtitle() {
  if (SubtitleText == nullptr || !SubtitleStripFits()) {
    return;
  }
  ScopedDrawTarget shifted(ScreenBuffer + kSubtitleShiftBytes,
                           ScreenTargetBytes() - kSubtitleShiftBytes);
  // The flag is reset right after the box, so later sprite drawing does not inherit 0x40.
  SpriteDrawFlags = kSubtitleDrawFlags;
  // Type 5 with frame sprite 0 draws MenuFont in SubtitleColour without a frame, centred between 0
  // and 630.
  DrawTextBox(SubtitleText, 0, 630, 340, kShadedMenuBox, SubtitleColour, 0);
  SpriteDrawFlags = 0;
}

void OpenStrip() {
  // Opening an open strip does nothing; the text is dropped so that RefreshSubtitleColour has
  // nothing stale to redraw.
  if (SubtitlesEnabled != 0 && SubtitleStripOn == 0) {
    SubtitleStripOn = SubtitleShiftOn = 1;
    ClearStrip();
    SubtitleText = nullptr;
  }
}

void CloseStrip() {
  if (SubtitleStripOn != 0) {
    ClearStrip();
    ClearSubtitleState();
  }
}

void ShowSubtitle(int32_t text) {
  // While the strip is closed, a subtitle command is ignored; the kept text pointer lets a palette
  // change redraw it.
  if (SubtitleStripOn != 0) {
    SubtitleText = GameText(text);
    DrawSubtitle();
  }
}

void PlaySample(int32_t sound, int16_t volume, int8_t loops) {
  // Every sample plays on channel 0, centred, at normal rate, with mode 2.
  MovieSound.playSample(0, static_cast<int16_t>(sound), volume, kCentrePan, kNormalRate, loops,
                        kUnlessPlaying);
}

void RampVolume(int32_t sound, int16_t target, int16_t speed, int16_t direction) {
  MovieSound.rampVolume(static_cast<int16_t>(sound), target, speed, direction);
}

// The sample commands do nothing without digital sound.
void RunSampleCommand(char letter, int32_t argument) {
  if (!SoundOn()) {
    return;
  }
  // F fades to 0 at speed 4, O ramps to 127 and P to 80; for S and T an argument of 0 stops all
  // samples.
  switch (letter) {
    case 'F':
    case 'f':
      return RampVolume(argument, 0, 4, 1);
    case 'H':
    case 'h':
      return PlaySample(argument, 0, kEndlessLoops);
    case 'O':
    case 'o':
      return RampVolume(argument, 127, 2, 0);
    case 'P':
    case 'p':
      return RampVolume(argument, 80, 2, 0);
    case 'R':
    case 'r':
      return PlaySample(argument, 127, kEndlessLoops);
    case 'S':
    case 's':
      return argument != 0 ? PlaySample(argument, 127, 0) : MovieSound.stopAllSamples();
    case 'T':
    case 't':
      return argument != 0 ? MovieSound.stopSound(static_cast<int16_t>(argument))
                           : MovieSound.stopAllSamples();
    default:
      return;
  }
}

void RunMovieEvent(char letter, int32_t argument) {
  // K, W, Q, U, V and Y match only in upper case; their lower-case letters fall through to
  // RunSampleCommand, where they do nothing.
  switch (letter) {
    case 'A':
    case 'a':
      FrameDelay = argument;
      return;
    case 'B':
    case 'b':
      MovieSound.stopMusic();
      MovieSound.loadMusicBank(static_cast<uint8_t>(argument));
      return;
    case 'D':
    case 'd':
      return MovieSound.startMusic(static_cast<uint32_t>(argument), 100);
    case 'E':
    case 'e':
      MovieSound.stopAllSamples();
      MovieSound.loadSoundBank(static_cast<uint8_t>(argument));
      return;
    case 'K':
    case 'W':
      // Only the pixels are cleared; SubtitleText stays, so a later palette change draws it again.
      if (SubtitleStripOn != 0) {
        ClearStrip();
      }
      return;
    case 'L':
    case 'l':
    case 'M':
    case 'm':
    case 'Z':
    case 'z':
      return MovieSound.startMusic(static_cast<uint32_t>(argument), 127);
    case 'Q':
    case 'U':
      return ShowSubtitle(argument);
    case 'V':
      return OpenStrip();
    case 'X':
    case 'x':
      return MovieSound.stopMusic();
    case 'Y':
      return CloseStrip();
    default:
      return RunSampleCommand(letter, argument);
  }
}

}  // namespace

// Only the state is reset; the screen is left as it is.
void ClearSubtitleState() {
  SubtitleStripOn = SubtitleShiftOn = 0;
  SubtitleText = nullptr;
}

bool SubtitleStripFits() {
  // The buffer must hold at least 64320 + 12800 = 77120 bytes.
  return ScreenBuffer != nullptr &&
         ScreenTargetBytes() >= kSubtitleStripOffset + kSubtitleStripBytes;
}

void RefreshSubtitleColour() {
  if (SubtitleStripOn != 0) {
    // 63 is full intensity for a 6-bit palette channel, so this picks the nearest white.
    SubtitleColour = NearestPaletteColour(FilmPalette, 63, 63, 63);
    DrawSubtitle();
  }
}

void RunMovieEvents(std::span<const MovieEvent> script, std::size_t& index, int32_t frame) {
  // mend: a script was walked until a record of another frame; one without an end record
  // ran on past its table.
  while (index < script.size() && script[index].frame == frame) {
    // The index stays on the end record, so every later call stops there too: with records for
    // frame 4, then end, then frame 9, frame 9's records never run.
    if (script[index].argument == kMovieScriptEnd) {
      return;
    }
    RunMovieEvent(script[index].letter, script[index].argument);
    ++index;
  }
}
