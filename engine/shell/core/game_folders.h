#pragma once
// Where the game keeps its saves and custom levels: under the game folder, or, while the
// regression harness runs the game, in private temporary folders of the process (so tests
// never touch a player's files).
#include <filesystem>
#include <mutex>
#include <string>

// One of the process's private folders: made on first use with a name nobody else holds,
// made again under that name when something removed it.
class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(const char* prefix) : prefix_(prefix) {}

  const std::filesystem::path& Path();
  void Remove();

 private:
  void Create();

  std::string prefix_;
  std::mutex mutex_;
  std::filesystem::path path_;
};

// The folder of save files.
std::string SaveFolder();
// The folder of custom levels.
std::string CustomLevelsFolder();
// Removes the private save and custom-level folders this process made.
void RemoveGameTempFolders();
