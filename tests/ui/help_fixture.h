#pragma once
// The in-game help's tests: the HUD's guarded 640 x 480 screen and colour table, help on and
// freshly reset, the mini map shown, the first objective a kind 0 one, a font without glyphs
// (the frame's string entry logs the list pages' lines), the blend row of the box colour
// painting kBoxPixel, and texts of known lengths.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/shell/core/game_options.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/help_pages.h"
#include "engine/ui/ui.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/hud_fixture.h"

class HelpTest : public HudTest {
 protected:
  static constexpr uint8_t kBoxPixel = 200;
  static constexpr uint8_t kHighlight = 3840 % 251;  // the colour table's entry 3840
  static constexpr uint8_t kTextColour = 4095 % 251;

  HelpTest() {
    GameOptions.help = 1;
    D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 1;
    FontSetKind = 1;
    CurrentFont = font_.data();
    for (int p = 0; p < 256; ++p) {
      ColourLookupBlock[kBlendRowsOffset + std::size_t(p)] = kBoxPixel;  // box colour 0's row
    }
    ResetGamePanels();
  }
  ~HelpTest() override { FontSetKind = fontSetKind_; }

  static HelpEntry& Entry(int number) { return HelpEntryTable[std::size_t(number)]; }
  // Entry `number` has waited `frames` frames past its period.
  static void Waited(int number, int frames) { Entry(number).age = Entry(number).period + frames; }
  static int Shown() { return HelpState.HelpCurrentEntry; }

  // Ten characters each: the pause menu's first item, the message panel's first tooltip.
  LoadedTexts texts_{{{424, "Go on here"}, {346, "Slot key 1"}}};

 private:
  SpriteBook font_;
  uint32_t fontSetKind_ = FontSetKind;
};
