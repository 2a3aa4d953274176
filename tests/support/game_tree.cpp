/*
 * Builds a temporary installation under <home>/velkor from GameTreeOptions, each flag adding or
 * leaving out one folder or group of files. The contents are synthetic: zero-filled texture-map
 * pairs, ResourceTree content for the resource files, and generated SEARCH.DAT and CONFIG.DAT
 * bytes. With lowerCaseNames every path below velkor is lowered, while config.json keeps the
 * spellings GLOAMRE and CD_Files.
 */
#include "tests/support/game_tree.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "tests/support/config_dat_writer.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/resource_tree.h"
#include "tests/support/search_dat_writer.h"

namespace {
// Every file of the resource table's groups, with synthetic content (SEARCH.DAT is written
// as the ring table it is).
const char* const kResourceFiles[] = {
    "FONT0.DAT",    "FONT0.TAB",    "FONT1.DAT",    "FONT1.TAB",  "TMAPS0-0.TAB", "POINTERS.DAT",
    "POINTERS.TAB", "BUILD0-0.DAT", "BUILD0-0.TAB", "ETEXT.DAT",  "FTEXT.DAT",    "GTEXT.DAT",
    "ITEXT.DAT",    "BLOCK16.DAT",  "BLOCK32.DAT",  "PALD-0.DAT", "MSPRD0-0.DAT", "MSPRD0-0.TAB",
    "HSPRD0-0.DAT", "HSPRD0-0.TAB", "HFONT3.DAT",   "HFONT3.TAB", "CLRD-0.DAT",   "SPELLS.DAT"};
const char* const kTmapPairs[] = {"TMAPS0-0", "TMAPS1-0", "TMAPS2-0"};
constexpr std::size_t kResourceFileBytes = 2080;  // enough for the 2,080-byte spell table

// Lowers the whole relative path, folder names included, so GLOAMRE/CONFIG.DAT becomes
// gloamre/config.dat.
std::string Cased(std::string name, bool lower) {
  if (lower) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
  }
  return name;
}
}  // namespace

GameTree::GameTree(const GameTreeOptions& options) {
  const bool lower = options.lowerCaseNames;
  dir_.MakeDir("velkor");
  if (options.configFile) {
    Config::Settings settings;
    settings.paths.gameFolder = "GLOAMRE";
    settings.paths.cdFolder = "CD_Files";
    ConfigFileBuilder().Profile(settings).WriteTo(dir_, "velkor/config.json");
  }
  if (options.gameFolder) {
    dir_.MakeDir("velkor/" + Cased("GLOAMRE", lower));
    if (options.dataMarker) {
      for (const char* pair : kTmapPairs) {
        for (const char* suffix : {".DAT", ".TAB"}) {
          // Both files of each pair hold 16 zero bytes.
          dir_.Write("velkor/" + Cased(std::string("GLOAMRE/CDATA/") + pair + suffix, lower),
                     std::string(16, '\0'));
        }
      }
      dir_.Write("velkor/" + Cased("GLOAMRE/CDATA/VERSION.DAT", lower), std::string("<\0\0\0", 4));
    }
    if (options.optionsFile) {
      dir_.Write("velkor/" + Cased("GLOAMRE/CONFIG.DAT", lower), ConfigDatWriter().Bytes());
    }
  }
  if (options.cdFolder) {
    dir_.MakeDir("velkor/" + Cased("CD_Files/DATA", lower));
    if (options.resourceFiles) {
      const ResourceTree cd(dir_.path() / "velkor" / Cased("CD_Files", lower));
      for (const char* name : kResourceFiles) {
        // ContentFor gets the upper-case name, so the content stays the same whatever case the
        // names are written in.
        const std::string relative = "DATA/" + std::string(name);
        cd.Write(Cased(relative, lower), ResourceTree::ContentFor(relative, kResourceFileBytes));
      }
      // SEARCH.DAT is not in the list, so it is written here with its ring-table bytes.
      cd.Write(Cased("DATA/SEARCH.DAT", lower), SearchDatBytes());
    }
    for (const char* pair : kTmapPairs) {
      const std::string stem = "velkor/" + Cased(std::string("CD_Files/DATA/") + pair, lower);
      dir_.Write(stem + Cased(".DAT", lower), std::string(16, '\0'));
      // TMAPS0-0.TAB is in the resource list, so when the resource files were written its content
      // is kept; the .DAT is always overwritten with zeros.
      if (!std::filesystem::exists(dir_.path() / (stem + Cased(".TAB", lower)))) {
        dir_.Write(stem + Cased(".TAB", lower), std::string(16, '\0'));
      }
    }
    if (options.cdLevels) {
      for (const char* suffix : {".DAT", ".TAB"}) {
        // Both level files are empty.
        dir_.Write("velkor/" + Cased(std::string("CD_Files/LEVELS/LEVELS") + suffix, lower), "");
      }
    }
  }
}

std::string GameTree::root() const { return (dir_.path() / "velkor").string(); }

std::string GameTree::Write(const std::string& relative, const std::string& bytes) const {
  // The velkor prefix is never lowered; the caller chooses the case of relative.
  return dir_.Write("velkor/" + relative, bytes);
}
