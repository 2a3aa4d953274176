/*
 * Draws the editor's icons as Canvas pictures and pairs each with a name. EditorIcons lists the
 * fixed tiles and small buttons first, then appends the building-model tiles, the seven brush
 * tiles and the five stage-kind tiles, in that order. Every 32 x 32 tile starts from PlainTile, a
 * light face with an optional caption band, and adds a few shapes in the colours below. The 16 x
 * 16 buttons start from SmallButton. Each helper returns its Canvas by value, so every entry is
 * its own picture.
 */
#include "editor/kit/tools/editor_icons.h"

#include <cstdio>

namespace kiss_tool {

namespace {

// Shape colours of the tiles, all fully opaque.
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kGreen{40, 150, 50, 255};
constexpr Rgba kBrown{120, 80, 40, 255};
constexpr Rgba kGrey{130, 130, 136, 255};
constexpr Rgba kRed{200, 40, 40, 255};
constexpr Rgba kBlue{50, 90, 200, 255};
constexpr Rgba kPurple{140, 60, 180, 255};
constexpr Rgba kYellow{230, 190, 30, 255};
constexpr Rgba kOrange{230, 120, 30, 255};

// A 32 x 32 face with a short caption along its foot.
Canvas Tile(Rgba top, Rgba bottom, const std::string& caption) {
  Canvas c = Face(32, 32, top, bottom, kEdge);
  if (!caption.empty()) {
    // A white band at alpha 200 covers rows 24 to 30, one pixel in from each side, under the
    // caption. An empty caption, as in None, the plain face and the solid brushes, gets neither
    // band nor text.
    c.Fill(1, 24, 30, 7, Rgba{255, 255, 255, 200});
    // Centres the caption on x 16; a caption 20 wide starts at x 6.
    c.Text(16 - Canvas::TextWidth(caption) / 2, 25, caption, kInk);
  }
  return c;
}

// The light face that every 32 x 32 icon here is drawn on.
Canvas PlainTile(const std::string& caption) {
  return Tile(Rgba{248, 248, 250, 255}, Rgba{220, 222, 228, 255}, caption);
}

Canvas Rock(const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Disc(16, 14, 9, kGrey);
  // A smaller, paler disc up and to the left of the first one.
  c.Disc(13, 11, 3, Rgba{170, 170, 176, 255});
  return c;
}

Canvas Figure(Rgba body, const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Disc(16, 7, 4, body);
  c.Triangle(9, 22, 23, 22, 16, 10, body);
  return c;
}

Canvas Creature(Rgba body, const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Disc(16, 13, 7, body);
  for (int leg = 0; leg < 4; ++leg) {
    // Four legs at x 10, 14, 18 and 22, each slanting one pixel left over rows 18 to 22.
    c.Line(10 + leg * 4, 18, 9 + leg * 4, 22, body);
  }
  // Two white points at x 13 and 19 on row 11, inside the body's disc.
  c.Put(13, 11, kWhite);
  c.Put(19, 11, kWhite);
  return c;
}

Canvas Tree(const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Fill(15, 16, 3, 6, kBrown);
  c.Triangle(7, 18, 25, 18, 16, 3, kGreen);
  return c;
}

Canvas Rings(Rgba colour, const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Disc(16, 13, 9, colour, 7);
  c.Disc(16, 13, 4, colour, 2);
  return c;
}

Canvas Star(Rgba colour, const std::string& caption) {
  Canvas c = PlainTile(caption);
  // Two overlapping triangles, one pointing up and one pointing down.
  c.Triangle(16, 3, 23, 19, 9, 19, colour);
  c.Triangle(16, 23, 9, 8, 23, 8, colour);
  return c;
}

Canvas Flame(Rgba colour, const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Triangle(9, 21, 23, 21, 16, 3, colour);
  // A smaller yellow triangle inside the first, sharing its base row.
  c.Triangle(12, 21, 20, 21, 16, 10, kYellow);
  return c;
}

Canvas Cloud(const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Disc(12, 11, 5, kGrey);
  c.Disc(19, 10, 6, kGrey);
  c.Line(16, 15, 13, 20, kYellow);
  c.Line(13, 20, 17, 20, kYellow);
  c.Line(17, 20, 14, 23, kYellow);
  return c;
}

Canvas Castle(const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Fill(7, 10, 18, 12, kGrey);
  // Five blocks at x 7, 11, 15, 19 and 23 along the top of the wall.
  for (int x = 7; x < 25; x += 4) {
    c.Fill(x, 6, 2, 4, kGrey);
  }
  c.Fill(14, 15, 4, 7, kBrown);
  return c;
}

Canvas House(const std::string& caption) {
  Canvas c = PlainTile(caption);
  c.Triangle(6, 12, 26, 12, 16, 3, kRed);
  c.Fill(9, 12, 14, 10, Rgba{210, 190, 150, 255});
  c.Fill(14, 16, 4, 6, kBrown);
  return c;
}

Canvas Path(const std::string& caption) {
  Canvas c = PlainTile(caption);
  for (int i = 0; i < 4; ++i) {
    // Discs at x 6, 13, 20 and 27 alternate between rows 17 and 9. The lines below join the same
    // four points.
    c.Disc(6 + i * 7, 17 - (i % 2) * 8, 2.5, kBrown);
  }
  c.Line(6, 17, 13, 9, kInk);
  c.Line(13, 9, 20, 17, kInk);
  c.Line(20, 17, 27, 9, kInk);
  return c;
}

Canvas None() {
  Canvas c = PlainTile("");
  c.Line(6, 6, 25, 25, Rgba{190, 190, 196, 255});
  c.Line(25, 6, 6, 25, Rgba{190, 190, 196, 255});
  return c;
}

// A brush: its cells as dots on a 7 x 7 grid (random ones marked with a "?").
Canvas Brush(const std::vector<std::pair<int, int>>& cells, bool random) {
  // Each offset from -2 to 2 lands on a 3-pixel square 4 pixels apart, from x 6 to 22 and from y 4
  // to 20.
  Canvas c = PlainTile(random ? "?" : "");
  for (const auto& [dx, dy] : cells) {
    c.Fill(14 + dx * 4, 12 + dy * 4, 3, 3, kBlue);
  }
  return c;
}

// A stage kind: a ticked box with the kind's number.
Canvas StageKind(int kind) {
  Canvas tile = PlainTile("");
  tile.Fill(7, 6, 18, 18, kWhite);
  tile.Line(9, 15, 14, 20, kLitInk);
  tile.Line(14, 20, 23, 8, kLitInk);
  char text[4];
  // text holds up to three digits plus the terminator; every kind passed is one digit.
  std::snprintf(text, sizeof text, "%d", kind);
  tile.Text(26, 25, text, kInk);
  return tile;
}

// The small 16 x 16 buttons: a plain face or, lit, the face under the mouse.
Canvas SmallButton(bool lit) { return lit ? LitFace(16, 16) : PlainFace(16, 16); }

// When lit, the glass and handle are drawn in kLitInk instead of kInk.
Canvas Search(bool lit) {
  Canvas c = SmallButton(lit);
  c.Disc(7, 7, 4.5, lit ? kLitInk : kInk, 3);
  c.Line(10, 10, 13, 13, lit ? kLitInk : kInk);
  c.Line(11, 10, 13, 12, lit ? kLitInk : kInk);
  return c;
}

Canvas Add(bool lit) {
  Canvas c = SmallButton(lit);
  c.Fill(7, 3, 2, 10, kGreen);
  c.Fill(3, 7, 10, 2, kGreen);
  return c;
}

Canvas Delete(bool lit) {
  Canvas c = SmallButton(lit);
  // Each stroke of the cross is drawn twice, one pixel apart, giving it a width of two pixels.
  for (int t = 0; t < 2; ++t) {
    c.Line(4 + t, 4, 11 + t, 11, kRed);
    c.Line(11 + t, 4, 4 + t, 11, kRed);
  }
  return c;
}

Canvas Clean(bool lit) {
  Canvas c = SmallButton(lit);
  c.Fill(4, 4, 8, 8, kWhite);
  c.Line(4, 4, 11, 4, kBlue);
  c.Line(4, 11, 11, 11, kBlue);
  c.Line(4, 4, 4, 11, kBlue);
  c.Line(11, 4, 11, 11, kBlue);
  return c;
}

// Two uppercase hex digits, for example 74 gives "4A". Values up to 0xFFF fit the buffer.
std::string Hex2(int value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

}  // namespace

std::vector<NamedCanvas> EditorIcons() {
  std::vector<NamedCanvas> icons = {
      {"kiss_face32", PlainTile("")},
      {"kiss_none32", None()},
      {"kiss_rock32", Rock("ROCK")},
      {"kiss_player32", Figure(kBlue, "PLYR")},
      {"kiss_creature32", Creature(kRed, "CRTR")},
      {"kiss_weather32", Cloud("WTHR")},
      {"type2D", Star(kOrange, "EFFX")},
      {"kiss_trigger32", Rings(kYellow, "TRIG")},
      {"kiss_spell32", Star(kPurple, "SPEL")},
      {"kiss_spellB32", Star(kPurple, "SPLB")},
      {"kiss_castle32", Castle("CSTL")},
      {"type02-00-tree", Tree("TREE")},
      {"type02-02-stonehange", Rings(kGrey, "STON")},
      {"type02-03-badstone", Rock("BAD")},
      {"type02-04-skiff", Figure(kBrown, "SKIF")},
      {"type02-07-barrel", Rock("BARL")},
      {"type02-08-vase", Rock("VASE")},
      {"type05-02-bee", Creature(kYellow, "BEE")},
      {"type05-03-worm", Creature(kBrown, "WORM")},
      {"type05-04-archer", Figure(kGreen, "ARCH")},
      {"type05-09-skeleton", Figure(kGrey, "SKEL")},
      {"type05-0D-townie", Figure(kOrange, "TOWN")},
      {"type05-11-leon", Creature(kOrange, "LEON")},
      {"type05-13-fly", Creature(kInk, "FLY")},
      {"type05-1D-goat", Creature(kGrey, "GOAT")},
      {"type0A-06-fire", Flame(kRed, "FIRE")},
      {"type0A-16-vortex", Rings(kPurple, "VORT")},
      {"type0A-1D-path", Path("PATH")},
      {"type0A-27-mana", Rings(kBlue, "MANA")},
      {"type0A-3B-smooke2", Flame(kGrey, "SMK2")},
      {"type0A-3C-smooke", Flame(kGrey, "SMK")},
      {"kiss_search", Search(false)},
      {"kiss_add_normal", Add(false)},
      {"kiss_add_prelight", Add(true)},
      {"kiss_delete_normal", Delete(false)},
      {"kiss_delete_prelight", Delete(true)},
      {"kiss_clean_normal", Clean(false)},
      {"kiss_clean_prelight", Clean(true)},
  };
  // The building models that have a picture: 1-7, 0x11-0x48 but 0x43, 0x4A and 0x4B.
  for (int model = 1; model <= 0x4B; ++model) {
    // Skips models 8 ... 0x10, 0x43 and 0x49, leaving 64 of the 75. Model 0x11 is named
    // "type0A-2D-11" and captioned "11".
    if ((model >= 8 && model <= 0x10) || model == 0x43 || model == 0x49) {
      continue;
    }
    icons.push_back({"type0A-2D-" + Hex2(model), House(Hex2(model))});
  }
  const std::vector<std::pair<int, int>> one = {{0, 0}};
  const std::vector<std::pair<int, int>> five = {{-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}};
  std::vector<std::pair<int, int>> nine;
  std::vector<std::pair<int, int>> twentyOne;
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      // The inner 3 x 3 cells go to nine before the corner test. So nine gets all 9 inner cells,
      // and twentyOne gets the 5 x 5 grid minus its four corners, 21 cells.
      if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
        nine.push_back({dx, dy});
      }
      if ((dx == -2 || dx == 2) && (dy == -2 || dy == 2)) {
        continue;
      }
      twentyOne.push_back({dx, dy});
    }
  }
  // The three random brushes share these same five cells.
  const std::vector<std::pair<int, int>> scattered = {{-2, -1}, {1, -2}, {0, 1}, {2, 0}, {-1, 2}};
  icons.push_back({"draw_1", Brush(one, false)});
  icons.push_back({"draw_5", Brush(five, false)});
  icons.push_back({"draw_5rand", Brush(scattered, true)});
  icons.push_back({"draw_9", Brush(nine, false)});
  icons.push_back({"draw_9rand", Brush(scattered, true)});
  icons.push_back({"draw_21", Brush(twentyOne, false)});
  icons.push_back({"draw_21rand", Brush(scattered, true)});
  // Names are "check-0" followed by the kind, so kind 5 gives "check-05".
  for (int kind : {0, 3, 5, 7, 8}) {
    icons.push_back({"check-0" + std::to_string(kind), StageKind(kind)});
  }
  return icons;
}

}  // namespace kiss_tool
