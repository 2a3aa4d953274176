#pragma once
// The HUD's tests: a guarded 640 x 480 screen, a HUD set of index-coded solid sprites, a
// colour table whose entry n is n mod 251, player colour rows 200 + 3 row + {0, 1, 2}, the
// level's mana total from a fake, and a log of the HUD sprites and texts drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/output/level_palette.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/ingame_fixture.h"

class HudTest : public InGameTest {
 protected:
  struct Drawn {
    std::string what;  // "hud <sprite>" or "text <text>"
    int x, y, colour, scale;
    bool operator==(const Drawn&) const = default;
  };

  HudTest()
      : screen_(640, 480, kBackground),
        calls_(FrameCalls{.drawString = [this](const char* text, int16_t x, int16_t y,
                                               uint8_t colour, uint8_t scale) {
          drawn_.push_back({std::string("text ") + text, x, y, colour, scale});
        }}) {
    SetManaTotal(1000);
    std::copy(std::begin(PlayerColourTable), std::end(PlayerColourTable), savedColours_);
    std::copy(std::begin(LevelTurnState), std::end(LevelTurnState), savedTurnState_);
    std::fill(std::begin(LevelTurnState), std::end(LevelTurnState), 0);
    for (int i = 0; i < 24; ++i) {
      PlayerColourTable[i] = static_cast<uint8_t>(200 + i);
    }
    for (int i = 0; i < 65536; ++i) {
      colours_[i] = static_cast<uint8_t>(i % 251);
    }
    ColourData = colours_.data();
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    HudSpriteRoutine = [](int16_t x, int16_t y, const SpriteDescriptor& sprite, uint8_t scale) {
      current_->drawn_.push_back(
          {"hud " + std::to_string(current_->HudIndex(sprite)), x, y, 0, scale});
    };
    current_ = this;
  }
  ~HudTest() override {
    std::copy(std::begin(savedColours_), std::end(savedColours_), PlayerColourTable);
    std::copy(std::begin(savedTurnState_), std::end(savedTurnState_), LevelTurnState);
    current_ = nullptr;
  }

  int HudIndex(const SpriteDescriptor& sprite) const {
    for (int i = 0; i < int(kSpriteSetCapacity); ++i) {
      if (hud_[i].data != nullptr && hud_[i].data == sprite.data) {
        return i;
      }
    }
    return -1;
  }
  static void SetBlink(int k, bool on) { LevelTurnState[k - 1] = on ? 1 : 0; }
  // Pixels of `colour` in row y from column x on.
  int RunAt(int x, int y, uint8_t colour) const {
    int n = 0;
    while (x + n < screen_.target.width() && screen_.target.at(x + n, y) == colour) {
      ++n;
    }
    return n;
  }
  bool Logged(const Drawn& d) const {
    return std::find(drawn_.begin(), drawn_.end(), d) != drawn_.end();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Drawn& d : drawn_) {
      if (d.what.rfind("text ", 0) == 0) {
        texts.push_back(d.what.substr(5));
      }
    }
    return texts;
  }

  static constexpr uint8_t kBackground = 0;
  static inline HudTest* current_ = nullptr;
  InstalledScreen screen_;
  SpriteBook hud_;
  std::vector<uint8_t> colours_ = std::vector<uint8_t>(65536, 0);
  std::vector<Drawn> drawn_;
  // The level's mana total of the last tally (the mana bars are shares of it).
  static void SetManaTotal(int64_t total) {
    D41A0_0.dword_0x23a = static_cast<uint32_t>(total);
    D41A0_0.dword_0x23e = static_cast<uint32_t>(static_cast<uint64_t>(total) >> 32);
  }

 private:
  ScopedFrameCalls calls_;
  uint8_t savedColours_[24] = {};
  uint8_t savedTurnState_[16] = {};
};
