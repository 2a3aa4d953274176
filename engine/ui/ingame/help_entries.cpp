#include "engine/ui/ingame/help_entries.h"

#include <array>

#include "engine/shell/core/game_options.h"
#include "engine/ui/ui.h"

namespace {

constexpr int16_t kDefaultShowFrames = 50;

constexpr HelpEntry Page(int16_t kind, int16_t text) {
  return HelpEntry{kind, 0, text, kDefaultShowFrames, 0, 0, nullptr, 0, 0, 0, 0, 0};
}

// A run of pages of one kind whose texts follow each other.
constexpr void Run(std::array<HelpEntry, kHelpEntries>& t, int first, int16_t kind,
                   int16_t firstText, int count) {
  for (int i = 0; i < count; ++i) {
    t[static_cast<std::size_t>(first + i)] = Page(kind, static_cast<int16_t>(firstText + i));
  }
}

// The pages as the game starts. Priorities, periods and the further flag bits beyond those
// set here come with the help itself.
constexpr std::array<HelpEntry, kHelpEntries> StartingHelpEntries() {
  std::array<HelpEntry, kHelpEntries> t{};
  Run(t, 1, 1, 286, 17);
  Run(t, 18, 2, 306, 11);
  Run(t, 29, 3, 317, 7);
  Run(t, 36, 4, 324, 2);
  t[36].priority = 3;
  t[37].priority = 3;
  Run(t, 38, 5, 326, 5);
  Run(t, 43, 6, 160, 26);  // the spells
  Run(t, 69, 6, 331, 3);
  Run(t, 72, kHelpKindObjective, 334, 9);
  Run(t, 81, kHelpKindMapObjective, 343, 3);
  t[84] = Page(9, 286);
  t[85] = Page(10, 186);
  t[85].showFrames = 70;
  constexpr int16_t kPauseMenuTexts[5] = {424, 423, 427, 426, 428};
  for (int i = 0; i < 5; ++i) {
    t[static_cast<std::size_t>(86 + i)] = Page(11, kPauseMenuTexts[i]);
  }
  t[91] = Page(1, 380);
  t[91].flags = 0x0004;  // a banner
  t[91].period = 100;
  t[92] = Page(1, 0);
  t[92].flags = 0x0104;  // a banner whose text is built
  t[92].period = 400;
  t[93] = Page(1, 303);
  t[94] = Page(1, 304);
  t[95] = Page(12, 352);  // the message panel's help
  t[96] = Page(12, 353);
  // The message panel's tooltips and their points.
  constexpr int16_t kTooltipPoints[6][2] = {{60, 360},  {140, 368}, {212, 368},
                                            {278, 368}, {372, 368}, {408, 360}};
  for (int i = 0; i < 6; ++i) {
    HelpEntry& e = t[static_cast<std::size_t>(97 + i)];
    e = Page(13, static_cast<int16_t>(346 + i));
    e.pointX = kTooltipPoints[i][0];
    e.pointY = kTooltipPoints[i][1];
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
