// The save and load panels of the campaign: the eight slots listed by the names in their
// files, one picked with the pointer, its name typed (save) and the campaign written to or
// read from its file when the panel closes with OK.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/name_field.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

// This is a GameText index shown for slots without a readable save.
constexpr int kEmptySlotText = 414;
constexpr int16_t kRowIndent = 20;
constexpr int16_t kRowPitch = 16;
constexpr int16_t kRowHeight = 16;
constexpr int16_t kSaveRowWidth = 90;
constexpr int16_t kLoadRowWidth = 100;
// This caps the typed name at 15 characters; AppendCharacter writes a terminator after the last
// one.
constexpr std::size_t kTypedNameCharacters = 15;
// The row's name starts this many character cells right of its number.
constexpr int kNameCells = 3;

enum class SlotPanel { kSave, kLoad };

// Slots are numbered from 1: slot 1 is SaveSlots[0], and n is not range-checked.
SaveSlotRecord& Slot(int n) { return SaveSlots[n - 1]; }

// Character 65's cell measures the rows. Without a menu font it is zero-sized, so rows open by
// pitch alone and names start at x.
const SpriteDescriptor& FontCell() {
  static constexpr SpriteDescriptor kNoFont{};
  return MenuFont != nullptr ? MenuFont[65] : kNoFont;
}

int16_t RowTop(const MenuButtonPanel& panel, int n) {
  // Row 1's top is panel.y + 32.
  return static_cast<int16_t>(panel.y + kRowPitch * n + 16);
}

bool RowOpen(const MenuButtonPanel& panel, int n) {
  // Rows open one at a time as the panel slides: with a font height of 10, row 2 shows once slide
  // reaches 32 + 30 = 62.
  return kRowPitch * n + 3 * FontCell().height <= panel.slide;
}

bool PointerOnRow(const MenuButtonPanel& panel, int n, int16_t width) {
  const int16_t left = static_cast<int16_t>(panel.x + kRowIndent);
  const int16_t top = RowTop(panel, n);
  // The test is half-open: the right and bottom edges are outside the row.
  return MenuPointerX >= left && MenuPointerX < left + width && MenuPointerY >= top &&
         MenuPointerY < top + kRowHeight;
}

// The name a row shows: while the slot is being named its typed name with a blinking cursor.
std::string ShownName(int n, SlotPanel kind) {
  const SaveSlotRecord& slot = Slot(n);
  // The load panel, and every unselected row of the save panel, show the stored name.
  if (kind == SlotPanel::kLoad || n != SelectedSaveSlot) {
    return slot.name;
  }
  const bool cursorShown = (MenuTime() / kCursorBlinkCentiseconds) % 2 == 0;
  return std::string(slot.edit) + (cursorShown ? "_" : "");
}

void DrawRow(const MenuButtonPanel& panel, int n, SlotPanel kind, bool lit) {
  const uint8_t colour =
      lit ? NearestPaletteColour(MenuPaletteOrGame(), 63, 63, 63) : MenuPanelTextColour();
  const auto x = static_cast<uint16_t>(panel.x + kRowIndent);
  const auto y = static_cast<uint16_t>(RowTop(panel, n));
  char number[8];
  std::snprintf(number, sizeof number, "%d.", n);
  const std::string name = ShownName(n, kind);
  const auto nameX = static_cast<uint16_t>(x + kNameCells * FontCell().width);
  const auto draw = [&] {
    DrawMenuString(number, x, y, colour);
    DrawMenuString(name.c_str(), nameX, y, colour);
  };
  draw();
  // The row is drawn again for the second eye through RepeatForSecondEye.
  RepeatForSecondEye(draw);
}

void SelectSlot(int n) {
  SaveSlotRecord& slot = Slot(n);
  SelectedSaveSlot = static_cast<int16_t>(n);
  // The old name is copied into edit and typing is reset, so the next key decides whether the name
  // is kept.
  std::memcpy(slot.edit, slot.name, sizeof slot.edit);
  slot.typingStarted = 0;
  slot.nameLength = 0;
}

void PickRows(const MenuButtonPanel& panel, SlotPanel kind) {
  const int16_t width = kind == SlotPanel::kSave ? kSaveRowWidth : kLoadRowWidth;
  for (int n = 1; n <= kCampaignSaveSlots; ++n) {
    if (!RowOpen(panel, n) || !PointerOnRow(panel, n, width)) {
      continue;
    }
    // Slots whose file is not a campaign save cannot be picked or lit on the load panel.
    if (kind == SlotPanel::kLoad && Slot(n).valid == 0) {
      continue;
    }
    if ((MenuButtons & 1) != 0) {
      SelectSlot(n);
    }
    // A lit row is drawn over the plain row StepSlotRows drew earlier in the frame.
    DrawRow(panel, n, kind, true);
  }
}

bool Printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

void AppendCharacter(SaveSlotRecord& slot, uint8_t c) {
  // Letters are stored upper-cased.
  slot.edit[slot.nameLength++] = static_cast<char>(std::toupper(c));
  slot.edit[slot.nameLength] = 0;
}

// The first key decides: Escape, Backspace or Enter keep the old name, a character replaces
// it; later keys edit the typed name.
void TypeSlotName(SaveSlotRecord& slot) {
  const uint8_t scan = MenuKey.scanCode;
  const uint8_t c = MenuKey.character;
  if (slot.typingStarted == 0) {
    if (scan == kScanEscape || scan == kScanBackspace || scan == kScanEnter) {
      slot.typingStarted = 1;
    } else if (Printable(c)) {
      slot.typingStarted = 1;
      slot.nameLength = 0;
      AppendCharacter(slot, c);
    }
    return;
  }
  if (scan == kScanBackspace || scan == kScanDelete) {
    if (slot.nameLength > 0) {
      slot.edit[--slot.nameLength] = 0;
    }
    return;
  }
  if (Printable(c) && slot.nameLength < kTypedNameCharacters) {
    AppendCharacter(slot, c);
  }
}

void StepSlotRows(const MenuButtonPanel& panel, SlotPanel kind) {
  // Drawing stops at the first row that is not yet open.
  for (int n = 1; n <= kCampaignSaveSlots && RowOpen(panel, n); ++n) {
    DrawRow(panel, n, kind, n == SelectedSaveSlot);
  }
  // Picking and typing start only once the panel is fully open and has no answer yet.
  if (panel.slide < panel.size || panel.result != 0) {
    return;
  }
  PickRows(panel, kind);
  if (kind == SlotPanel::kSave && SelectedSaveSlot > 0) {
    TypeSlotName(Slot(SelectedSaveSlot));
  }
}

void SaveToSlot(int n) {
  SaveSlotRecord& slot = Slot(n);
  std::memcpy(slot.name, slot.edit, sizeof slot.name);
  // The last byte is forced to 0, so the name stays terminated even if edit filled the field.
  slot.name[sizeof slot.name - 1] = 0;
  WriteCampaignSaveFile(n, CaptureCampaign(slot.name));
}

void LoadFromSlot(int n, MenuButton& button) {
  const std::optional<CampaignSaveImage> image = ReadCampaignSaveFile(n);
  // An unreadable file leaves the campaign unchanged.
  if (!image) {
    return;
  }
  // On the map, a new campaign is set up first, so the loaded progress replaces a fresh state.
  if (button.mapFlag != 0) {
    NewCampaign(nullptr);
  }
  CopyNameField(Slot(n).name, sizeof Slot(n).name, image->slotName);
  ApplyCampaign(*image);
  ShowLoadedCampaign(&button);
}

// One frame of a slot panel; the panel's answer once it has closed, else 0.
int16_t StepSlotPanel(MenuButton& button, SlotPanel kind) {
  // The list is read on the first frame after each close; ReadSaveSlotList also clears the
  // selection to 0.
  if (SelectedSaveSlot == kReadSaveSlots) {
    ReadSaveSlotList();
  }
  const int16_t answer = UpdateMenuButton(button.panel);
  if (answer != 0) {
    // Clearing the slide makes the panel slide open again next time.
    button.panel.clearedOnUse = 0;
    button.panel.slide = 0;
    return answer;
  }
  StepSlotRows(button.panel, kind);
  return 0;
}

}  // namespace

SaveSlotRecord SaveSlots[kCampaignSaveSlots];
int16_t SelectedSaveSlot = kReadSaveSlots;

void ReadSaveSlotList() {
  for (int n = 1; n <= kCampaignSaveSlots; ++n) {
    SaveSlotRecord& slot = Slot(n);
    const std::optional<CampaignSaveImage> image = ReadCampaignSaveFile(n);
    // A missing or unreadable file gets the empty-slot text and is marked invalid.
    CopyNameField(slot.name, sizeof slot.name, image ? image->slotName : GameText(kEmptySlotText));
    slot.valid = image ? 1 : 0;
  }
  SelectedSaveSlot = 0;
}

int SaveCampaignScreen(MenuButton& button) {
  const int16_t answer = StepSlotPanel(button, SlotPanel::kSave);
  if (answer == 0) {
    return 0;
  }
  const int16_t chosen = SelectedSaveSlot;
  // The choice is kept before the selection is set back to kReadSaveSlots, which makes the next
  // opening read the list again. Only answer 1 with a slot saves; any other answer just closes the
  // panel.
  SelectedSaveSlot = kReadSaveSlots;
  if (answer == 1 && chosen > 0) {
    SaveToSlot(chosen);
  }
  return 1;
}

int LoadCampaignScreen(MenuButton& button) {
  const int16_t answer = StepSlotPanel(button, SlotPanel::kLoad);
  if (answer == 0) {
    return 0;
  }
  const int16_t chosen = SelectedSaveSlot;
  SelectedSaveSlot = kReadSaveSlots;
  // As with saving, only answer 1 with a picked slot loads, and 1 is returned once the panel has
  // closed.
  if (answer == 1 && chosen > 0) {
    LoadFromSlot(chosen, button);
  }
  return 1;
}
