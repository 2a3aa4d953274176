#pragma once
// CONFIG.DAT in the game folder: the language, the two volumes, the help flag, the three
// brightness levels, two spare fields and the ten keys, as one 32-byte little-endian record
// that begins with the magic -9. The options live in GameOptions and GameOptionKeys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kConfigDatBytes = 32;
inline constexpr int32_t kConfigDatMagic = -9;
using ConfigDatRecord = std::array<uint8_t, kConfigDatBytes>;

// 1 unless the language is 2 and digital sound is available: the films then speak instead.
extern uint8_t SubtitlesEnabled;
// What SubtitlesEnabled starts a film with: 0 in language 2 with digital sound (whose films
// are spoken in it), else 1.
uint8_t SubtitlesForLanguage();

// The language number: the low byte of the stored language word.
uint8_t LanguageNumber();
// The path of CONFIG.DAT in the game folder (an existing name in another letter case kept).
std::string ConfigDatPath();
// The record of the options in memory.
ConfigDatRecord ConfigDatBytes();
// Stores the fields of `bytes` (size `size`) in the options; false, and nothing stored, for a
// foreign file (under 32 bytes or another magic).
bool StoreConfigDatBytes(const uint8_t* bytes, std::size_t size);

// Reads CONFIG.DAT and applies it (volumes to the sound layer, the language's texts); without
// a usable file the language screen runs (UiServices.chooseLanguage, which writes a new one;
// while that slot is empty the options are written as they are), with packed game data the
// defaults and empty texts serve instead. Sets SubtitlesEnabled and FrontEndStep = 1.
void LoadConfigAndLanguage();
// Writes the record when ConfigDirty is set.
void WriteConfigDat();
// Writes the record whatever ConfigDirty holds: through a temporary file renamed over the old
// one, so a failed write never leaves a cut file. Clears ConfigDirty and returns true when
// written; logs an error and keeps ConfigDirty otherwise.
bool WriteConfigRecord();
