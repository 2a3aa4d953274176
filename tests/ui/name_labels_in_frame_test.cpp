// A wizard's name label in whole frames, drawn by the Original renderer through the in-level
// frame (which sets the view port for the view size every frame): where the label's box stands
// against the wizard's drawn image, at view sizes 40, 30 and 20, on the 640 x 480 and the
// 320 x 200 screen, after a level start's switch from its first turn's 320 x 200 to 640 x 480,
// and in each quarter of the 320 x 200 view.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/thing_sprite.h"
#include "tests/support/sprite_book.h"
#include "tests/support/terrain_scene.h"
#include "tests/support/thing_scene.h"
#include "tests/ui/ingame_fixture.h"

namespace {

constexpr uint16_t kLabelled = 2;
constexpr int kOwnerSlot = 2;
// "Oswin": a box of 8 x 5 + 6 = 46 by 18 in 2D drawing coordinates, 20 rows over the image.
constexpr int kBoxWidth2D = 46;
constexpr int kBoxHeight2D = 18;
constexpr int kRise2D = 20;

// The rectangle round some pixels of the screen.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  void Add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x);
    bottom = std::max(bottom, y);
  }
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "{" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << "}";
}

// The pixels where `after` differs from `before`, of the colours `only` when it names any.
Box Changed(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int width,
            const std::vector<uint8_t>& only = {}) {
  Box box;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i] &&
        (only.empty() || std::find(only.begin(), only.end(), after[i]) != only.end())) {
      box.Add(static_cast<int>(i % width), static_cast<int>(i / width));
    }
  }
  return box;
}

// Where a wizard stands: its cell and its height over the flat ground.
struct Place {
  uint8_t cellX, cellY;
  uint16_t z = 0;
};

// The wizard's drawn image and its label's box (found by the box's edge colours), in screen
// pixels.
struct Sighting {
  Box image;
  Box label;
};

class NameLabelFrameTest : public InGameTest {
 protected:
  NameLabelFrameTest() {
    for (int c = 0; c < 256; ++c) {
      glyphs_.Solid(c + 1, 8, 10);
    }
  }
  ~NameLabelFrameTest() override {
    WizardNamesOff = savedNamesOff_;
    ActiveGameRender.reset();
  }

  // The local player's eye 500 over the flat ground at the map's middle, looking along -y; the
  // labelled wizard of slot 2 at `at`. `beforeTheFrames` runs once the scene is set.
  Sighting Look(uint32_t width, uint32_t height, uint8_t viewSize, Place at,
                const std::function<void()>& beforeTheFrames = {}) {
    ThingScene scene(LevelKind::Day, width, height);
    TerrainScene terrain(32, SceneSettings{true, false, false, false});
    auto renderer = std::make_unique<GameRenderOriginal>();
    renderer->Tmaps = &scene.cache();
    ActiveGameRender = std::move(renderer);
    // The scene cleared the game state: the local player flies wizard 1, outside every cell.
    Local().playerIndex_0x00a_2BE4_11240 = kWizardThing;
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &LocalWizard();
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = viewSize;
    ViewRecord& view = Local().struct_0x1d1_2BDE_11695[1];
    view.axis_2BDE_11695 = {0x8080, 0x8080, 500};
    view.rotation__2BDE_11701 = {0, 0, 0, 146};
    ScreenMode = width == 320 ? 1 : 8;
    CurrentFont = glyphs_.data();
    std::strcpy(D41A0_0.array_0x2BDE[kOwnerSlot].WizardName_0x39f_2BFA_12157, "Oswin");
    owner_ = WizardRecord{};
    owner_.playerColorIndex_0x38_56 = kOwnerSlot;
    scene.SetRecord(1, 20, 0, 160);
    Thing& wizard = ThingAt(kLabelled);
    wizard = Thing{};
    wizard.array_0x4C_76 = {static_cast<uint16_t>(at.cellX * 256 + 128),
                            static_cast<uint16_t>(at.cellY * 256 + 128), at.z};
    wizard.word_0x5A_90 = 1;
    wizard.type_0x3F_63 = 3;
    wizard.dword_0xA4_164x = &owner_;
    wizard.dword_0x4 = 100;
    wizard.dword_0x8 = 60;
    if (beforeTheFrames) {
      beforeTheFrames();
    }
    const auto frame = [&](bool labels) {
      WizardNamesOff = labels ? 0 : 1;
      DrawGameFrame();
      return std::vector<uint8_t>(ScreenBuffer, ScreenBuffer + std::size_t{width} * height);
    };
    const std::vector<uint8_t> empty = frame(true);
    terrain.PlaceThing(at.cellX, at.cellY, kLabelled);
    const std::vector<uint8_t> unlabelled = frame(false);
    const std::vector<uint8_t> labelled = frame(true);
    if (std::getenv("VELKOR_THING_PNG") != nullptr) {
      WriteViewPng("name_label_" + std::to_string(width) + "_" + std::to_string(viewSize));
    }
    const LabelFrameColours& day = kMapTypeFrameColours[0];
    return {Changed(empty, unlabelled, static_cast<int>(width)),
            Changed(unlabelled, labelled, static_cast<int>(width), {day.light, day.dark})};
  }

  // Where the label's box belongs over `image` on a screen whose 2D drawing divides by
  // `scale`: from the image's horizontal middle on, its bottom two rows (2D) over the image.
  static Box LabelOver(const Box& image, int scale) {
    Box box;
    box.left = image.left + image.Width() / 2;
    box.top = image.top - kRise2D / scale;
    box.right = box.left + kBoxWidth2D / scale - 1;
    box.bottom = box.top + kBoxHeight2D / scale - 1;
    return box;
  }

 private:
  SpriteBook glyphs_;
  WizardRecord owner_{};
  uint8_t savedNamesOff_ = WizardNamesOff;
};

// The first turn of a level sets the local player's menu state (0, flying) on the screen the
// level started with; the level start's switch to 640 x 480 comes in the level's next frames
// and leaves the view size as it was (a size shrunk with ']' carries into later levels). The
// label's rectangle was the one that first turn left: at view sizes 30 and 20 the labels
// stood 40 and 80 pixels left of and 35 and 70 above their wizards. On the 320 x 200 screen
// the rectangle was in screen pixels while the label's place is doubled: no label stood right
// of the view's middle or below it.
TEST_F(NameLabelFrameTest, TheLabelStandsOverItsWizardAtEveryViewSize) {
  struct Case {
    uint32_t width, height;
    uint8_t viewSize;
    bool firstTurnAt320x200;
  };
  const Case cases[] = {
      {640, 480, 40, false}, {640, 480, 30, false}, {640, 480, 20, false},
      {320, 200, 40, true},  {320, 200, 30, true},  {320, 200, 20, true},
      {640, 480, 40, true},  {640, 480, 30, true},  {640, 480, 20, true},
  };
  // Flying 600 over the ground, right of the eye's line: inside the view at every size.
  constexpr Place kAhead{0x81, 0x7C, 600};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << " x " << c.height << ", view size " << int{c.viewSize}
                 << (c.firstTurnAt320x200 ? ", first turn at 320 x 200" : ""));
    const Sighting s = Look(c.width, c.height, c.viewSize, kAhead, [&] {
      const uint32_t width = ScreenWidth, height = ScreenHeight;
      const uint16_t mode = ScreenMode;
      if (c.firstTurnAt320x200) {
        ScreenWidth = 320;
        ScreenHeight = 200;
        ScreenMode = 1;
      }
      SetPlayerMenuState(Local(), 0, false, 1);
      // The switch: the screen's size and mode (the frame finds the screen's buffer in place).
      ScreenWidth = width;
      ScreenHeight = height;
      ScreenMode = mode;
    });
    ASSERT_FALSE(s.image.Empty());
    EXPECT_EQ(s.label, LabelOver(s.image, c.width == 320 ? 2 : 1)) << "the image " << s.image;
  }
}

// On the 320 x 200 screen a wizard in each quarter of the whole view has its label over it.
TEST_F(NameLabelFrameTest, EveryQuarterOfTheLowResolutionViewShowsItsLabels) {
  struct Case {
    const char* quarter;
    Place at;  // flying 600 over the ground ahead shows in the upper half, standing in the lower
    bool upper, left;
  };
  const Case cases[] = {
      {"top left", {0x7F, 0x7C, 600}, true, true},
      {"top right", {0x81, 0x7C, 600}, true, false},
      {"bottom left", {0x7D, 0x78, 0}, false, true},
      {"bottom right", {0x83, 0x78, 0}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quarter);
    const Sighting s = Look(320, 200, 40, c.at, [] { SetPlayerMenuState(Local(), 0, false, 1); });
    ASSERT_FALSE(s.image.Empty());
    EXPECT_EQ(s.image.top + s.image.bottom < 200, c.upper) << s.image;
    EXPECT_EQ(s.image.left + s.image.right < 320, c.left) << s.image;
    EXPECT_EQ(s.label, LabelOver(s.image, 2)) << "the image " << s.image;
  }
}

}  // namespace
