#pragma once
// The demo installation's menu screen data file for the front end's tests: its pictures and
// fonts are RNC-packed into their slots as the 1995 file packs them, so a screen drawn from it
// shows whether the cached reader unpacks what it reads. Written into a test's CD folder, and
// its pieces as a screen should show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/data/rnc.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "tests/support/demo_menu_screens.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

// Made once per test program: packing the level map takes a while.
inline const std::vector<uint8_t>& DemoScreenData() {
  static const std::vector<uint8_t> bytes = DemoMenuScreenFile();
  return bytes;
}

// Writes it where the front end looks for it, under `dir`'s folder `cd`.
inline void WriteDemoScreenData(const TempDir& dir, const std::string& cd) {
  dir.Write(cd + "/" + kMenuScreenFile, DemoScreenData());
}

// The piece as the file stores it.
inline std::vector<uint8_t> StoredPiece(MenuScreenPiece piece) {
  const auto begin = DemoScreenData().begin() + piece.offset;
  return std::vector<uint8_t>(begin, begin + piece.length);
}

// The piece unpacked; a test that needs it packed fails here when it is stored plain.
inline std::vector<uint8_t> UnpackedPiece(MenuScreenPiece piece) {
  const std::vector<uint8_t> stored = StoredPiece(piece);
  RncHeader header;
  if (!ReadRncHeader(stored.data(), stored.size(), header) || header.method != 1) {
    ADD_FAILURE() << "the piece at " << piece.offset << " is not RNC-packed";
    return stored;
  }
  std::vector<uint8_t> unpacked(header.unpackedSize);
  EXPECT_EQ(RncUnpack(stored.data(), stored.size(), unpacked.data(), unpacked.size()),
            static_cast<int32_t>(unpacked.size()));
  return unpacked;
}

// No piece the screen read was refused and left packed.
inline void ExpectNoPieceLeftPacked(LogCaptureSink& log) {
  for (const std::string& line : log.Lines()) {
    EXPECT_EQ(line.find("left packed"), std::string::npos) << line;
  }
}
