#pragma once
// The kit started on a software renderer over a surface of the test's size, with its
// resources from a synthetic "kiss/" folder, its clock and mouse buttons the test's own and
// as many kept texts as the test asks for;
// and the pictures a test draws by hand from the widgets' geometry to compare with it.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "tests/support/kiss_folder.h"
#include "tests/support/temp_dir.h"

// A picture as rows of 0xRRGGBB.
struct KissPixels {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

class KissCanvas {
 public:
  explicit KissCanvas(int w = 320, int h = 240,
                      std::vector<KissFolderImage> images = KissFolderImages(),
                      std::size_t keptTexts = kKissKeptTexts);
  ~KissCanvas();
  KissCanvas(const KissCanvas&) = delete;
  KissCanvas& operator=(const KissCanvas&) = delete;

  bool started() const { return started_; }
  // The folder that holds the canvas's "kiss/".
  std::string folder() const { return dir_.str(); }
  SDL_Renderer* renderer() const { return renderer_; }
  const std::vector<KissFolderImage>& images() const { return images_; }
  const KissFolderImage& image(const std::string& name) const {
    return KissFolderImageNamed(images_, name);
  }
  // Fills the whole canvas (the background a widget is drawn over).
  void Clear(SDL_Color colour);
  // What the renderer drew so far.
  KissPixels Pixels() const;

  // The hooks' clock and held mouse buttons.
  uint32_t now = 100000;
  uint32_t buttons = 0;

 private:
  TempDir dir_;
  std::vector<KissFolderImage> images_;
  std::unique_ptr<ScopedKissHooks> hooks_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  KissArray resources_;
  bool started_ = false;
};

// The expected picture, drawn by hand from positions, sizes and colours.
class KissPicture {
 public:
  KissPicture(int w, int h, SDL_Color background);
  ~KissPicture();
  KissPicture(const KissPicture&) = delete;
  KissPicture& operator=(const KissPicture&) = delete;

  KissPicture& Fill(SDL_Rect rect, SDL_Color colour);
  // A one-pixel outline along the rectangle's inside edge.
  KissPicture& Outline(SDL_Rect rect, SDL_Color colour);
  // The frame of a decorated rectangle: outlines inset by 2 and 3.
  KissPicture& DoubleFrame(SDL_Rect rect, SDL_Color colour);
  // A synthetic kit image: its white frame and its colour inside.
  KissPicture& Image(const KissFolderImage& image, int x, int y);
  // Text as SDL_ttf blends it.
  KissPicture& Text(const std::string& text, int x, int y, const KissFont& font, SDL_Color colour);
  KissPixels Pixels() const;

 private:
  SDL_Surface* surface_;
};

// "" when the two pictures are alike, else how many pixels differ and the first of them.
std::string KissPictureDifference(const KissPixels& drawn, const KissPixels& expected);

// SDL events as the window delivers them.
SDL_Event KissPress(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
SDL_Event KissRelease(int x, int y, uint8_t button = SDL_BUTTON_LEFT);
SDL_Event KissMotion(int x, int y, uint32_t state = 0, int yrel = 0);
SDL_Event KissWheel(int amount, int x, int y);
SDL_Event KissTextInput(const std::string& text);
SDL_Event KissKey(SDL_Keycode key, uint16_t mod = KMOD_NONE);
SDL_Event KissExposed();
