// The multiplayer score grid of the score menu state: a row per present player, its name
// cell and one cell per present player with the row player's score against that player.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr int kNameCellSprite = 85;
constexpr int kScoreCellSprite = 86;

struct Area {
  int width;
  int height;
};
// The space the grid is centred in is 640 x 400 in the low-resolution mode, 640 x 480 on a 320 x
// 200 screen, and otherwise the screen's own size.
Area ScoreArea() {
  if (LowResolutionMode()) {
    return {640, 400};
  }
  if (ScreenWidth == 320 && ScreenHeight == 200) {
    return {640, 480};
  }
  return {static_cast<int>(ScreenWidth), static_cast<int>(ScreenHeight)};
}

// The present slots in slot order (mend: a player count above 8 is 8).
int PresentSlots(std::array<int, kPlayerSlots>& slots) {
  int n = 0;
  // A negative count yields no slots, so n always stays between 0 and the array's size.
  const int players = std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots);
  for (int slot = 0; slot < players; ++slot) {
    // Only slots whose flag byte is exactly 1 count, and they keep slot order, so row i and column
    // i name the same player.
    if (D41A0_0.array_0x2BDE[slot].byte_0x006_2BE4_11236 == 1) {
      slots[static_cast<std::size_t>(n++)] = slot;
    }
  }
  return n;
}

void Text(const char* text, int x, int y, uint8_t colour, uint8_t s) {
  FrameDrawing().drawString(text, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, s);
}

void Fill(int x, int y, int width, int height, uint8_t colour) {
  FillRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
           static_cast<int16_t>(height), colour);
}

// The other player the score help points at, chosen once.
void PickHelpPlayer(int players) {
  HelpStateRecord& help = HelpState;
  // A nonzero ChatHelpPlayer stays as it is, so the pick happens once.
  if (help.ChatHelpPlayer != 0 || players <= 0) {
    return;
  }
  auto seed = static_cast<uint32_t>(help.HelpSeed);
  // This is a linear congruential step, and it is stored back so a later pick draws a new value.
  // For example, seed 0 becomes 9439, and with 3 players 9439 % 3 = 1, so the walk starts at slot
  // 2.
  seed = seed * 9377 + 9439;
  help.HelpSeed = static_cast<int32_t>(seed);
  int pick = static_cast<int>(seed % static_cast<uint32_t>(players)) + 1;
  // mend: with slots 1-7 absent the walk to the next present player never ended; it looks
  // at 8 slots and picks none when none is present.
  constexpr int kSlots = static_cast<int>(kPlayerSlots);
  for (int step = 0; step < kSlots; ++step) {
    // The walk wraps to 1, never 0, so slot 0 is never the help player.
    if (pick >= kSlots) {
      pick = 1;
    }
    if (D41A0_0.array_0x2BDE[pick].byte_0x006_2BE4_11236 == 1) {
      help.ChatHelpPlayer = static_cast<uint8_t>(pick);
      return;
    }
    ++pick;
  }
}

}  // namespace

void DrawScoreList(uint8_t scale) {
  const int s = scale;
  std::array<int, kPlayerSlots> slots{};
  const int n = PresentSlots(slots);
  const SpriteDescriptor& nameCell = HudSprite(kNameCellSprite);
  const SpriteDescriptor& scoreCell = HudSprite(kScoreCellSprite);
  const Area area = ScoreArea();
  // Vertical centring: for example, height 480, a 40-high name cell, s 1 and n 3 give y = (480 -
  // 120) / 2 = 180.
  int y = (area.height - nameCell.height * s * n) / 2;
  // The name column is counted as one score-cell width, hence n + 1 cells.
  const int left = (area.width - (n + 1) * scoreCell.width * s) / 2;
  const bool help = GameOptions.help != 0;
  if (help) {
    PickHelpPlayer(std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots));
  }
  for (int row = 0; row < n; ++row) {
    const PlayerRecord& player = D41A0_0.array_0x2BDE[slots[static_cast<std::size_t>(row)]];
    const PlayerColours colours = ColoursOf(player.dword_0x3E6_2BE4_12228);
    int x = left;
    DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), nameCell, scale);
    // The player's colour fills the cell inset by 4 s on every side.
    Fill(x + 4 * s, y + 4 * s, nameCell.width * s - 8 * s, nameCell.height * s - 8 * s,
         colours.bright);
    // strnlen keeps the copy inside the name field when it has no terminator.
    const std::string name(
        player.WizardName_0x39f_2BFA_12157,
        strnlen(player.WizardName_0x39f_2BFA_12157, sizeof player.WizardName_0x39f_2BFA_12157));
    Text(name.c_str(), x + 8 * s, y + 6 * s, colours.middle, scale);
    char number[16];
    const Thing& wizard = ThingAtIndex(player.playerIndex_0x00a_2BE4_11240);
    std::snprintf(number, sizeof number, "%d", static_cast<int>(wizard.dword_0x8C_140));
    Text(number, x + 8 * s, y + 20 * s, colours.middle, scale);
    // The first row's name cell supplies the help's anchor in entries 4 and 5.
    if (help && row == 0) {
      HelpState.HelpTexts[4] = static_cast<int16_t>(x + 20 * s);
      HelpState.HelpTexts[5] = static_cast<int16_t>(y + 30 * s);
    }
    x += nameCell.width * s;
    for (int column = 0; column < n; ++column) {
      const int slot = slots[static_cast<std::size_t>(column)];
      DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), scoreCell, scale);
      const int innerW = scoreCell.width * s - 8 * s;
      const int innerH = scoreCell.height * s - 8 * s;
      // A player's cell against itself is plain and shows no number.
      if (column == row) {
        Fill(x + 4 * s, y + 4 * s, innerW, innerH, TableColour(0));
      } else {
        const PlayerColours other = ColoursOf(D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228);
        Fill(x + 4 * s, y + 4 * s, innerW, innerH, other.bright);
        // Each score is padded to three digits, so 7 prints as "007".
        std::snprintf(number, sizeof number, "%03d",
                      player.dword_0x3E6_2BE4_12228.word_0x26_38[slot]);
        Text(number, x + 8 * s, y + 10 * s, other.middle, scale);
      }
      // In the first row, the help player's column supplies entries 6 and 7.
      if (help && row == 0 && slot == HelpState.ChatHelpPlayer) {
        HelpState.HelpTexts[6] = static_cast<int16_t>(x + 20 * s);
        HelpState.HelpTexts[7] = static_cast<int16_t>(y + 20 * s);
      }
      x += scoreCell.width * s;
    }
    // kept: the grid is centred by the name cell's height but steps by the score cell's.
    y += scoreCell.height * s;
  }
}
