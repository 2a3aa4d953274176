#pragma once
// The sound-effect bank of SOUND.DAT held in memory: the data block with the bank's WAVE
// images and up to 95 sample records pointing into it. Sound numbers are 1-based: sound e
// plays record e - 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct SoundBankEntry {
  char name[18] = {};
  uint8_t* image = nullptr;     // inside SoundBankData; null when the entry has none
  size_t extent = 0;            // bytes readable from `image` to the data block's end
  uint8_t afterOffset[4] = {};  // the four bytes after the offset (carried, unread)
  uint32_t value = 0;           // carried, unread
  uint16_t word = 0;            // carried, unread
};

inline constexpr int kSoundBankEntries = 95;
inline constexpr uint32_t kSoundTableBytes = 3104;
// The data buffer never grows beyond this (a damaged size cannot ask for more).
inline constexpr size_t kSoundBankDataLimit = 64u << 20;

struct SoundBankRecord {
  char tag[8] = {};
  std::array<SoundBankEntry, kSoundBankEntries> entries{};
};

// The data buffer (data block + 256 bytes), the bank record and its sample count.
extern std::vector<uint8_t> SoundBankData;
extern SoundBankRecord SoundBank;
extern int32_t SoundBankSampleCount;
// Cleared when the bank's memory could not be had.
extern bool SoundBankMemory;

// The SOUND.DAT column of a sound-quality code: 800 -> 5, 811 -> 4, 822 -> 3, 1611 -> 2,
// 1622 -> 1, any other -> 0.
int SoundQualityColumn(uint16_t quality);
