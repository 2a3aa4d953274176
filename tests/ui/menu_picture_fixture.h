#pragma once
// What the front-end tests share: the palette fixture's folder, clock and recorded presents,
// and the menu picture state put back afterwards.
#include <string>

#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "tests/support/menu_screen_file_writer.h"
#include "tests/ui/palette_fixture.h"

class MenuPictureTest : public PaletteTest {
 protected:
  MenuPictureTest() : sprites_(MenuSprites), font_(MenuFont) {}
  ~MenuPictureTest() override {
    ForgetMenuPictureSet();
    MenuSprites = sprites_;
    MenuFont = font_;
    MenuPalette = GamePalette;
  }
  std::string ScreenFile() const { return dir_.str() + "/" + kMenuScreenFile; }
  void Write(const MenuScreenFileWriter& file) const { file.WriteTo(ScreenFile()); }

 private:
  SpriteDescriptor* sprites_;
  SpriteDescriptor* font_;
};
