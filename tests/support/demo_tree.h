#pragma once
// A complete synthetic installation of the game, for running the whole program where no
// copy of the 1995 data exists: the game folder GLOAMRE (installed: texture maps, levels,
// driver INI files and the driver files they name, the sound-effect banks, the install
// marker) and the CD folder CD_Files (fonts, sprite sets, palettes, colour tables, title
// pictures, block textures, skies, texture maps, levels, the ring table, building
// parameters, the spell table, the language file, the music banks), every file in its
// 1995 format and written by the fixture kit's writers, plus a config.json whose active
// profile names both folders.
// Every byte is generated; the same on every run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/demo_settings.h"

struct DemoTreeFile {
  std::string path;  // relative to the tree's folder, "/"-separated
  std::vector<uint8_t> bytes;
};

struct DemoTreeContent {
  std::vector<DemoTreeFile> files;   // sorted by path
  std::vector<std::string> folders;  // empty folders the game expects, sorted
};

// The data files and folders (config.json and the marker depend on where the tree lies
// and are not part of it).
DemoTreeContent BuildDemoTree();
// The same, built once for the whole program: building it takes seconds under the
// sanitizers, and a test program may write a tree for every test.
const DemoTreeContent& DemoTreeBuiltOnce();

// A 64-bit FNV-1a hash, as 16 hex digits, of every folder name and every file's path,
// size and bytes, in order.
std::string DemoTreeHash(const DemoTreeContent& content);

// The file that marks a folder as a demo tree: "velkor demo tree" and the tree's hash.
inline constexpr const char* kDemoMarkerName = ".velkor-demo-tree";

enum class DemoWriteResult { Written, UpToDate, Refused, Failed };
struct DemoWriteReport {
  DemoWriteResult result;
  std::string message;
};

// Writes the tree into `dir` (created when missing): refused, with nothing written, when
// `dir` is not a folder, holds anything without being a demo tree, or a path of the tree
// inside it is a link or a folder; a demo tree whose marker shows the same hash and whose
// files are all there is left as it is; otherwise every file is (re)written, nothing
// outside `dir` is touched and files that are not part of the tree are left alone. The two
// files a player changes, config.json and GLOAMRE/CONFIG.DAT (the game's options), are
// written only when they are missing.
DemoWriteReport WriteDemoTree(const std::filesystem::path& dir);
// The same with the tree built already.
DemoWriteReport WriteDemoTree(const std::filesystem::path& dir, const DemoTreeContent& content);
