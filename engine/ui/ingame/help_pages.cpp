// The in-game help's frame step: panel state, page choice, page and tooltip drawing, ageing.
#include "engine/ui/ingame/help_pages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/wizard_names.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/spell_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/context_help.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/message_panel.h"
#include "engine/ui/ingame/one_of.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

namespace {

// Entries with roles of their own.
constexpr int16_t kDeadWizardBanner = 91;  // how a fallen wizard rises again
constexpr int16_t kF1Banner = 92;
constexpr int16_t kMessagePanelHelp = 95;
constexpr int16_t kMessagePanelPlayerHelp = 96;
constexpr int16_t kFirstPauseTooltip = 86;
constexpr int kPauseTooltips = 5;
constexpr int16_t kMessagePanelKind = 12;
// The message panel's top in the 400-row layout, on which the table's points of the panel's
// tooltips lie.
constexpr int kTooltipPanelTop = 400 - 72;

// Colour table entries of the help's boxes.
constexpr int kTextColour = 4095;
constexpr int kBoxColour = 0;
constexpr int kHighlightColour = 3840;

constexpr uint8_t kWizardDying = 2;
constexpr uint8_t kWizardDead = 3;  // fallen, waiting for its player to rise again
constexpr int16_t kSpellPanelIdleWait = 6;
constexpr int16_t kIdleWait = 20;
constexpr uint8_t kNoSpellSlot = 255;
constexpr int kTopPriority = 6;
constexpr int kAgeingCap = 5;

// Offsets of a help box's anchor from its point, times the scale (a pointed box and the
// message panel's tooltip).
constexpr int kAnchorRight = 25;
constexpr int kAnchorLeft = 135;
constexpr int kAnchorAbove = 94;
constexpr int kAnchorBelowAt = 66;
// How far the point may lie beyond the frame before the pointer line starts at its edge.
constexpr int kLineReach = 30;

HelpEntry& Entry(int number) { return HelpEntryTable[static_cast<std::size_t>(number)]; }

bool ValidEntry(int number) { return number > 0 && number <= HelpState.HelpEntryCount; }

// The entries before the one of kind 0, counted from entry 1.
int32_t CountHelpEntries() {
  int32_t count = 0;
  while (count + 1 < kHelpEntries && Entry(count + 1).kind != 0) {
    ++count;
  }
  return count;
}

void SetBit(uint8_t& flags, uint8_t bit, bool on) {
  flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

// --- The panel state

// The spell panel's slot or level changed: a new page about it.
void FollowSpellPanelSlot(const SpellBook& book, uint8_t s) {
  HelpStateRecord& help = HelpState;
  const uint8_t kind = SpellKindInPanelSlot(book.spellIndex_0x458_1112);
  // mend: a slot outside the panel (a damaged save) read past the spell book; it holds no
  // spell.
  const bool held = kind < kSpellKinds && book.array_0x333_819x.SpellEnabled[kind] != 0;
  constexpr uint8_t kCaveOnlyKind = 25;
  if (help.SpellHelpCount > 1 || !held || (kind == kCaveOnlyKind && CaveLevel == 0)) {
    CloseGamePanel();
  }
  help.SpellHelpCount = 0;
  ShowSpellPanelHelp(s);
  help.HelpShownFrames = 0;
}

void UpdateSpellPanelState(const SpellBook& book, uint8_t menuState) {
  HelpStateRecord& help = HelpState;
  if (menuState != kMenuSpellPanel && menuState != kMenuMapSpellPanel) {
    help.HelpIdleWait = kIdleWait;
    help.SpellHelpCount = 0;
    help.LastSpellSlot = kNoSpellSlot;
    return;
  }
  help.HelpFlagsA |= kHelpSpellPanelOpen;
  help.HelpIdleWait = kSpellPanelIdleWait;
  if (book.spellIndex_0x458_1112 != help.LastSpellSlot ||
      book.subSpellIndex_0x459_1113 != help.LastSpellSub) {
    FollowSpellPanelSlot(book, HelpScale());
  }
  help.LastSpellSlot = book.spellIndex_0x458_1112;
  help.LastSpellSub = book.subSpellIndex_0x459_1113;
}

// The pause menu's options are in front: the options list or a volume slider, which stand over
// the view and the pause menu.
bool PauseMenuOptionsOpen() { return OptionsMenuOpen != 0 || VolumeSliderKind != kSliderNone; }

bool SomethingHoldsHelpBack(const Thing& wizard, uint8_t menuState) {
  return D41A0_0.byte_counter_current_objective_box_0x36E04 != 0 || PauseMenuOptionsOpen() ||
         wizard.byte_0x45_69 == 11 || wizard.byte_0x45_69 == 12 || menuState == kMenuConfirm ||
         menuState == kMenuMapConfirm;
}

// A page about a thing in view or on the map lasts while its thing is followed.
void CloseLostThingPage() {
  const HelpStateRecord& help = HelpState;
  if (!ValidEntry(help.HelpCurrentEntry)) {
    return;
  }
  const HelpEntry& page = Entry(help.HelpCurrentEntry);
  if (page.kind != kHelpKindMapThing && page.kind != kHelpKindMapObjective) {
    return;
  }
  if ((help.HelpFlagsB & kHelpPositionStored) == 0) {
    CloseGamePanel();
  } else if (static_cast<int16_t>(page.flags) < 0) {
    return;
  } else if (page.target == nullptr || page.targetWord < 0 || (page.period & 0x400) != 0) {
    CloseGamePanel();
  }
}

// --- Drawing

// A help box's anchor beside its point: right of and above it, or left of it near MaxX and
// below it near MinY.
// kept: a pointed page opens to the left only past MaxX; the pause tooltip already at it
// (PlaceTooltipAnchor).
void PlaceHelpAnchor(TextBox& box, uint8_t s) {
  box.AnchorX =
      static_cast<int16_t>(box.MaxX < box.PointX + kAnchorLeft * s ? box.PointX - kAnchorLeft * s
                                                                   : box.PointX + kAnchorRight * s);
  box.AnchorY = static_cast<int16_t>(box.PointY - kAnchorBelowAt * s < box.MinY
                                         ? box.PointY + kAnchorBelowAt * s
                                         : box.PointY - kAnchorAbove * s);
}

// Where the pointer line meets the frame: its near edge when the point lies well beyond it,
// else the anchor (no line).
int16_t LineEnd(int point, int start, int size, int anchor) {
  if (point < start - kLineReach) {
    return static_cast<int16_t>(start - 2);
  }
  if (point > start + size + kLineReach) {
    return static_cast<int16_t>(start + size);
  }
  return static_cast<int16_t>(anchor);
}

void PlaceLineEnd(TextBox& box) {
  box.LineEndX = LineEnd(box.PointX, box.FrameLeft, box.FrameWidth, box.AnchorX);
  box.LineEndY = LineEnd(box.PointY, box.FrameTop, box.FrameHeight, box.AnchorY);
}

void LayOut(TextBox& box, const char* text, uint8_t s) {
  MeasureTextBox(box, text, s);
  PlaceTextBox(box, s);
  SizeTextBoxFrame(box, s);
}

void BlendFrame(const TextBox& box) {
  BlendRect(box.FrameLeft, box.FrameTop, box.FrameWidth, box.FrameHeight, TableColour(kBoxColour));
}

void ColourBox(TextBox& box) { box.TextColour = TableColour(kTextColour); }

// A laid-out box with its text and the line from its point: the blended ground, the text,
// the pointer line, the frame.
void DrawPointingBox(TextBox& box, const char* text, uint8_t s) {
  PlaceLineEnd(box);
  BlendFrame(box);
  DrawTextBoxText(box, text, s);
  DrawTooltipLine(box);
  DrawTextBoxFrame(box, s);
}

// A page's text is built here, not on the heap: the help is drawn every frame.
using PageTextBuffer = std::array<char, 1024>;

// `pattern` with its first "%s" replaced by `name`, cut to the buffer; any other character as
// it stands. A language text is never used as a format of its own.
const char* WithName(PageTextBuffer& out, const char* pattern, const char* name) {
  const std::string_view text(pattern);
  const std::size_t at = text.find("%s");
  std::size_t used = 0;
  const auto append = [&](std::string_view part) {
    const std::size_t n = std::min(part.size(), out.size() - 1 - used);
    std::memcpy(out.data() + used, part.data(), n);
    used += n;
  };
  if (at == std::string_view::npos) {
    append(text);
  } else {
    append(text.substr(0, at));
    append(name);
    append(text.substr(at + 2));
  }
  out[used] = '\0';
  return out.data();
}

const char* PageText(PageTextBuffer& out) {
  const HelpStateRecord& help = HelpState;
  const int entry = help.HelpCurrentEntry;
  if ((Entry(entry).flags & kHelpFlagBuiltText) == 0 && entry != kMessagePanelPlayerHelp) {
    return GameText(help.HelpTexts[0]);
  }
  if (entry == kF1Banner) {
    return WithName(out, "[F1] %s", GameText(14));
  }
  if (entry == kMessagePanelPlayerHelp) {
    const uint8_t row = PlayerColourRow(help.ChatHelpPlayer);
    return WithName(out, GameText(353), kWizardNames[row % std::size(kWizardNames)]);
  }
  return "";
}

void DrawBanner(TextBox& box, const char* text, uint8_t s) {
  if (HelpState.HelpFlagsA & kHelpLayOutPage) {
    if (StandardScreenSize()) {
      box.AnchorX = 320;
      box.AnchorY = 80;
      box.WrapWidth = 320;
    } else {
      box.AnchorX = static_cast<int16_t>(ScreenWidth / 2);
      box.WrapWidth = box.AnchorX;
      box.AnchorY = static_cast<int16_t>(ScreenWidth / 6);
    }
    LayOut(box, text, s);
  }
  BlendFrame(box);
  DrawTextBoxText(box, text, s);
  DrawTextBoxFrame(box, s);
}

void PointAtEntry(TextBox& box, const HelpEntry& entry) {
  box.PointX = entry.pointX;
  box.PointY = entry.pointY;
}

void DrawPointedBox(TextBox& box, const HelpEntry& entry, const char* text, uint8_t s) {
  PointAtEntry(box, entry);
  box.WrapWidth = static_cast<int16_t>(220 * s);
  if (HelpState.HelpFlagsA & kHelpLayOutPage) {
    PlaceHelpAnchor(box, s);
    LayOut(box, text, s);
  }
  DrawPointingBox(box, text, s);
}

void DrawList(TextBox& box, const HelpEntry& entry, uint8_t s) {
  const HelpStateRecord& help = HelpState;
  const int lines = std::min<int>(help.HelpTextCount, std::size(help.HelpTexts));
  std::size_t longest = 0;
  for (int j = 0; j < lines; ++j) {
    longest = std::max(longest, std::strlen(GameText(help.HelpTexts[j])));
  }
  PointAtEntry(box, entry);
  PlaceHelpAnchor(box, s);
  box.TextWidth = static_cast<int16_t>(s * box.CharWidth * static_cast<int>(longest));
  box.TextHeight = static_cast<int16_t>(s * box.LineHeight * lines);
  PlaceTextBox(box, s);
  SizeTextBoxFrame(box, s);
  PlaceLineEnd(box);
  BlendFrame(box);
  for (int j = 0; j < lines; ++j) {
    const uint8_t colour = TableColour(j == help.HelpHighlightRow ? kHighlightColour : kTextColour);
    FrameDrawing().drawString(GameText(help.HelpTexts[j]), box.TextLeft,
                              static_cast<int16_t>(box.TextTop + j * s * box.LineHeight), colour,
                              s);
  }
  DrawTooltipLine(box);
  DrawTextBoxFrame(box, s);
}

// The tooltip of `tip` in TooltipBox, its anchor placed by `placeAnchor`.
template <typename PlaceAnchor>
void DrawTooltip(const HelpEntry& tip, int16_t wrapWidth, uint8_t s, PlaceAnchor&& placeAnchor) {
  TextBox& box = HelpState.TooltipBox;
  const char* text = GameText(tip.text);
  PointAtEntry(box, tip);
  ColourBox(box);
  box.WrapWidth = wrapWidth;
  placeAnchor(box, s);
  LayOut(box, text, s);
  DrawPointingBox(box, text, s);
}

// The pause menu's items as the tooltips point at them: right of each row, the sound half's
// in its middle.
void PlacePauseMenuPoints(uint8_t s) {
  const PauseMenuGeometry g = PauseMenuLayout(s);
  const int right = g.x0 + g.width - 12;
  const int points[kPauseTooltips][2] = {{right, g.y0 + 6},
                                         {right, g.y0 + g.rowHeight + 6},
                                         {g.x0 + g.width / 2 - 12, g.y0 + 2 * g.rowHeight + 6},
                                         {right, g.y0 + 2 * g.rowHeight + 6},
                                         {right, g.y0 + 3 * g.rowHeight + 6}};
  for (int i = 0; i < kPauseTooltips; ++i) {
    HelpEntry& item = Entry(kFirstPauseTooltip + i);
    item.pointX = static_cast<int16_t>(points[i][0]);
    item.pointY = static_cast<int16_t>(points[i][1]);
  }
}

// A message panel tooltip's entry with its point on the panel where it stands now.
// mend: the table's points lie on the panel of the 400-row layout, so wherever the panel's top
// is lower (640 x 480 and the larger screens) the tooltips pointed into the view above the
// panel; the points move with the panel's top.
HelpEntry OnTheMessagePanel(const HelpEntry& tip) {
  HelpEntry moved = tip;
  moved.pointY = static_cast<int16_t>(tip.pointY + MessagePanelTop() - kTooltipPanelTop);
  return moved;
}

// --- Choosing

// The message panel's help: the panel itself, and every other time the chosen player's
// button when there is one.
void ShowMessagePanelHelp() {
  HelpStateRecord& help = HelpState;
  int16_t entry = kMessagePanelHelp;
  int16_t pointX = help.HelpTexts[4];
  int16_t pointY = help.HelpTexts[5];
  const bool toggled = help.ChatHelpToggle != 0;
  help.ChatHelpToggle = toggled ? 0 : 1;
  if (toggled && help.ChatHelpPlayer != 0 && D41A0_0.NumberOfPlayers_0xe > 1) {
    entry = kMessagePanelPlayerHelp;
    pointX = help.HelpTexts[6];
    pointY = help.HelpTexts[7];
  } else {
    help.ChatHelpPlayer = 0;
  }
  HelpEntry& page = Entry(entry);
  page.pointX = pointX;
  page.pointY = pointY;
  Log().debug("helpIdx: {}", entry);
  ShowHelpEntry(entry, 1, &page.text, kHelpPointedBox, 0);
}

// The requested entry of the highest priority whose age exceeds its period most (the lower
// number on a tie); 0 for none.
int16_t MostUrgentRequest() {
  for (int p = kTopPriority; p >= 0; --p) {
    int16_t best = 0;
    int64_t bestWait = 0;
    for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
      const HelpEntry& e = Entry(i);
      if ((e.flags & kHelpRequested) == 0 || e.priority != p || i == kF1Banner) {
        continue;
      }
      const int64_t wait = int64_t{e.age} - e.period;
      if (wait > bestWait) {
        best = static_cast<int16_t>(i);
        bestWait = wait;
      }
    }
    if (best != 0) {
      return best;
    }
  }
  return 0;
}

uint8_t RaisedPriority(uint8_t priority) {
  const auto raised = static_cast<int8_t>(priority + 1);
  return static_cast<uint8_t>(std::clamp<int>(raised, 0, kAgeingCap));
}

void RunHelpPages() {
  HelpStateRecord& help = HelpState;
  if (help.HelpCurrentEntry != 0) {
    DrawHelpText();
    ++help.HelpShownFrames;
    const bool lapsed = !ValidEntry(help.HelpCurrentEntry) ||
                        (Entry(help.HelpCurrentEntry).flags & kHelpRequested) == 0;
    if (help.HelpShownFrames >= help.HelpShownLimit || lapsed) {
      CloseGamePanel();
    }
    return;
  }
  if (--help.HelpWaitCounter <= 0) {
    SelectHelpPage();
  }
}

}  // namespace

uint8_t HelpScale() { return static_cast<uint8_t>(PlacementScale()); }

void ResetGamePanels() {
  if (const auto& hook = InGameHooksInUse().resetGamePanels) {
    return hook();
  }
  HelpStateRecord& help = HelpState;
  help = HelpStateRecord{};
  help.HelpEntryCount = CountHelpEntries();
  TextBox& box = help.HelpBox;
  box.HeightLimit = 400;
  box.CharWidth = 8;
  box.LineHeight = 14;
  box.MinX = 40;
  box.MaxX = 600;
  box.MinY = 80;
  box.MaxY = 260;
  help.TooltipBox = box;
  help.TooltipBox.MinX = 30;
  help.TooltipBox.MaxX = 610;
  help.TooltipBox.MinY = 30;
  help.TooltipBox.MaxY = 370;
  help.HelpReady = 1;
  for (int i = 1; i <= help.HelpEntryCount; ++i) {
    HelpEntry& e = Entry(i);
    e.age = e.period;
    if (e.priority == 0) {
      e.priority = e.basePriority;
    }
    e.target = nullptr;
    e.targetWord = 0;
  }
  RaiseObjectiveHelpEntries();
  help.HelpSeed = static_cast<int32_t>(D41A0_0.dword_0x8);
}

void RaiseObjectiveHelpEntries() {
  if (GameOptions.help == 0) {
    return;
  }
  for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
    if (Entry(i).kind == kHelpKindObjective) {
      Entry(i).priority = kTopPriority;
    }
  }
}

void UpdateHelpAndPanels() {
  if (const auto& hook = InGameHooksInUse().updateHelpAndPanels) {
    return hook();
  }
  if (GameOptions.help == 0) {
    return;
  }
  HelpStateRecord& help = HelpState;
  UpdateGamePanels();
  if (help.HelpFlagsA & kHelpHeldBack) {
    CloseGamePanel();
    return;
  }
  const bool pages = (help.HelpFlagsA & kHelpSpellPanelOpen) ||
                     (help.HelpFlagsB & kHelpScoreList) ||
                     (help.HelpFlagsB & (kHelpMessagePanel | kHelpPaused)) == 0;
  if (pages) {
    RunHelpPages();
  } else if (help.HelpFlagsB & kHelpMessagePanel) {
    DrawPanelTooltip();
  } else {
    DrawPauseMenuTooltip();
  }
  AgeHelpEntries();
}

void UpdateGamePanels() {
  HelpStateRecord& help = HelpState;
  PlayerRecord& local = LocalPlayerRecord();
  const Thing& wizard = LocalWizardThing();
  const uint8_t menuState = local.MenuState_0x3DF_2BE4_12221;
  SetBit(help.HelpFlagsA, kHelpOverTheMap,
         OneOf(menuState, {kMenuMap, kMenuMapScores, kMenuMapSpellPanel}));
  help.HelpFlagsA &= static_cast<uint8_t>(~kHelpSpellPanelOpen);
  help.HelpFlagsB &= static_cast<uint8_t>(~(kHelpScoreList | kHelpMessagePanel | kHelpPaused));
  UpdateSpellPanelState(local.dword_0x3E6_2BE4_12228.str_611, menuState);
  if (menuState == kMenuMapScores) {
    help.HelpFlagsB |= kHelpScoreList;
  } else if (help.HelpCurrentEntry != 0 && ValidEntry(help.HelpCurrentEntry) &&
             Entry(help.HelpCurrentEntry).kind == kMessagePanelKind) {
    CloseGamePanel();
  }
  if (GamePaused()) {
    help.HelpFlagsB |= kHelpPaused;
  }
  if (menuState == kMenuMessagePanel) {
    help.HelpFlagsB |= kHelpMessagePanel;
  }
  help.WizardIdleFrames = wizard.word_0x82_130 != 0 ? 0 : help.WizardIdleFrames + 1;
  SetBit(help.HelpFlagsB, kHelpWizardDead, wizard.byte_0x45_69 == kWizardDead);
  help.HelpFlagsA &= static_cast<uint8_t>(~kHelpHeldBack);
  if (SomethingHoldsHelpBack(wizard, menuState)) {
    help.HelpFlagsA |= kHelpHeldBack;
    help.HelpWaitCounter = help.HelpIdleWait;
  }
  CloseLostThingPage();
  if (wizard.byte_0x45_69 == kWizardDying) {
    CloseGamePanel();
  }
}

void SelectHelpPage() {
  HelpStateRecord& help = HelpState;
  for (int i = 1; i <= help.HelpEntryCount; ++i) {
    Entry(i).flags &= 0x00FE;
  }
  if (help.HelpFlagsB & kHelpWizardDead) {
    ShowHelpEntry(kDeadWizardBanner, 1, &Entry(kDeadWizardBanner).text, kHelpBanner, 0);
    return;
  }
  if (help.HelpFlagsA & kHelpSpellPanelOpen) {
    ShowSpellPanelHelp(HelpScale());
    return;
  }
  if (help.HelpFlagsB & kHelpScoreList) {
    ShowMessagePanelHelp();
    return;
  }
  RequestSituationHelp(HelpScale());
  int16_t entry = 0;
  if (help.HelpForcedEntry != 0) {
    // mend: a forced page outside the table (a message number no page has) read past it;
    // it is dropped.
    entry = ValidEntry(help.HelpForcedEntry) ? help.HelpForcedEntry : int16_t{0};
    help.HelpForcedEntry = 0;
  } else {
    entry = MostUrgentRequest();
  }
  if (entry != 0) {
    HelpEntry& page = Entry(entry);
    ShowHelpEntry(entry, 1, &page.text,
                  (page.flags & kHelpFlagBanner) ? kHelpBanner : kHelpPointedBox, 0);
  }
}

void ShowHelpEntry(int16_t entry, int16_t count, const int16_t* texts, uint8_t mode, uint8_t row) {
  if (!ValidEntry(entry)) {
    return;
  }
  HelpStateRecord& help = HelpState;
  HelpEntry& page = Entry(entry);
  // mend: more lines than the eight text words wrote past them.
  const int lines = std::clamp<int>(count, 0, std::size(help.HelpTexts));
  help.HelpFlagsA |= kHelpLayOutPage;
  help.HelpMode = mode;
  help.HelpShownLimit = page.showFrames;
  help.HelpHighlightRow = row;
  help.HelpCurrentEntry = entry;
  help.HelpShownFrames = 0;
  help.HelpTextCount = static_cast<uint8_t>(lines);
  std::copy(texts, texts + lines, help.HelpTexts);
  const uint16_t before = page.flags;
  page.flags |= kHelpRequested | kHelpShown;
  if (before & kHelpFlagFromView) {
    help.HelpFlagsA |= kHelpRaisedByPage;
  } else if (before & kHelpFlagFromMap) {
    help.HelpFlagsB |= kHelpPositionsHeld;
  }
}

void DrawHelpText() {
  HelpStateRecord& help = HelpState;
  if (!ValidEntry(help.HelpCurrentEntry)) {
    return;
  }
  const uint8_t s = HelpScale();
  const HelpEntry& page = Entry(help.HelpCurrentEntry);
  TextBox& box = help.HelpBox;
  ColourBox(box);
  PageTextBuffer built;
  const char* text = PageText(built);
  switch (help.HelpMode) {
    case kHelpBanner:
      DrawBanner(box, text, s);
      break;
    case kHelpPointedBox:
      DrawPointedBox(box, page, text, s);
      break;
    case kHelpList:
      DrawList(box, page, s);
      break;
    default:
      break;
  }
  help.HelpFlagsA &= static_cast<uint8_t>(~kHelpLayOutPage);
}

void DrawPanelTooltip() {
  const int entry = HelpState.PanelTooltipEntry;
  if (entry <= 0 || !ValidEntry(entry)) {
    return;
  }
  DrawTooltip(OnTheMessagePanel(Entry(entry)), 220, 1, PlaceHelpAnchor);
}

void DrawPauseMenuTooltip() {
  const int hover = HelpState.PauseMenuHover;
  // mend: an item past the five read the entries after the pause menu's.
  if (hover < 0 || hover >= kPauseTooltips) {
    return;
  }
  const uint8_t s = HelpScale();
  PlacePauseMenuPoints(s);
  DrawTooltip(Entry(kFirstPauseTooltip + hover), static_cast<int16_t>(220 * s), s,
              PlaceTooltipAnchor);
}

void AgeHelpEntries() {
  for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
    HelpEntry& e = Entry(i);
    ++e.age;
    const int64_t over = int64_t{e.age} - e.period;
    if (over > 0 && over > 2 * int64_t{e.period}) {
      e.age = e.period;
      e.priority = RaisedPriority(e.priority);
    }
  }
}
