// The thing sprite drawing: both paths against a slow per-pixel model over every roll class,
// the anchors, mirrored images, the modes, clipping and images far larger than the view.
#include "engine/render/thing_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/shell/core/angles.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"
#include "tests/support/sprite_model.h"

namespace {

// Byte that fills the whole screen before any drawing; Damage compares everything outside the view
// against it, and an unpainted view still shows it wherever a source pixel of 0 was left undrawn.
constexpr uint8_t kFill = 0x3C;
// Column 20, row 10, 160 x 110, which leaves 20 spare pixels on every side of a 200 x 140 screen.
constexpr ViewRect kView{20, 10, 160, 110};

// A coded tmap in a block of exactly its own size.
struct CodedTmap {
  // Fills the pixels row by row (index r * w + c) with CodedSpritePixel, so a test can work out
  // the expected pixel of any source column and row.
  CodedTmap(int w, int h)
      : width(w), height(h), pixels(new uint8_t[static_cast<std::size_t>(w * h)]) {
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        pixels[static_cast<std::size_t>(r * w + c)] = CodedSpritePixel(c, r);
      }
    }
  }
  int width;
  int height;
  std::unique_ptr<uint8_t[]> pixels;
};

// The view of a 200 x 140 screen (or of a screen with room for `view`) with its scan tables and
// work tables for one roll.
class SpriteBench {
 public:
  // With the default view the screen is max(200, 20 + 160 + 20) = 200 by max(140, 10 + 110 + 20) =
  // 140; a 700 x 120 view at (20, 10) gives 740 x 150.
  explicit SpriteBench(const ViewRect& view = kView)
      : view_(view),
        world_(std::max(200u, view.column + view.width + 20),
               std::max(140u, view.row + view.height + 20), 40, kFill) {
    world_.SetView(view_);
    // The column table gets width + height + 1 entries, and the span and run-pixel tables width +
    // height, all sized from the view and not the screen.
    const std::size_t wph = view_.width + view_.height;
    columns_.resize(wph + 1);
    spans_.resize(wph);
    runPixels_.resize(wph);
    // A bench is ready to draw at roll 0 without a separate SetRoll call.
    SetRoll(0);
  }

  void SetRoll(uint16_t roll) {
    // Cosine is read from the same table a quarter turn further on: 512 of the 2,048 steps that
    // make up a turn.
    projection_.SinRoll = SineTable[roll & kAngleMask];
    projection_.CosRoll = SineTable[(roll & kAngleMask) + 512];
    // The scan tables are built for the opposite roll, masked back into range, and they read the
    // global ViewPort that SetView has set up.
    BuildScanTables(scan_, records_, steps_, ViewPort, static_cast<uint16_t>(-roll) & kAngleMask);
  }

  // The pass state's ThingPassFlag chooses the untilted path (1) or the tilted one (0); Compare
  // sets that flag before it draws.
  SpriteTarget Target() {
    return SpriteTarget{pass_,    projection_, scan_,      records_, steps_,
                        columns_, spans_,      runPixels_, {}};
  }

  SpriteModelView ModelView(uint8_t* screen) const {
    SpriteModelView v;
    // Points at the view's top-left pixel inside the whole screen, for example 10 * 200 + 20 =
    // 2,020 with the default view; pitch stays the full screen width.
    v.pixels = screen + view_.row * world_.width() + view_.column;
    v.width = view_.width;
    v.height = view_.height;
    v.pitch = world_.width();
    v.sinRoll = projection_.SinRoll;
    v.cosRoll = projection_.CosRoll;
    v.scan = &scan_;
    v.records = records_;
    v.steps = steps_;
    return v;
  }

  // Fills the view with a pattern, so that blends with the screen show in the pixel.
  void PaintView() {
    // The pattern is written and saved only once per bench; each later call copies the saved
    // screen back, so every comparison starts from the same pixels. Values wrap modulo 256.
    if (painted_.empty()) {
      for (uint32_t r = 0; r < view_.height; ++r) {
        for (uint32_t c = 0; c < view_.width; ++c) {
          world_.At(view_.column + c, view_.row + r) = static_cast<uint8_t>(c * 7 + r * 3 + 1);
        }
      }
      painted_.assign(world_.screen().data(), world_.screen().data() + world_.screen().size());
    }
    std::memcpy(world_.screen().data(), painted_.data(), painted_.size());
  }

  // Draws `params` through DrawThingSprite and the model; "" when the screens agree.
  std::string Compare(SpriteDrawParams params, SpriteAnchor anchor, bool untilted) {
    // Order matters: paint, copy the painted screen for the model, let the model draw on the copy,
    // then draw for real on the live screen.
    PaintView();
    std::vector<uint8_t> model(world_.screen().data(),
                               world_.screen().data() + world_.screen().size());
    // DrawThingSprite reads this flag through Target(), and the model function is chosen to match
    // it.
    pass_.ThingPassFlag = untilted ? 1 : 0;
    SpriteModelImage image{params.Shade,        params.Mode,      params.Pixels,
                           params.ScreenX,      params.ScreenY,   params.SourceStep,
                           params.SourceHeight, params.Colour,    params.SourceWidth,
                           params.ProjWidth,    params.ProjHeight};
    const SpriteModelView view = ModelView(model.data());
    if (untilted) {
      ModelSpriteUntilted(view, image, static_cast<int>(anchor));
    } else {
      ModelSpriteTilted(view, image, static_cast<int>(anchor));
    }
    DrawThingSprite(Target(), params, anchor);
    const uint8_t* drawn = world_.screen().data();
    // Most calls agree, so a single memcmp decides; only a mismatch goes on to search for the
    // first differing pixel.
    if (std::memcmp(drawn, model.data(), model.size()) == 0) {
      return "";
    }
    // Reports the first differing pixel as x, y on the whole screen, not relative to the view.
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (drawn[i] != model[i]) {
        const std::size_t w = world_.width();
        return "pixel (" + std::to_string(i % w) + ", " + std::to_string(i / w) + "): drawn " +
               std::to_string(drawn[i]) + ", model " + std::to_string(model[i]);
      }
    }
    return "";
  }
  // "" while nothing outside the view changed.
  std::string Damage() const { return world_.Damage(&view_, nullptr, kFill); }

  RenderWorld& world() { return world_; }
  const ScanStateRecord& scan() const { return scan_; }

 private:
  ViewRect view_;
  RenderWorld world_;
  RendererPassState pass_;
  ViewProjectionRecord projection_;
  ScanStateRecord scan_;
  std::vector<ScanRecord> records_ = std::vector<ScanRecord>(811);
  std::vector<int32_t> steps_ = std::vector<int32_t>(811);
  std::vector<int32_t> columns_;
  std::vector<SpriteSpan> spans_;
  std::vector<uint8_t> runPixels_;
  std::vector<uint8_t> painted_;
};

// A mirrored image walks its source backwards through a negative SourceStep; its width and height
// stay positive.
SpriteDrawParams Image(const CodedTmap& tmap, int32_t x, int32_t y, int32_t w, int32_t h,
                       bool mirrored = false, int32_t mode = 0) {
  SpriteDrawParams p;
  p.Shade = 0x2040;
  p.Mode = mode;
  p.Pixels = tmap.pixels.get();
  p.ScreenX = x;
  p.ScreenY = y;
  p.SourceStep = mirrored ? -tmap.width : tmap.width;
  p.SourceWidth = tmap.width;
  p.SourceHeight = tmap.height;
  p.Colour = 0x1A7;
  p.ProjWidth = w;
  p.ProjHeight = h;
  return p;
}

// The draw rewrites ScreenX and ScreenY to the corner: 100 - 10 / 2 = 95 and 100 - 20 = 80, so
// Upright anchors the image at the middle of its bottom edge.
TEST(ThingSprite, UprightImageAtRollZeroStartsAtItsCorner) {
  SpriteBench bench;
  const CodedTmap tmap(10, 20);
  SpriteDrawParams p = Image(tmap, 100, 100, 10, 20);
  DrawThingSprite(bench.Target(), p, SpriteAnchor::Upright);
  EXPECT_EQ(p.ScreenX, 95);
  EXPECT_EQ(p.ScreenY, 80);
  // Unscaled, so every drawn pixel is its source pixel; row 0 column 0 is at the corner.
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 10; ++c) {
      const uint8_t v = CodedSpritePixel(c, r);
      const uint8_t expected = v != 0 ? v : static_cast<uint8_t>(kFill);
      ASSERT_EQ(bench.world().At(kView.column + 95 + c, kView.row + 80 + r), expected)
          << c << ", " << r;
    }
  }
}

// firstSourceRow 7 is the last row of the 8-row image: only the tilted path starts Shadow and
// Reflection images at their bottom source row.
TEST(ThingSprite, ShadowsAndReflectionsTurnOverOnTheTiltedPathOnly) {
  const CodedTmap tmap(4, 8);
  struct Case {
    SpriteAnchor anchor;
    bool untilted;
    int firstSourceRow;
  };
  for (const Case& c :
       {Case{SpriteAnchor::Upright, false, 0}, Case{SpriteAnchor::Shadow, false, 7},
        Case{SpriteAnchor::Reflection, false, 7}, Case{SpriteAnchor::Shadow, true, 0},
        Case{SpriteAnchor::Reflection, true, 0}}) {
    SpriteBench bench;
    SpriteDrawParams p = Image(tmap, 40, 40, 4, 8);
    EXPECT_EQ(bench.Compare(p, c.anchor, c.untilted), "");
    EXPECT_EQ(bench.Damage(), "");
    // The pixel of the first column in the image's first drawn row.
    SpriteDrawParams placed = p;
    // Repaints the view so the first Compare's drawing cannot show through, then draws again with
    // its own pass state set to the same path.
    bench.PaintView();
    RendererPassState pass;
    pass.ThingPassFlag = c.untilted ? 1 : 0;
    SpriteTarget target = bench.Target();
    SpriteTarget withPass{pass,
                          target.projection,
                          target.scan,
                          target.scanRecords,
                          target.scanSteps,
                          target.columnTable,
                          target.spanTable,
                          target.runPixels,
                          {}};
    DrawThingSprite(withPass, placed, c.anchor);
    EXPECT_EQ(bench.world().At(kView.column + placed.ScreenX + 1, kView.row + placed.ScreenY),
              CodedSpritePixel(1, c.firstSourceRow))
        << static_cast<int>(c.anchor) << (c.untilted ? " untilted" : " tilted");
  }
}

// Every mode on both paths, with Shade 0x2040 reading shade row 32; mode 8 only tilted,
// mode 9 nowhere.
TEST(ThingSprite, ModesOnBothPaths) {
  // Each mode is checked on both paths at an axis-aligned roll (0) and at an oblique one (150),
  // with a fresh bench each time.
  const CodedTmap tmap(12, 9);
  for (int mode = 0; mode <= 9; ++mode) {
    for (bool untilted : {false, true}) {
      for (uint16_t roll : {0, 150}) {
        SpriteBench bench;
        bench.SetRoll(roll);
        EXPECT_EQ(bench.Compare(Image(tmap, 70, 60, 30, 25, false, mode), SpriteAnchor::Upright,
                                untilted),
                  "")
            << "mode " << mode << (untilted ? " untilted" : " tilted") << " roll " << roll;
        EXPECT_EQ(bench.Damage(), "");
      }
    }
  }
  // Mode 8 on the untilted path draws nothing at all.
  SpriteBench bench;
  // Keeps the whole screen, not just the view, so any write anywhere shows up in the memcmp.
  bench.PaintView();
  const std::vector<uint8_t> before(bench.world().screen().data(),
                                    bench.world().screen().data() + bench.world().screen().size());
  RendererPassState pass;
  pass.ThingPassFlag = 1;
  SpriteTarget t = bench.Target();
  SpriteDrawParams p = Image(tmap, 70, 60, 30, 25, false, 8);
  DrawThingSprite(SpriteTarget{pass,
                               t.projection,
                               t.scan,
                               t.scanRecords,
                               t.scanSteps,
                               t.columnTable,
                               t.spanTable,
                               t.runPixels,
                               {}},
                  p, SpriteAnchor::Shadow);
  EXPECT_EQ(0, std::memcmp(before.data(), bench.world().screen().data(), before.size()));
}

// Every roll class: c = 0..2,047 in steps of 37, the octant boundaries and their neighbours;
// images inside, across each edge, far larger than the view, one pixel; mirrored; all anchors.
TEST(ThingSprite, MatchesTheModelAtEveryRoll) {
  // Steps of 37 give 56 rolls, from 0 to 2,035; the 8 octant starts with one step either side add
  // 24 more, and 0 - 1 wraps to the top of the range.
  std::vector<uint16_t> rolls;
  for (int c = 0; c < 2048; c += 37) {
    rolls.push_back(static_cast<uint16_t>(c));
  }
  for (int o = 0; o < 8; ++o) {
    for (int d : {-1, 0, 1}) {
      rolls.push_back(static_cast<uint16_t>((256 * o + d) & kAngleMask));
    }
  }
  const CodedTmap small(3, 3);
  const CodedTmap mid(16, 24);
  const CodedTmap wide(64, 48);
  struct Shape {
    const CodedTmap* tmap;
    int32_t x, y, w, h;
  };
  // Covers an image inside the view, images across each edge and corner, negative positions, a 1 x
  // 1 image, a thin tall one, and 2,000 x 1,500, far larger than the 160 x 110 view.
  const Shape shapes[] = {
      {&mid, 80, 60, 30, 40},      {&wide, 5, 100, 60, 50}, {&mid, 150, -10, 40, 40},
      {&wide, 80, 55, 300, 260},   {&small, 80, 55, 1, 1},  {&mid, -50, -40, 70, 90},
      {&wide, 80, 55, 2000, 1500}, {&mid, 158, 108, 9, 7},  {&small, 0, 0, 5, 200},
  };
  int index = 0;
  for (uint16_t roll : rolls) {
    SpriteBench bench;
    bench.SetRoll(roll);
    for (const Shape& s : shapes) {
      for (SpriteAnchor anchor :
           {SpriteAnchor::Shadow, SpriteAnchor::Upright, SpriteAnchor::Reflection}) {
        // The counter runs across rolls, shapes and anchors, so the modes cycle through 0..8 over
        // every combination instead of multiplying the loops.
        ++index;
        const int mode = index % 9;
        for (bool mirrored : {false, true}) {
          // The mirrored variant is tried on the tilted path only.
          const SpriteDrawParams p = Image(*s.tmap, s.x, s.y, s.w, s.h, mirrored, mode);
          ASSERT_EQ(bench.Compare(p, anchor, false), "")
              << "roll " << roll << " image " << s.x << "," << s.y << " " << s.w << "x" << s.h
              << " anchor " << static_cast<int>(anchor) << " mode " << mode
              << (mirrored ? " mirrored" : "");
        }
        // mode % 8 keeps mode 8 off the untilted path, where it draws nothing and the model has no
        // case for it.
        ASSERT_EQ(bench.Compare(Image(*s.tmap, s.x, s.y, s.w, s.h, false, mode % 8), anchor, true),
                  "")
            << "untilted roll " << roll << " image " << s.x << "," << s.y << " " << s.w << "x"
            << s.h << " anchor " << static_cast<int>(anchor);
      }
    }
    // Damage outside the view is not undone by PaintView, so one check after all the draws at a
    // roll catches a stray write from any of them.
    ASSERT_EQ(bench.Damage(), "") << "roll " << roll;
  }
}

// The untilted path across a wide view: images wider than the screen's usual views, magnified
// (source rows shown on several screen rows) and minified, whole and cut at the view's edges.
TEST(ThingSprite, WideUntiltedImagesMatchTheModel) {
  // A 700 x 120 view gives a 740 x 150 screen, wider than the default 200-pixel screen.
  SpriteBench bench(ViewRect{20, 10, 700, 120});
  const CodedTmap wide(64, 48);
  const CodedTmap tall(300, 20);
  struct Shape {
    const CodedTmap* tmap;
    int32_t x, y, w, h;
  };
  const Shape shapes[] = {
      {&wide, 0, 0, 700, 120},   {&wide, 10, 5, 257, 100}, {&wide, -300, -20, 900, 200},
      {&tall, 400, 30, 290, 15}, {&tall, 3, 3, 600, 90},   {&wide, 690, 50, 513, 60},
  };
  for (const Shape& s : shapes) {
    for (int mode = 0; mode < 8; ++mode) {
      for (SpriteAnchor anchor : {SpriteAnchor::Shadow, SpriteAnchor::Upright}) {
        // Only Shadow and Upright, and modes 0..7, on the untilted path.
        ASSERT_EQ(bench.Compare(Image(*s.tmap, s.x, s.y, s.w, s.h, false, mode), anchor, true), "")
            << "image " << s.x << "," << s.y << " " << s.w << "x" << s.h << " mode " << mode
            << " anchor " << static_cast<int>(anchor);
      }
    }
  }
  EXPECT_EQ(bench.Damage(), "");
}

// A mirrored image shows its last column first.
TEST(ThingSprite, MirroredImageStartsWithItsLastColumn) {
  SpriteBench bench;
  const CodedTmap tmap(6, 4);
  SpriteDrawParams p = Image(tmap, 50, 50, 6, 4, true);
  // Unscaled, 6 x 4 onto 6 x 4, so screen column c must hold source column 5 - c; p now holds the
  // drawn corner.
  DrawThingSprite(bench.Target(), p, SpriteAnchor::Upright);
  for (int c = 0; c < 6; ++c) {
    const uint8_t v = CodedSpritePixel(5 - c, 0);
    EXPECT_EQ(bench.world().At(kView.column + p.ScreenX + c, kView.row + p.ScreenY),
              v != 0 ? v : kFill)
        << c;
  }
}

}  // namespace
