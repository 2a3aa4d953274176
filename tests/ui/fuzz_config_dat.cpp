// CONFIG.DAT bytes under libFuzzer: the file is read and applied, then written back. A whole
// record must come back byte for byte (the language word as its low byte), anything else
// must leave the options as they were and send the player to the language screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/config_dat.h"
#include "tests/support/temp_dir.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "CONFIG.DAT: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  static int languageScreens = 0;
  UiServices.chooseLanguage.Set([] { ++languageScreens; });
  ResolvedGameFolder = dir.MakeDir("GLOAMRE");
  ResolvedCdFolder = dir.MakeDir("CD");
  GameOptions = GameOptionsRecord{0, 127, 127, 1};
  const ConfigDatRecord before = ConfigDatBytes();
  dir.Write("GLOAMRE/CONFIG.DAT", std::vector<uint8_t>(data, data + size));

  const int screensBefore = languageScreens;
  LoadConfigAndLanguage();
  const bool whole = size >= kConfigDatBytes && data[0] == 0xF7 && data[1] == 0xFF &&
                     data[2] == 0xFF && data[3] == 0xFF;
  Require(whole == (languageScreens == screensBefore), "language screen for the wrong file");

  ConfigDirty = 1;
  WriteConfigDat();
  Require(ConfigDirty == 0, "not written");
  const std::string written = ReadFileBytes(dir.path() / "GLOAMRE" / "CONFIG.DAT");
  Require(written.size() == kConfigDatBytes, "not a whole record");
  std::vector<uint8_t> expected(before.begin(), before.end());
  if (whole) {
    expected.assign(data, data + kConfigDatBytes);
    expected[5] = 0;
  }
  Require(std::memcmp(written.data(), expected.data(), kConfigDatBytes) == 0,
          "the record did not come back");
  return 0;
}
