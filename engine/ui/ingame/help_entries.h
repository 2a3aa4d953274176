#pragma once
// The in-game help's entries and state: the pages the help chooses by context, priority and
// age, and the boxes it and the tooltips are drawn in. The help itself (choosing, drawing,
// ageing) reads and writes them; the menu states close the open page and the frame's layout
// sets the boxes' limits.
#include <array>
#include <cstdint>

#include "engine/shell/core/in_game_help.h"
#include "engine/ui/ingame/text_box.h"

extern std::array<HelpEntry, kHelpEntries> HelpEntryTable;

// Flag bits of an entry.
inline constexpr uint16_t kHelpRequested = 0x01;
inline constexpr uint16_t kHelpShown = 0x02;
inline constexpr uint16_t kHelpFlagBanner = 0x04;
inline constexpr uint16_t kHelpFlagFromView = 0x08;  // placed by the renderer; raises 0x20 of A
inline constexpr uint16_t kHelpFlagFromMap = 0x10;   // placed by the map; raises 0x01 of B
inline constexpr uint16_t kHelpFlagNotOverTheMap = 0x20;  // about the flight view's HUD
inline constexpr uint16_t kHelpFlagSeenOnMap = 0x40;      // a map objective the map drew
inline constexpr uint16_t kHelpFlagBuiltText = 0x100;
// Kinds of the map's hover entries, which the frame's layout trims every frame.
inline constexpr int16_t kHelpKindMapThing = 2;
inline constexpr int16_t kHelpKindMapObjective = 8;
// The kind of the objective pages.
inline constexpr int16_t kHelpKindObjective = 7;

struct HelpStateRecord {
  TextBox HelpBox;
  TextBox TooltipBox;
  int32_t HelpEntryCount;   // entries before the first of kind 0
  int32_t HelpIdleWait;     // what HelpWaitCounter is reloaded with
  int32_t HelpWaitCounter;  // frames until the next page is chosen
  int32_t HelpShownFrames;
  int32_t HelpShownLimit;
  int32_t HelpSeed;
  int16_t HelpCurrentEntry;  // the page on screen, 0 none
  int16_t HelpForcedEntry;   // the page to show next, whatever its priority
  int32_t WizardIdleFrames;
  int16_t HelpTexts[8];
  uint8_t HelpFlagsA;  // the help state
  uint8_t HelpFlagsB;  // the panel state
  uint8_t HelpTextCount;
  uint8_t HelpHighlightRow;
  uint8_t HelpMode;
  uint8_t SpellHelpCount;
  uint8_t LastSpellSlot;
  uint8_t LastSpellSub;
  uint8_t ChatHelpToggle;
  uint8_t ChatHelpPlayer;
  uint8_t HelpReady;
  int8_t PanelTooltipEntry;
  int8_t PauseMenuHover;
};
extern HelpStateRecord HelpState;

// Bits of HelpFlagsA and HelpFlagsB.
inline constexpr uint8_t kHelpOverTheMap = 0x01 | 0x04;  // A: MenuState 6, 7 or 8
inline constexpr uint8_t kHelpSpellPanelOpen = 0x02;     // A: MenuState 5 or 8
inline constexpr uint8_t kHelpMapOpen = 0x04;            // A
inline constexpr uint8_t kHelpLayOutPage = 0x08;         // A: a page was just chosen
inline constexpr uint8_t kHelpHeldBack = 0x10;           // A: no help this frame
inline constexpr uint8_t kHelpRaisedByPage = 0x20;       // A: raised by entries with flag bit 3
inline constexpr uint8_t kHelpSecondSpellNext = 0x40;    // A: follow-up requests armed by the
inline constexpr uint8_t kHelpFirstSpellNext = 0x80;     //    closing of certain pages
// B: 0x01 and 0x02 are kHelpPositionsHeld and kHelpPositionStored (in_game_help.h).
inline constexpr uint8_t kHelpWizardDead = 0x04;    // B: the wizard's thing is in state 3, dead
inline constexpr uint8_t kHelpScoreList = 0x08;     // B: MenuState 7
inline constexpr uint8_t kHelpMessagePanel = 0x10;  // B: MenuState 3
inline constexpr uint8_t kHelpPaused = 0x20;        // B
