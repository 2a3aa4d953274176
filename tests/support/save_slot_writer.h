#pragma once
// The three files of a save slot (SVER, SLEV, SMAP), complete by default, with knobs that
// make each of them wrong in one way. Only the parts a slot check reads carry meaning: the
// rest of SLEV and SMAP is zero.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

struct SaveSlotSpec {
  bool writeVersion = true;
  std::size_t versionBytes = 8;
  uint32_t version = 15;
  uint32_t level = 0;  // the level number SVER names

  bool writeState = true;
  std::size_t stateBytes = 224791;
  uint32_t levelId = 0;  // the u32 at offset 4 of SLEV

  bool writeMap = true;
  std::size_t mapBytes = 463554;
};

// Writes <folder>/SVER<n>.DAT, SLEV<n>.DAT and SMAP<n>.DAT with n = slot + 1.
void WriteSaveSlot(const std::filesystem::path& folder, uint8_t slot, const SaveSlotSpec& spec);

// A complete slot of `level` holding the running state as it stands, as a save writes it
// (references in their stored forms, through the real pack) but without its side effects,
// and the map blocks.
// `spoil` may change the image and the map before they are written.
void WriteSaveSlotOfState(
    const std::filesystem::path& folder, uint8_t slot, uint32_t level,
    const std::function<void(std::vector<uint8_t>& image, std::vector<uint8_t>& map)>& spoil = {});
// The seven map blocks of an SMAP file as the planes hold them now.
std::vector<uint8_t> MapBlocksOfState();
