// The game's start-up expands the menu list (pointers, FONT0, FONT1) and the building list
// from the sprite files of the CD folder.
#include <gtest/gtest.h>

#include "engine/shell/core/process_state.h"
#include "tests/support/game_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/ui_test_fixture.h"

namespace {

class Startup : public UiTest {};

TEST_F(Startup, ExpandsTheMenuAndBuildingLists) {
  GameTree tree;
  WriteEverySpriteFile(ResourceTree(tree.dir().path() / "velkor" / "CD_Files"), 1);
  ScopedEnv home("HOME", tree.home().c_str());
  HeadlessGame game;
  ASSERT_EQ(game.Run(), 0);
  EXPECT_EQ(ScreenMode, 1);
  const SpriteDescriptor* pointers = *SpriteSetTable[kMenuSpriteList].descriptors;
  const SpriteDescriptor* font0 = *FontTable[0].descriptors;
  const SpriteDescriptor* building = *SpriteSetTable[kBuildingSpriteList].descriptors;
  // POINTERS: 3 sprites of 2 px, doubled at 320 x 200; BUILD0-0: 4 of 3 px.
  EXPECT_EQ(pointers[2].width, 4);
  EXPECT_NE(pointers[2].data, nullptr);
  EXPECT_EQ(pointers[3].data, nullptr);
  EXPECT_EQ(building[3].height, 6);
  EXPECT_NE(building[3].data, nullptr);
  // FONT0: the glyph of "!" (33) is sprite 34.
  EXPECT_EQ(font0[34].width, 2 * FontWriter::GlyphWidth('!'));
  EXPECT_NE(font0[34].data, nullptr);
  EXPECT_EQ(SelectFont(1), *FontTable[1].descriptors);
  ExpandSpriteTablesLowRes(&SpriteSetTable[kMenuSpriteList]);
  ExpandSpriteTablesLowRes(&SpriteSetTable[kBuildingSpriteList]);
}

}  // namespace
