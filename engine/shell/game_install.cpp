// The game folder's working folders, and the install of the CD's texture maps and levels
// into it, marked done by CDATA/VERSION.DAT.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/temporary_file.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/game_main.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kInstalledMark = '<';
constexpr uint8_t kSkipLevelsInstall = 0x08;  // GameModeFlags[0]
constexpr const char* kTmapPairs[] = {"TMAPS0-0", "TMAPS1-0", "TMAPS2-0"};

bool DatOpens(const std::string& folder, const std::string& subFolder, const char* pair) {
  const std::string path = FindDataFileIn(folder, subFolder, std::string(pair) + ".DAT");
  FILE* file = path.empty() ? nullptr : myopen(path.c_str(), kOpenRead);
  if (file == nullptr) {
    return false;
  }
  std::fclose(file);
  return true;
}

// kept: with the mark in place only the two DATs are opened; a missing TAB goes unnoticed.
bool PairNeeded(uint8_t mark, const char* pair) {
  return mark != kInstalledMark || !DatOpens(ConfigGlobals.gameFolder, "CDATA", pair) ||
         !DatOpens(ConfigGlobals.cdFolder, "DATA", pair);
}

std::string Folder(const std::string& folder, const char* subFolder) {
  return FindDataFileStr(folder + "/" + subFolder);
}

// The temporary files that copies of the pair into `folder` left when their start was killed.
// A copy removes them itself; this is for a start that finds the pair installed (by another
// start meanwhile) and copies nothing.
void RemoveLeftoverCopies(const std::string& folder, const char* pair) {
  if (folder.empty()) {
    return;
  }
  for (const char* suffix : {".TAB", ".DAT"}) {
    RemoveLeftoverTemporaryFiles(ResolveDataPath(folder + "/" + pair + suffix));
  }
}

// Copies the pair from the setting's sub-folder; a failure names the folder as the setting
// gives it when the data search finds none.
bool CopyPair(const std::string& setting, const char* subFolder, const std::string& to,
              const char* name, std::string* why) {
  const std::string from = Folder(setting, subFolder);
  std::string reason;
  const uint8_t result = CopyDataFilePair(from.c_str(), to.c_str(), name, &reason);
  ProgressText("\n");
  if (result != 0 && why) {
    if (from.empty()) {
      reason = fmt::format("the folder {} is not found",
                           (std::filesystem::path(setting) / subFolder).string());
    }
    *why = fmt::format("{}.TAB and {}.DAT could not be copied: {}", name, name, reason);
  }
  return result == 0;
}

}  // namespace

bool CreateSetupDirectory(const char* name) {
  if (myaccess(ResolvedGameFolder.c_str()) == -1 && mymkdir(ResolvedGameFolder.c_str()) != 0) {
    return false;
  }
  const std::string path = ResolvedGameFolder + "/" + name;
  return myaccess(path.c_str()) != -1 || mymkdir(path.c_str()) == 0;
}

bool InstallGameData(std::string* why) {
  uint8_t* const buffer = ProcessBuffers.fileBuffer;
  buffer[0] = 0;
  if (!PackedDataFile.empty()) {
    return true;
  }
  ProcessBuffers.textBuffers[0][0] = 0;
  ProgressText("Checking Setup Version ..");
  const std::string marker = FindDataFileIn(ConfigGlobals.gameFolder, "CDATA", "VERSION.DAT");
  LoadPackedFile(marker.c_str(), buffer, ProcessBuffers.kFileBufferBytes);
  const uint8_t mark = buffer[0];
  ProgressText("\n");
  for (int step = 0; step < 3; ++step) {
    const char* pair = kTmapPairs[step];
    if (!PairNeeded(mark, pair)) {
      RemoveLeftoverCopies(Folder(ConfigGlobals.gameFolder, "CDATA"), pair);
      continue;
    }
    if (step == 0) {
      SkipScreens = 0;  // a fresh installation shows the introduction screens
    }
    char text[40];
    std::snprintf(text, sizeof text, "Creating Setup Directories %d ..", step + 1);
    ProgressText(text);
    if (!CopyPair(ConfigGlobals.cdFolder, "DATA", Folder(ConfigGlobals.gameFolder, "CDATA"), pair,
                  why)) {
      return false;
    }
  }
  // kept: the levels are copied over the custom-levels folder's copy on every start.
  if ((GameModeFlags[0] & kSkipLevelsInstall) == 0) {
    ProgressText("Setting Up Levels ..");
    if (!CopyPair(ConfigGlobals.cdFolder, "LEVELS", CustomLevelsFolder(), "LEVELS", why)) {
      return false;
    }
  }
  if (mark != kInstalledMark) {
    const uint8_t installed[4] = {kInstalledMark, 0, 0, 0};
    // kept: the marker's write is not checked; the next start then installs again.
    WriteWholeFile(FindDataFileIn(ConfigGlobals.gameFolder, "CDATA", "VERSION.DAT").c_str(),
                   installed, sizeof installed);
  }
  return true;
}
