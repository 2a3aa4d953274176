#include "engine/ui/frontend/config_dat.h"

#include <cstdio>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ui.h"

uint32_t FrontEndStep = 0;
uint8_t SubtitlesEnabled = 1;

namespace {

constexpr int kMaxVolume = 127;

void PutU16(ConfigDatRecord& record, std::size_t at, uint16_t value) {
  record[at] = uint8_t(value);
  record[at + 1] = uint8_t(value >> 8);
}

void PutU32(ConfigDatRecord& record, std::size_t at, uint32_t value) {
  PutU16(record, at, uint16_t(value));
  PutU16(record, at + 2, uint16_t(value >> 16));
}

uint16_t GetU16(const uint8_t* bytes, std::size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

uint32_t GetU32(const uint8_t* bytes, std::size_t at) {
  return GetU16(bytes, at) | uint32_t(GetU16(bytes, at + 2)) << 16;
}

// The options packed game data runs with when the folder holds no CONFIG.DAT: every text is
// empty, since no language file comes with the archive.
void UsePackedDataDefaults() {
  GameOptions.soundVolume = kMaxVolume;
  GameOptions.musicVolume = kMaxVolume;
  GameOptions.help = 1;
  ClearGameTexts();
}

// The bytes at the start of the file (at most a record's), or -1 when it does not open.
int ReadConfigStart(uint8_t (&bytes)[kConfigDatBytes]) {
  FILE* file = myopen(ConfigDatPath().c_str(), kOpenRead);
  if (file == nullptr) {
    return -1;
  }
  const uint32_t read = myread(file, bytes, kConfigDatBytes);
  std::fclose(file);
  return int(read);
}

// The language screen writes a fresh file when it closes; without the menus (a program or
// test that has not installed them) the options are written as they are.
void ChooseLanguage() {
  if (UiServices.chooseLanguage.IsSet()) {
    UiServices.chooseLanguage();
  } else {
    WriteConfigRecord();
  }
}

}  // namespace

uint8_t LanguageNumber() { return uint8_t(GameOptions.wordBeforeVolumes); }

std::string ConfigDatPath() { return ResolveDataPath(ResolvedGameFolder + "/CONFIG.DAT"); }

ConfigDatRecord ConfigDatBytes() {
  ConfigDatRecord record{};
  PutU32(record, 0, uint32_t(kConfigDatMagic));
  PutU16(record, 4, LanguageNumber());
  PutU16(record, 6, GameOptions.soundVolume);
  PutU16(record, 8, GameOptions.musicVolume);
  record[10] = GameOptions.help;
  record[11] = GameOptions.dayBrightness;
  record[12] = GameOptions.nightBrightness;
  record[13] = GameOptions.caveBrightness;
  PutU16(record, 14, GameOptions.spareWord);
  PutU32(record, 16, GameOptions.spareDword);
  record[20] = GameOptions.spareBytes[0];
  record[21] = GameOptions.spareBytes[1];
  std::memcpy(&record[22], GameOptionKeys, sizeof GameOptionKeys);
  return record;
}

bool StoreConfigDatBytes(const uint8_t* bytes, std::size_t size) {
  // mend: a file cut short after a correct magic had its missing fields read as zeros (all
  // ten keys 0); such a file counts as foreign, so the language screen writes a whole one.
  if (size < kConfigDatBytes || int32_t(GetU32(bytes, 0)) != kConfigDatMagic) {
    return false;
  }
  GameOptions.wordBeforeVolumes = GetU16(bytes, 4);
  GameOptions.soundVolume = GetU16(bytes, 6);
  GameOptions.musicVolume = GetU16(bytes, 8);
  GameOptions.help = bytes[10];
  GameOptions.dayBrightness = bytes[11];
  GameOptions.nightBrightness = bytes[12];
  GameOptions.caveBrightness = bytes[13];
  GameOptions.spareWord = GetU16(bytes, 14);
  GameOptions.spareDword = GetU32(bytes, 16);
  GameOptions.spareBytes[0] = bytes[20];
  GameOptions.spareBytes[1] = bytes[21];
  std::memcpy(GameOptionKeys, bytes + 22, sizeof GameOptionKeys);
  return true;
}

void LoadConfigAndLanguage() {
  if (ProcessBuffers.textBuffers[0] != nullptr) {
    std::memset(ProcessBuffers.textBuffers[0], 0, 80);
  }
  uint8_t bytes[kConfigDatBytes] = {};
  const int read = ReadConfigStart(bytes);
  if (read >= 0 && StoreConfigDatBytes(bytes, std::size_t(read))) {
    ApplyOptionVolumes();
    LoadLanguageTexts(LanguageNumber());
  } else if (read < 0 && !PackedDataFile.empty()) {
    UsePackedDataDefaults();
  } else {
    ChooseLanguage();
  }
  SubtitlesEnabled = SubtitlesForLanguage();
  FrontEndStep = 1;
}

uint8_t SubtitlesForLanguage() {
  return (LanguageNumber() == 2 && FrontEndData.digitalSound != 0) ? 0 : 1;
}

bool WriteConfigRecord() {
  // mend: the file was truncated in place and ConfigDirty cleared even when it could not be
  // opened, so a full disk or a read-only folder lost the options without a word. It is
  // written through a temporary file of the process's own (ReplaceFile), so two games that
  // write it at once never write into one file.
  const std::string path = ConfigDatPath();
  const ConfigDatRecord record = ConfigDatBytes();
  if (!ReplaceFile(path, record.data(), record.size())) {
    Log().error("ERROR: {} could not be written.", path);
    return false;
  }
  ConfigDirty = 0;
  return true;
}

void WriteConfigDat() {
  if (ConfigDirty == 1) {
    WriteConfigRecord();
  }
}
