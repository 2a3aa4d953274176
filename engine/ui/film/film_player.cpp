// PlayMovie: the film's frames read one by one, decoded into the frame buffer, paced by the
// frame delay against the frame clock and presented, the event script run before each.
#include "engine/ui/film/film_player.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/film/film_decoder.h"
#include "engine/ui/film/film_events.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"

int32_t FrameDelay = 5;
uint8_t FilmPalette[768] = {};

namespace {

constexpr std::size_t kFileHeaderBytes = 12;
constexpr std::size_t kFrameHeaderBytes = 16;
constexpr uint16_t kNormalFrame = 0xF1FA;
constexpr uint16_t kPrefixFrame = 0xF100;
constexpr uint8_t kEscapeKey = 1;
constexpr int32_t kFilmFpsLimit = 255;
// One frame-delay unit in milliseconds.
constexpr float kDelayUnitMs = 8.4f;

struct MovieStateRecord {
  FILE* file = nullptr;
  std::string path;
  FilmCanvas canvas{};
  int32_t frameCount = 0;
  int32_t frameCounter = 0;
  uint8_t stop = 0;
  int64_t accumulatedDelay = 0;
  int64_t startTime = 0;
  uint16_t skippable = 0;
  uint16_t frameType = 0;
  uint16_t chunkCount = 0;
  std::vector<uint8_t> body;
  bool unknownTypeReported = false;
};
MovieStateRecord MovieState;

uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t Dword(const uint8_t* bytes) { return Word(bytes) | uint32_t{Word(bytes + 2)} << 16; }

// A damaged film stops where the damage starts; the screen that played it goes on.
void StopDamagedFilm(const char* what) {
  Log().warn("Film {} is damaged ({}); it stops here", MovieState.path, what);
  MovieState.stop = 1;
}

// The picture goes straight into the frame buffer; it has to fit the 320 x 200 frame and
// the buffer.
bool OpenCanvas(const uint8_t* header) {
  MovieState.frameCount = Word(header + 6);
  const uint16_t width = Word(header + 8);
  const uint16_t height = Word(header + 10);
  const std::size_t bytes = std::size_t{width} * height;
  if (ScreenBuffer == nullptr || width > kFilmMaxWidth || height > kFilmMaxHeight ||
      bytes > ScreenTargetBytes()) {
    StopDamagedFilm("its picture is larger than the 320 x 200 frame");
    return false;
  }
  MovieState.canvas = {ScreenBuffer, width, height};
  return true;
}

// Reads the next frame's header and, for a film frame, its body: false at the file's end or
// a frame that does not fit the file.
bool ReadMovieFrameHeader() {
  uint8_t header[kFrameHeaderBytes];
  if (myread(MovieState.file, header, kFrameHeaderBytes) != kFrameHeaderBytes) {
    StopDamagedFilm("it ends before its last frame");
    return false;
  }
  const uint32_t size = Dword(header);
  MovieState.frameType = Word(header + 4);
  MovieState.chunkCount = Word(header + 6);
  if (size < kFrameHeaderBytes || size - kFrameHeaderBytes > kFilmMaxFrameBody) {
    StopDamagedFilm("a frame's size is out of range");
    return false;
  }
  const uint32_t bodyBytes = size - static_cast<uint32_t>(kFrameHeaderBytes);
  if (MovieState.frameType != kNormalFrame && MovieState.frameType != kPrefixFrame) {
    if (!MovieState.unknownTypeReported) {
      MovieState.unknownTypeReported = true;
      Log().error("ERROR UNKNOWN FRAME TYPE");
    }
    // Another type is passed over by its size.
    return std::fseek(MovieState.file, static_cast<long>(bodyBytes), SEEK_CUR) == 0;
  }
  MovieState.body.resize(bodyBytes);
  if (myread(MovieState.file, MovieState.body.data(), bodyBytes) != bodyBytes) {
    StopDamagedFilm("a frame runs past the file's end");
    return false;
  }
  return true;
}

bool SkipAsked() {
  if (WindowCloseRequested != 0) {
    return true;
  }
  return MovieState.skippable != 0 &&
         (LastKeyScan != 0 || PointerButtons.leftLatch != 0 || PointerButtons.rightLatch != 0);
}

// Waits until the frame is due, answering the window and a skip meanwhile.
void WaitForFrameTime() {
  MovieState.accumulatedDelay += FrameDelay;
  // kept: the product is taken in single precision, so 15 x 8.4 gives 125 ms, not 126.
  const auto dueMs = static_cast<int64_t>(
      std::trunc(static_cast<float>(MovieState.accumulatedDelay) * kDelayUnitMs));
  const int64_t deadline = MovieState.startTime + dueMs * 10000;
  while (FrameClockNow() < deadline) {
    PumpWindowEvents();
    if (SkipAsked()) {
      MovieState.stop = 1;
      return;
    }
    SleepMs(1);
  }
  GameTicks = 0;
}

void ApplyFilmPalette() {
  PresentToPlatform(nullptr);
  SetPalette(FilmPalette);
  RefreshSubtitleColour();
}

// While the strip shows, the frame is presented from row 31 so that the strip comes into view.
void PresentFilmFrame() {
  std::optional<ScopedDrawTarget> shifted;
  if (SubtitleShiftOn != 0 && SubtitleStripFits()) {
    shifted.emplace(ScreenBuffer + kSubtitleShiftBytes, ScreenTargetBytes() - kSubtitleShiftBytes);
  }
  PaceAndPresentFrame(kFilmFpsLimit);
}

// Decodes the frame read last (a prefix frame stands aside for the one after it), paces and
// presents it.
void DecodeMovieFrame() {
  bool paletteFrame = false;
  if (MovieState.frameType == kPrefixFrame) {
    if (ReadMovieFrameHeader() && MovieState.frameType != kPrefixFrame) {
      DecodeMovieFrame();
    }
  } else if (MovieState.frameType == kNormalFrame && MovieState.chunkCount > 0) {
    const FilmFrameResult result =
        DecodeFilmChunks(MovieState.body, MovieState.chunkCount, MovieState.canvas, FilmPalette);
    paletteFrame = result.paletteChanged;
    if (result.damage != nullptr) {
      StopDamagedFilm(result.damage);
    }
  }
  if (MovieState.stop == 0) {
    // A skip ends the wait and goes straight to showing what was decoded.
    WaitForFrameTime();
  }
  if (paletteFrame) {
    ApplyFilmPalette();
  }
  PresentFilmFrame();
}

void StartMovie(uint16_t skippable, const uint8_t* header) {
  MovieState.frameCounter = 0;
  MovieState.stop = 0;
  MovieState.accumulatedDelay = 0;
  MovieState.skippable = skippable;
  MovieState.unknownTypeReported = false;
  PointerButtons.leftLatch = PointerButtons.rightLatch = 0;
  LastKeyScan = 0;
  RearmMenuKeyLatch();
  OpenCanvas(header);
  MovieState.startTime = FrameClockNow();
}

}  // namespace

void PlayMovie(uint16_t skippable, std::span<const MovieEvent> script, const char* path) {
  MovieState = MovieStateRecord{};
  MovieState.path = path != nullptr ? path : "";
  MovieState.file = path != nullptr ? myopen(path, kOpenRead) : nullptr;
  if (MovieState.file == nullptr) {
    return;
  }
  uint8_t header[kFileHeaderBytes] = {};
  if (myread(MovieState.file, header, kFileHeaderBytes) != kFileHeaderBytes) {
    StopDamagedFilm("its header is cut short");
  } else {
    StartMovie(skippable, header);
  }
  std::size_t scriptIndex = 0;
  while (MovieState.stop == 0) {
    NoteFrameStart();
    // The last frame of a film loops back to the first; it is not shown.
    if (MovieState.frameCounter >= MovieState.frameCount - 1) {
      break;
    }
    RunMovieEvents(script, scriptIndex, MovieState.frameCounter);
    if (ReadMovieFrameHeader()) {
      DecodeMovieFrame();
    }
    ++MovieState.frameCounter;
    if (LastKeyScan == kEscapeKey) {
      break;
    }
  }
  std::fclose(MovieState.file);
  MovieState = MovieStateRecord{};
}
