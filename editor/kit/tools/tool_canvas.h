/*
 * Provides the Canvas that the images tool draws its PNG files on, plus helpers that build
 * finished widget images from it. A Canvas is a row-major grid of w × h RGBA pixels that starts
 * fully transparent. Put skips points off the canvas, so Line, Fill, Text and Disc can run past
 * the edges. Triangle blends straight into the pixel vector instead. Face paints a gradient and
 * then a frame; Arrow, Slider and CheckBox draw on such a face. Save copies the pixels into an SDL
 * surface and writes it with SDL_image, reporting any failure on stderr.
 */
#pragma once
// The images tool's canvas: RGBA pixels drawn by hand (gradients, frames, lines, smoothed
// triangles, a small bitmap font) and saved as PNG files.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kiss_tool {

struct Rgba {
  uint8_t r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};

class Canvas {
 public:
  // Every pixel starts as kClear, so anything left undrawn is saved transparent.
  Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, kClear) {}

  int w() const { return w_; }
  int h() const { return h_; }

  void Put(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) {
      pixels_[static_cast<size_t>(y) * w_ + x] = c;
    }
  }

  // A vertical gradient from `top` to `bottom` over the whole canvas.
  void Gradient(Rgba top, Rgba bottom) {
    for (int y = 0; y < h_; ++y) {
      // t runs from 0 on the first row to 1 on the last; on an 18-row face, row 17 gets exactly
      // `bottom`. A one-row canvas gets only `top`.
      const double t = h_ > 1 ? static_cast<double>(y) / (h_ - 1) : 0;
      const Rgba c = Mix(top, bottom, t);
      for (int x = 0; x < w_; ++x) {
        Put(x, y, c);
      }
    }
  }

  // A one-pixel frame with its four corner pixels left clear, which rounds the face.
  void Frame(Rgba c) {
    for (int x = 1; x < w_ - 1; ++x) {
      Put(x, 0, c);
      Put(x, h_ - 1, c);
    }
    for (int y = 1; y < h_ - 1; ++y) {
      Put(0, y, c);
      Put(w_ - 1, y, c);
    }
    // Corners 0 to 3 are (0,0), (w-1,0), (0,h-1) and (w-1,h-1). The loops above never reach them,
    // so this overwrites the gradient there and the corners save transparent.
    for (int corner = 0; corner < 4; ++corner) {
      Put(corner % 2 == 0 ? 0 : w_ - 1, corner < 2 ? 0 : h_ - 1, kClear);
    }
  }

  void Line(int x0, int y0, int x1, int y1, Rgba c) {
    // The longer span sets the step count, so each step moves one pixel along that axis. For
    // example, (3,8) to (6,11) gives 3 steps and plots (3,8), (4,9), (5,10), (6,11). A zero-length
    // line plots its single point.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      const double t = steps > 0 ? static_cast<double>(i) / steps : 0;
      Put(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
          static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
  }

  // A filled triangle, its edges smoothed by 4 x 4 samples per pixel.
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgba c) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        int hits = 0;
        for (int s = 0; s < 16; ++s) {
          // The sixteen samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel along each axis.
          const double px = x + (s % 4 + 0.5) / 4;
          const double py = y + (s / 4 + 0.5) / 4;
          const double d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
          const double d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
          const double d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
          const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
          const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
          // A sample counts as inside unless its edge signs disagree, so both windings work and
          // samples exactly on an edge count.
          hits += !(negative && positive);
        }
        if (hits > 0) {
          Rgba& under = pixels_[static_cast<size_t>(y) * w_ + x];
          // Coverage is hits/16; a pixel with 8 inside samples gets the colour at half strength.
          under = Over(under, c, hits / 16.0);
        }
      }
    }
  }

  void Fill(int x0, int y0, int w, int h, Rgba c) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        Put(x, y, c);
      }
    }
  }

  // A filled disc (or, with `inner` above 0, a ring) centred on (cx, cy).
  void Disc(double cx, double cy, double radius, Rgba c, double inner = 0) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        // The distance is measured from the pixel's centre, and both bounds are inclusive.
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if (d <= radius && d >= inner) {
          Put(x, y, c);
        }
      }
    }
  }

  // Text in a 3 x 5 pixel font (digits, capitals, "-", "?"), each glyph `scale` pixels a
  // dot and one dot apart, from (x, y).
  void Text(int x, int y, const std::string& text, Rgba c, int scale = 1) {
    for (char ch : text) {
      const char* rows = Glyph(ch);
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (rows[row * 3 + col] == '#') {
            Fill(x + col * scale, y + row * scale, scale, scale, c);
          }
        }
      }
      // Each glyph is 3 dots wide plus a one-dot gap. TextWidth drops the final gap: "AB" at scale
      // 2 measures 2·8 − 2 = 14.
      x += 4 * scale;
    }
  }
  static int TextWidth(const std::string& text, int scale = 1) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 4 * scale - scale;
  }

  bool Save(const std::string& path) const {
    // RGBA32 keeps bytes in r, g, b, a order in memory on any byte order, which the copy below
    // relies on.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
      return false;
    }
    for (int y = 0; y < h_; ++y) {
      // Rows are found through the surface's pitch, since a surface row may be longer than w × 4
      // bytes.
      auto* row = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
      for (int x = 0; x < w_; ++x) {
        const Rgba c = pixels_[static_cast<size_t>(y) * w_ + x];
        row[x * 4 + 0] = c.r;
        row[x * 4 + 1] = c.g;
        row[x * 4 + 2] = c.b;
        row[x * 4 + 3] = c.a;
      }
    }
    // IMG_SavePNG returns 0 on success. The surface is freed whether or not the save worked.
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!saved) {
      std::fprintf(stderr, "velkor-kiss-images: %s: %s\n", path.c_str(), IMG_GetError());
    }
    SDL_FreeSurface(surface);
    return saved;
  }

 private:
  static Rgba Mix(Rgba a, Rgba b, double t) {
    auto mix = [t](uint8_t x, uint8_t y) {
      // The difference is computed as an int, so it may be negative. Mixing 245 toward 208 at t =
      // 0.5 gives 226.5, which lround makes 227.
      return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return Rgba{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
  }

  // The font's glyphs, five rows of three dots each ('#' set); unknown characters blank.
  static const char* Glyph(char ch) {
    static const struct {
      char ch;
      const char* rows;
    } kGlyphs[] = {
        {'0', "####.##.##.####"}, {'1', ".#.##..#..#.###"}, {'2', "###..#####..###"},
        {'3', "###..####..####"}, {'4', "#.##.####..#..#"}, {'5', "####..###..####"},
        {'6', "####..####.####"}, {'7', "###..#..#..#..#"}, {'8', "####.#####.####"},
        {'9', "####.####..####"}, {'A', ".#.#.####.##.##"}, {'B', "##.#.###.#.###."},
        {'C', "####..#..#..###"}, {'D', "##.#.##.##.###."}, {'E', "####..###..####"},
        {'F', "####..###..#..."}, {'G', "####..#.##.####"}, {'H', "#.##.####.##.##"},
        {'I', "###.#..#..#.###"}, {'K', "#.##.###.#.##.#"}, {'L', "#..#..#..#..###"},
        {'M', "#.####.##.##.##"}, {'N', "###.##.##.##.##"}, {'O', "####.##.##.####"},
        {'P', "####.####..#..."}, {'R', "####.###.#.##.#"}, {'S', "####..###..####"},
        {'T', "###.#..#..#..#."}, {'U', "#.##.##.##.####"}, {'V', "#.##.##.##.#.#."},
        {'W', "#.##.##.#####.#"}, {'X', "#.##.#.#.#.##.#"}, {'Y', "#.##.#.#..#..#."},
        {'-', "......###......"}, {'?', "###..#.##....#."},
    };
    // A linear search of the table. Any character not listed, lowercase included, gets the
    // all-blank row string, so Text still advances past it.
    for (const auto& glyph : kGlyphs) {
      if (glyph.ch == ch) {
        return glyph.rows;
      }
    }
    return "...............";
  }

  // `c` laid over `under` with the share `cover` of the pixel.
  static Rgba Over(Rgba under, Rgba c, double cover) {
    // On a transparent pixel the colour is taken whole, with its alpha scaled by cover; cover 0.5
    // gives alpha 128. Otherwise the colour is mixed in and the pixel keeps its own alpha.
    if (under.a == 0) {
      return Rgba{c.r, c.g, c.b, static_cast<uint8_t>(std::lround(c.a * cover))};
    }
    return Mix(under, Rgba{c.r, c.g, c.b, under.a}, cover);
  }

  int w_;
  int h_;
  std::vector<Rgba> pixels_;
};

constexpr Rgba kInk{40, 40, 48, 255};
constexpr Rgba kEdge{110, 114, 124, 255};
constexpr Rgba kLitEdge{60, 100, 200, 255};
constexpr Rgba kLitInk{20, 60, 190, 255};

// The frame is drawn after the gradient so that its cleared corners are not painted over.
inline Canvas Face(int w, int h, Rgba top, Rgba bottom, Rgba edge) {
  Canvas c(w, h);
  c.Gradient(top, bottom);
  c.Frame(edge);
  return c;
}

inline Canvas PlainFace(int w, int h) {
  return Face(w, h, Rgba{245, 245, 248, 255}, Rgba{208, 210, 216, 255}, kEdge);
}

inline Canvas LitFace(int w, int h) {
  return Face(w, h, Rgba{236, 243, 255, 255}, Rgba{196, 216, 250, 255}, kLitEdge);
}

enum class Points { kUp, kDown, kLeft, kRight };

// A face with an arrow head pointing one way, inset by `inset` pixels.
inline Canvas Arrow(Canvas c, Points way, double inset, Rgba ink) {
  // The canvas is taken by value, drawn on and returned. Tips lie one pixel inside the inset box.
  // For kiss_left (10 × 16, inset 2) the box is l=2, t=2, r=8, b=14, and the triangle is (7,4),
  // (7,12), (3,8).
  const double l = inset, t = inset, r = c.w() - inset, b = c.h() - inset;
  const double mx = c.w() / 2.0, my = c.h() / 2.0;
  switch (way) {
    case Points::kUp:
      c.Triangle(l, b - 1, r, b - 1, mx, t + 1, ink);
      break;
    case Points::kDown:
      c.Triangle(l, t + 1, r, t + 1, mx, b - 1, ink);
      break;
    case Points::kLeft:
      c.Triangle(r - 1, my - (b - t) / 3, r - 1, my + (b - t) / 3, l + 1, my, ink);
      break;
    case Points::kRight:
      c.Triangle(l + 1, my - (b - t) / 3, l + 1, my + (b - t) / 3, r - 1, my, ink);
      break;
  }
  return c;
}

// The slider: a face with three grip lines across its middle.
inline Canvas Slider(int w, int h) {
  Canvas c = Face(w, h, Rgba{226, 230, 238, 255}, Rgba{186, 192, 204, 255}, kEdge);
  // A slider at least as tall as it is wide gets horizontal grips, 3 pixels apart about the
  // middle. For 16 × 32 they lie at y 13, 16 and 19, from x 4 to 11.
  const bool tall = h >= w;
  for (int k = -1; k <= 1; ++k) {
    if (tall) {
      c.Line(4, h / 2 + 3 * k, w - 5, h / 2 + 3 * k, kEdge);
    } else {
      c.Line(w / 2 + 3 * k, 4, w / 2 + 3 * k, h - 5, kEdge);
    }
  }
  return c;
}

inline Canvas Trough(int w, int h) {
  Canvas c(w, h);
  // Both gradient ends are the same colour, so the fill is flat. The sides are plain lines with no
  // Frame, so the corners stay opaque.
  c.Gradient(Rgba{214, 216, 222, 255}, Rgba{214, 216, 222, 255});
  c.Line(0, 0, 0, h - 1, kEdge);
  c.Line(w - 1, 0, w - 1, h - 1, kEdge);
  return c;
}

// The select button: an empty box, or one holding a check mark.
inline Canvas CheckBox(bool checked) {
  Canvas c = Face(16, 16, Rgba{255, 255, 255, 255}, Rgba{236, 238, 242, 255}, kEdge);
  if (checked) {
    // A second pass one pixel lower makes the check two pixels thick. It runs from (3,8) down to
    // (6,11), then up to (12,4).
    for (int thick = 0; thick < 2; ++thick) {
      c.Line(3, 8 + thick, 6, 11 + thick, kLitInk);
      c.Line(6, 11 + thick, 12, 4 + thick, kLitInk);
    }
  }
  return c;
}

}  // namespace kiss_tool
