#pragma once
// A temporary game installation: the game folder (GLOAMRE) with its installed CDATA and
// the CD folder (CD_Files) with the resource files the start-up loads (synthetic bytes),
// under a folder that stands in for $HOME/velkor, and a config.json of default settings.
#include <string>

#include "tests/support/temp_dir.h"

struct GameTreeOptions {
  bool gameFolder = true;       // GLOAMRE exists
  bool dataMarker = true;       // GLOAMRE/CDATA holds TMAPS0-0.DAT (the data-found test), the
                                // other texture-map pairs and VERSION.DAT: installed
  bool optionsFile = true;      // GLOAMRE/CONFIG.DAT holds the start-up options, as after a
                                // first run (without it the start-up waits in the language
                                // screen for a player)
  bool cdFolder = true;         // CD_Files/DATA exists, with the three texture-map pairs
  bool cdLevels = true;         // CD_Files/LEVELS holds an empty level pair (the install
                                // copies it at every start)
  bool lowerCaseNames = false;  // write every name in lower case, as a CD copy may be
  bool resourceFiles = true;    // CD_Files/DATA holds every file the resource table loads
  bool configFile = true;       // velkor/config.json: one active profile naming both folders
};

class GameTree {
 public:
  explicit GameTree(const GameTreeOptions& options = {});

  // The folder to use as $HOME: the tree lives in <home>/velkor.
  std::string home() const { return dir_.str(); }
  // <home>/velkor
  std::string root() const;
  // Writes a file under <home>/velkor.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
};
