#pragma once
// The campaign's save slots as the save and load panels show them, and the campaign progress
// a save holds: taken from the live state for a save, put back by a load.
#include <cstdint>

#include "engine/shell/data/campaign_save_file.h"
#include "engine/ui/menus/menus.h"

// One slot of the panels: its name, the name being typed, whether typing has started, the
// typed length, and (load panel) whether the slot's file is a campaign save.
struct SaveSlotRecord {
  char name[kSaveSlotNameBytes] = {};
  char edit[kSaveSlotNameBytes] = {};
  uint8_t typingStarted = 0;
  uint8_t nameLength = 0;
  uint8_t valid = 0;
};
extern SaveSlotRecord SaveSlots[kCampaignSaveSlots];
// The slot picked in the open panel: 1..8, 0 none, kReadSaveSlots when the list must be read.
inline constexpr int16_t kReadSaveSlots = -1;
extern int16_t SelectedSaveSlot;
// The second 32-byte name block a save keeps unchanged.
extern char SecondNameBlock[kSaveNameBlockBytes];

// Slot names of the files (the empty-slot text for a missing, short or foreign one).
void ReadSaveSlotList();

// The campaign as a save holds it, named `slotName`.
CampaignSaveImage CaptureCampaign(const char* slotName);
// Puts a loaded campaign back: names, bonus levels, settings, spell book, results, and the
// finished levels (the last of them becomes the current level number).
void ApplyCampaign(const CampaignSaveImage& image);
// After a load: on the map (a button with its map flag) the paths are redrawn; from the main
// menu, or without a button, the level map opens.
void ShowLoadedCampaign(MenuButton* button);
