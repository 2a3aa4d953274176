#pragma once
// SAVE<n>.GAM, the campaign file of one of the eight save slots (1,319 bytes, little-endian):
// the slot name, the two name blocks, the bonus levels, the display settings, how many levels
// are finished, the local wizard's spell book and the level results. A file is taken whole
// or not at all, and written through a temporary file so a failed write keeps the old one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/player_records.h"

inline constexpr int kCampaignSaveSlots = 8;
inline constexpr std::size_t kCampaignSaveBytes = 1319;
inline constexpr int32_t kCampaignSaveMagic = -9;
inline constexpr std::size_t kSaveSlotNameBytes = 20;
inline constexpr std::size_t kSaveNameBlockBytes = 32;
// The bonus block: 4 bytes before the bonus-level table, then its first 98 bytes (six 17-byte
// chunks, the state word at offset 12 of each).
inline constexpr std::size_t kBonusChunkBytes = 17;
inline constexpr std::size_t kBonusChunks = 6;
inline constexpr std::size_t kBonusStateInChunk = 12;
inline constexpr std::size_t kBonusBlockBytes = kBonusChunkBytes * kBonusChunks;

struct CampaignSaveImage {
  char slotName[kSaveSlotNameBytes] = {};
  char playerName[kSaveNameBlockBytes] = {};
  char secondName[kSaveNameBlockBytes] = {};
  uint8_t bonusBlock[kBonusBlockBytes] = {};
  GameSettings settings = {};
  int32_t finishedLevels = 0;
  int32_t flags = 0;  // the local player's level-state flags, sign-extended; not restored
  SpellBook spellBook = {};
  LevelResultRecord levelResults[kCampaignLevels] = {};
  LevelResultRecord bonusResults[kBonusLevels] = {};
};
static_assert(sizeof(GameSettings) == 16 && sizeof(SpellBook) == 505);

// The file's bytes.
std::vector<uint8_t> CampaignSaveBytes(const CampaignSaveImage& image);
// The image of `bytes`; none when they are fewer than a whole file or the magic is not -9.
std::optional<CampaignSaveImage> ParseCampaignSave(std::span<const uint8_t> bytes);
// The state word of bonus chunk `chunk` (0-5).
uint16_t BonusChunkState(const CampaignSaveImage& image, std::size_t chunk);

// <game folder>/SAVE/SAVE<slot>.GAM; "" when the save folder is not found.
std::string CampaignSavePath(int slot);
// The first bytes of the file at `path`, at most a whole save's; none when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadCampaignSaveBytes(const std::string& path);
// The image of slot `slot`'s file; none (with a log line naming the fault) when the file is
// missing, short or foreign.
std::optional<CampaignSaveImage> ReadCampaignSaveFile(int slot);
// Writes slot `slot`'s file through a temporary file renamed over the old one; false (logged,
// the old file left as it was) when that fails.
bool WriteCampaignSaveFile(int slot, const CampaignSaveImage& image);
