#include "engine/ui/ingame/help_entries.h"

#include <array>

#include "engine/shell/core/game_options.h"
#include "engine/ui/ui.h"

namespace {

constexpr int16_t kDefaultShowFrames = 50;

// Flag bits only the starting table has (the first choice clears the high byte).
constexpr uint16_t kMiniMapPage = 0x0200;
constexpr uint16_t kObjectivePage = 0x0400;

// What a run of pages shares: how soon a page may come back (period, in frames) and how
// urgent it is (its base priority, 1 to 6), and the point it refers to.
struct PageTraits {
  uint8_t basePriority;
  int32_t period;
  int16_t pointX = 0;
  int16_t pointY = 0;
  uint16_t flags = 0;
};

// The points of the screen the pages explain (640 x 480 reference space).
constexpr int16_t kViewCentre[2] = {320, 240};
constexpr int16_t kMiniMap[2] = {64, 66};
constexpr int16_t kCastleBox[2] = {470, 16};
constexpr int16_t kBothHands[2] = {570, 32};
constexpr int16_t kSpellPanel[2] = {320, 400};

constexpr PageTraits At(uint8_t basePriority, int32_t period, const int16_t (&point)[2],
                        uint16_t flags = 0) {
  return {basePriority, period, point[0], point[1], flags};
}

// A run of pages of one kind whose texts follow each other.
constexpr void Run(std::array<HelpEntry, kHelpEntries>& t, int first, int16_t kind,
                   int16_t firstText, int count, PageTraits traits) {
  for (int i = 0; i < count; ++i) {
    t[static_cast<std::size_t>(first + i)] = HelpEntry{kind,
                                                       traits.flags,
                                                       static_cast<int16_t>(firstText + i),
                                                       kDefaultShowFrames,
                                                       traits.pointX,
                                                       traits.pointY,
                                                       nullptr,
                                                       0,
                                                       0,
                                                       traits.period,
                                                       traits.basePriority,
                                                       0};
  }
}

constexpr void Page(std::array<HelpEntry, kHelpEntries>& t, int entry, int16_t kind, int16_t text,
                    PageTraits traits) {
  Run(t, entry, kind, text, 1, traits);
}

// The pages as the game starts. Pages the help never chooses by priority (the spell panel's,
// the tooltips, the message panel's) have period 0; the help places their points itself.
constexpr std::array<HelpEntry, kHelpEntries> StartingHelpEntries() {
  std::array<HelpEntry, kHelpEntries> t{};
  // The first steps and the wizard's situation.
  Run(t, 1, 1, 286, 17, At(2, 400, kViewCentre));
  Run(t, 1, 1, 286, 2, At(3, 300, kViewCentre));
  Page(t, 3, 1, 288, At(5, 200, kViewCentre));
  Page(t, 4, 1, 289, At(3, 400, kMiniMap));
  Page(t, 5, 1, 290, At(5, 200, {320, 16}));
  Run(t, 6, 1, 291, 4, At(4, 400, kViewCentre));
  Run(t, 10, 1, 295, 3, At(5, 300, kBothHands));
  Run(t, 13, 1, 298, 2, At(4, 300, kBothHands));
  Run(t, 15, 1, 300, 2, At(2, 600, kViewCentre));
  Page(t, 17, 1, 302, At(6, 100, kCastleBox));
  // Things in view and on the map; the renderer and the map place them.
  Run(t, 18, kHelpKindMapThing, 306, 11, At(3, 600, kViewCentre, kMiniMapPage));
  Run(t, 29, 3, 317, 7, At(2, 800, kCastleBox));
  Page(t, 36, 4, 324, At(1, 800, kCastleBox, kHelpFlagNotOverTheMap));
  Page(t, 37, 4, 325, At(1, 800, {470, 32}, kHelpFlagNotOverTheMap));
  t[36].priority = 3;
  t[37].priority = 3;
  // The hands: 38 and 39 point at them, 40 to 42 are placed where they are asked for.
  Run(t, 38, 5, 326, 5, At(2, 600, kBothHands, kHelpFlagNotOverTheMap));
  t[38].pointX = 540;
  t[39].pointX = 600;
  Run(t, 43, 6, 160, 26, At(1, 200, kSpellPanel));  // the spells
  Run(t, 69, 6, 331, 3, At(1, 200, kSpellPanel));
  Run(t, 72, kHelpKindObjective, 334, 9, At(4, 800, kMiniMap, kObjectivePage));
  Run(t, 81, kHelpKindMapObjective, 343, 3, At(3, 400, kMiniMap, kMiniMapPage));
  Page(t, 84, 9, 286, At(1, 800, kViewCentre));
  Page(t, 85, 10, 186, At(1, 0, kSpellPanel));
  t[85].showFrames = 70;
  constexpr int16_t kPauseMenuTexts[5] = {424, 423, 427, 426, 428};
  for (int i = 0; i < 5; ++i) {
    Page(t, 86 + i, 11, kPauseMenuTexts[i], At(1, 0, kViewCentre));
  }
  Page(t, 91, 1, 380, At(6, 100, kViewCentre, kHelpFlagBanner));
  Page(t, 92, 1, 0, At(1, 400, kViewCentre, kHelpFlagBanner | kHelpFlagBuiltText));
  Page(t, 93, 1, 303, At(5, 200, kCastleBox));  // the castle could not grow
  Page(t, 94, 1, 304, At(5, 200, kCastleBox));
  Page(t, 95, 12, 352, At(1, 0, kViewCentre));  // the message panel's help
  Page(t, 96, 12, 353, At(1, 0, kViewCentre));
  // The message panel's tooltips and their points.
  constexpr int16_t kTooltipPoints[6][2] = {{60, 360},  {140, 368}, {212, 368},
                                            {278, 368}, {372, 368}, {408, 360}};
  for (int i = 0; i < 6; ++i) {
    Page(t, 97 + i, 13, static_cast<int16_t>(346 + i), At(1, 0, kTooltipPoints[i]));
  }
  return t;  // entry 103 stays all zero: kind 0 ends the table
}

}  // namespace

constinit std::array<HelpEntry, kHelpEntries> HelpEntryTable = StartingHelpEntries();
HelpStateRecord HelpState{};

InGameHelpAccess InGameHelp() {
  return {GameOptions.help, HelpEntryTable.data(), &HelpState.HelpFlagsA, &HelpState.HelpFlagsB};
}

void ForceHelpEntry(int16_t entry) { HelpState.HelpForcedEntry = entry; }
