// Frame presentation: pointer, messages, present, pacing; the palette timer's hand-over.
#include "engine/ui/draw/frame_present.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/screen_output.h"

int64_t FrameStartTime = 0;
PointerStateRecord PointerState2D;
uint8_t PointerVisible = 0;
uint8_t PointerDrawn = 0;

namespace {

struct ScreenMessage {
  std::string text;
  int16_t timeToLive;
};
constexpr int16_t kMessageLife = 400;

std::mutex& MessageLock() {
  static std::mutex lock;
  return lock;
}
std::vector<ScreenMessage>& Messages() {
  static std::vector<ScreenMessage> messages;
  return messages;
}

std::atomic<uint32_t> PendingPaletteSteps{0};

// Sleeps out the rest of the frame that began at FrameStartTime.
void SleepToFrameLimit(int32_t fpsLimit) {
  // mend: the limit was a byte (300 fps gave 44); now the configured 32-bit value, and
  // zero or less means no limit.
  if (fpsLimit <= 0) {
    return;
  }
  const double elapsed = static_cast<double>(FrameClockNow() - FrameStartTime) / 10000.0;
  const float frame = 1000.0f / static_cast<float>(fpsLimit);
  if (elapsed > 0 && frame > elapsed) {
    SleepMs(static_cast<unsigned>(frame - elapsed));
  }
}

void Present(int32_t fpsLimit, bool withMessages) {
  DrawPointerWhenShown();
  if (withMessages) {
    DrawScreenMessages();
  }
  PresentToPlatform(ScreenBuffer);
  SleepToFrameLimit(fpsLimit);
}

}  // namespace

void NoteFrameStart() { FrameStartTime = FrameClockNow(); }

void DrawPointer() {
  if (ScreenBuffer == nullptr) {
    return;
  }
  const int64_t m = (ScreenMode == 1 || StandardScreenSize())
                        ? 1
                        : static_cast<uint8_t>(ConfigGlobals.gameUiScale);
  PointerStateRecord& p = PointerState2D;
  int64_t x = p.x, y = p.y;
  if (ScreenMode & 1) {
    x >>= 1;
    y >>= 1;
  }
  // mend: image sizes above 64 read past the 4,096-byte image.
  const int64_t imageWidth = std::min<int64_t>(p.width, kPointerImageSide);
  const int64_t imageHeight = std::min<int64_t>(p.height, kPointerImageSide);
  const int64_t stride = std::min<int64_t>(p.stride, kPointerImageSide);
  const int64_t w = std::max<int64_t>(std::min<int64_t>(int64_t{ScreenWidth} - x, imageWidth), 0);
  const int64_t h = std::max<int64_t>(std::min<int64_t>(int64_t{ScreenHeight} - y, imageHeight), 0);
  p.drawnX = static_cast<int32_t>(x);
  p.drawnY = static_cast<int32_t>(y);
  p.drawnWidth = static_cast<int32_t>(w);
  p.drawnHeight = static_cast<int32_t>(h);
  if (m == 0) {
    return;
  }
  const auto target = static_cast<int64_t>(ScreenTargetBytes());
  // kept: h frame-buffer rows in all, each source row serving m of them.
  for (int64_t row = 0; row < h; ++row) {
    const int64_t line = y + row;
    // mend: rows above the screen and magnified pixels past its right edge are skipped;
    // the 1995 loop wrote them before the buffer or into the next row.
    if (line < 0) {
      continue;
    }
    const uint8_t* src =
        p.image + std::min<int64_t>(row / m * stride, (kPointerImageSide - 1) * stride);
    const int64_t lineStart = line * ScreenWidth;
    for (int64_t i = 0; i < w; ++i) {
      const int64_t col = x + i * m;
      if (col >= 0 && col < ScreenWidth && lineStart + col < target) {
        const uint8_t under = ScreenBuffer[lineStart + col];
        p.saveUnder[0][row * kPointerImageSide + i] = under;
        p.saveUnder[1][row * kPointerImageSide + i] = under;
      }
      if (src[i] == kPointerTransparent) {
        continue;
      }
      for (int64_t j = 0; j < m; ++j) {
        const int64_t c = col + j;
        if (c >= 0 && c < ScreenWidth && lineStart + c < target) {
          ScreenBuffer[lineStart + c] = src[i];
        }
      }
    }
  }
}

void DrawPointerWhenShown() {
  if (PointerVisible != 0) {
    PointerDrawn = 1;
    DrawPointer();
  }
}

void AddScreenMessage(const std::string& text) {
  std::lock_guard<std::mutex> hold(MessageLock());
  Messages().push_back({text, kMessageLife});
}

void DrawScreenMessages() {
  std::lock_guard<std::mutex> hold(MessageLock());
  std::vector<ScreenMessage>& messages = Messages();
  for (ScreenMessage& message : messages) {
    if (message.timeToLive > 0) {
      --message.timeToLive;
    }
    if (message.timeToLive != 0) {
      // kept: every message starts at the top-left cell.
      TextToPlatform(message.text.c_str(), ScreenBuffer);
    }
  }
  std::erase_if(messages, [](const ScreenMessage& message) { return message.timeToLive == 0; });
}

std::size_t ScreenMessageCount() {
  std::lock_guard<std::mutex> hold(MessageLock());
  return Messages().size();
}

void ClearScreenMessages() {
  std::lock_guard<std::mutex> hold(MessageLock());
  Messages().clear();
}

void PaceAndPresentFrame(int32_t fpsLimit) { Present(fpsLimit, false); }

void PaceAndPresentFrameWithMessages(int32_t, int32_t fpsLimit) { Present(fpsLimit, true); }

void PresentFrameWithMessages(int32_t fpsLimit) { Present(fpsLimit, true); }

void PaceUnshownFrame(int32_t fpsLimit) {
  PumpWindowEvents();
  SleepToFrameLimit(fpsLimit);
}

uint32_t PaletteTimerCallback(uint32_t value) {
  // mend: the 1995 callback ran the palette handler (SDL calls, saves) on the timer thread.
  PendingPaletteSteps.fetch_add(1, std::memory_order_relaxed);
  return value;
}

void RunPendingPaletteSteps() {
  for (uint32_t n = PendingPaletteSteps.exchange(0); n > 0; --n) {
    UpdateLevelPalette();
  }
}
