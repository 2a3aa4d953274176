#pragma once
// The kit's widgets: window, label, push button, select button, vertical scrollbar, text
// entry, list box, hex byte and hex word fields, number selector and image view. Each is a
// plain structure with three operations:
//   ...New    places it (in its window) and copies its texts and images: 0, or -1 for a
//             missing widget or text (and where noted, a refused layout);
//   ...Event  takes one SDL event, sets *draw when its look changed (and for every
//             SDL_WINDOWEVENT_EXPOSED) and returns a result code (below);
//   ...Draw   draws it while its window is shown.
//
// Focus: a widget ignores events while neither it nor its window has focus. The scrollbar and
// the entry take the focus from their window while they are pressed or typed into, and give
// it back. A caller shows a window by its `visible` flag and gives it the focus; each draw of
// a widget takes its window's visibility into the widget's own flag.
//
// A widget's images are copies of the kit's records; a record a caller set before New (its
// marker kKissLoaded) is kept, any other gets the kit's default image.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "editor/kit/kiss.h"

struct KissWindow {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  int decorate = 0;
  SDL_Color bg = kKissWhite;
  KissWindow* wdw = nullptr;  // none: the kit's windows stand alone
};

struct KissLabel {
  int visible = 0;
  SDL_Rect rect{};
  char text[kKissLabelBytes] = {};
  SDL_Color textcolor = kKissBlack;
  KissFont font;
  KissWindow* wdw = nullptr;
};

struct KissButton {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  int textx = 0;
  int texty = 0;
  char text[kKissTextBytes] = {};
  int active = 0;
  int prelight = 0;
  SDL_Color textcolor = kKissBlack;
  KissFont font;
  KissImage normalimg;
  KissImage activeimg;
  KissImage prelightimg;  // callers of icon buttons replace it after New
  KissWindow* wdw = nullptr;
};

struct KissSelectButton {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  int selected = 0;
  KissImage selectedimg;
  KissImage unselectedimg;
  KissWindow* wdw = nullptr;
};

struct KissScrollbar {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};  // the whole bar, 444 high
  SDL_Rect uprect{};
  SDL_Rect downrect{};
  SDL_Rect sliderrect{};
  int maxpos = 0;  // the slider's travel in pixels; below 0 when New refused the images
  double fraction = 0;
  double step = 0.1;
  uint32_t lasttick = 0;
  int upclicked = 0;
  int downclicked = 0;
  int sliderclicked = 0;
  KissImage up;
  KissImage down;
  KissImage vslider;
  KissWindow* wdw = nullptr;
};

struct KissEntry {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  int textx = 0;
  int texty = 0;
  char text[kKissTextBytes] = {};
  int textwidth = 168;
  int active = 0;
  SDL_Color bg = kKissWhite;
  SDL_Color normalcolor = kKissBlack;
  SDL_Color activecolor = kKissBlue;
  KissFont font;
  KissWindow* wdw = nullptr;
};

// The list box. Its lines are the caller's KissArray of texts, which it may replace at will.
struct KissTextbox {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  SDL_Rect textrect{};  // inset by 6
  KissArray* array = nullptr;
  int firstline = 0;
  int maxlines = 0;        // lines shown; 0 when New refused a box lower than one line
  int highlightline = -1;  // the shown row under the mouse, -1 none
  int selectedline = -1;   // the line (index in the array) pressed last, -1 none
  SDL_Color bg = kKissWhite;
  SDL_Color textcolor = kKissBlack;
  SDL_Color hlcolor = kKissLightBlue;
  KissFont font;
  KissWindow* wdw = nullptr;
};

// One arrow of a hex field or number selector.
struct KissArrow {
  SDL_Rect rect{};
  int active = 0;
  int prelight = 0;
};

struct KissHexByteField {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  uint8_t* value = nullptr;
  char label[kKissTextBytes] = {};
  int labelx = 0;
  int labely = 0;
  char valuetext[8] = {};
  int valuex = 0;
  KissArrow arrows[4];  // -16, -1, +1, +16
  KissFont font;
  KissWindow* wdw = nullptr;
};

struct KissHexWordField {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  uint16_t* value = nullptr;
  char label[kKissTextBytes] = {};
  int labelx = 0;
  int labely = 0;
  char valuetext[8] = {};
  int valuex = 0;
  KissArrow arrows[8];  // -4096, -256, -16, -1, +1, +16, +256, +4096
  KissFont font;
  KissWindow* wdw = nullptr;
};

struct KissNumberSelector {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  uint16_t* value = nullptr;
  int minimum = 0;
  int maximum = 127;
  char label[kKissTextBytes] = {};
  int labelx = 0;
  int labely = 0;
  char valuetext[8] = {};
  int valuex = 0;
  KissArrow arrows[2];  // -1, +1
  KissFont font;
  KissWindow* wdw = nullptr;
};

enum KissImageViewState { kKissViewIdle = 0, kKissViewPanning = 1, kKissViewSelecting = 2 };

// A caller's surface shown at its own size; zoom and offsets (in map cells) are the caller's.
struct KissImageView {
  int visible = 0;
  int focus = 0;
  SDL_Rect rect{};
  SDL_Surface* surface = nullptr;
  SDL_Texture* texture = nullptr;  // the renderer owns it
  // What the texture was made from: its renderer and the surface's pixels then. A draw remakes
  // the texture only when either differs.
  SDL_Renderer* textureRenderer = nullptr;
  std::vector<uint8_t> texturePixels;
  float* zoom = nullptr;
  int* offsetx = nullptr;
  int* offsety = nullptr;
  int state = kKissViewIdle;
  int pressx = 0;
  int pressy = 0;
  int pressoffsetx = 0;
  int pressoffsety = 0;
  int pressed = 0;
  KissWindow* wdw = nullptr;
};

// Result codes of the event functions.
inline constexpr int kKissChanged = 1;  // a click, a look change, a value through a bar
inline constexpr int kKissListRightPress = 40;
inline constexpr int kKissViewPanStart = 10;
inline constexpr int kKissViewZoomed = 11;
inline constexpr int kKissViewPanned = 13;
inline constexpr int kKissViewCellPressed = 20;
// Hex fields: 11 ... 18 name the arrow pressed (-4096, -256, -16, -1, +1, +16, +256, +4096);
// a byte field's arrows are 11 (-16), 12 (-1), 15 (+1) and 16 (+16); the number selector's
// 11 (-1) and 15 (+1).

// Decorated and focused.
int KissWindowNew(KissWindow* window, KissWindow* wdw, int x, int y, int w, int h);
// 1 for a mouse button press inside.
int KissWindowEvent(KissWindow* window, const SDL_Event* event, int* draw);
int KissWindowDraw(KissWindow* window, SDL_Renderer* renderer);

// Lines split at "\n", one line height apart; up to 499 bytes.
int KissLabelNew(KissLabel* label, KissWindow* wdw, const char* text, int x, int y);
int KissLabelEvent(KissLabel* label, const SDL_Event* event, int* draw);
int KissLabelDraw(KissLabel* label, SDL_Renderer* renderer);

// `image` (optional) stands for both the normal and the active image.
int KissButtonNew(KissButton* button, KissWindow* wdw, const char* text, int x, int y,
                  const KissImage* image = nullptr);
// 1 for a click: a release inside while pressed, or leaving the button while pressed.
int KissButtonEvent(KissButton* button, const SDL_Event* event, int* draw);
int KissButtonDraw(KissButton* button, SDL_Renderer* renderer);

int KissSelectNew(KissSelectButton* select, KissWindow* wdw, int x, int y);
// 1, the selection toggled, for a press inside.
int KissSelectEvent(KissSelectButton* select, const SDL_Event* event, int* draw);
int KissSelectDraw(KissSelectButton* select, SDL_Renderer* renderer);

// -1 when the three images together are taller than 436.
int KissScrollbarNew(KissScrollbar* scrollbar, KissWindow* wdw, int x, int y);
// Called with every event and once a pass with none (the arrow repeat, every 140 ms while an
// arrow is held); 1 when the fraction changed.
int KissScrollbarEvent(KissScrollbar* scrollbar, const SDL_Event* event, int* draw);
int KissScrollbarDraw(KissScrollbar* scrollbar, SDL_Renderer* renderer);

// The save and load name: at (716, 765), 180 wide, "user-level1" at first.
int KissEntryNew(KissEntry* entry, KissWindow* wdw);
// 1 when Return ended the input.
int KissEntryEvent(KissEntry* entry, const SDL_Event* event, int* draw);
int KissEntryDraw(KissEntry* entry, SDL_Renderer* renderer);

// -1 when the box is lower than one line and 12 pixels (it then draws nothing).
int KissTextboxNew(KissTextbox* textbox, KissWindow* wdw, KissArray* array, int x, int y, int w,
                   int h);
// 1 for a left press on a shown line (selectedline is that line), 40 for a right press.
int KissTextboxEvent(KissTextbox* textbox, const SDL_Event* event, int* draw);
int KissTextboxDraw(KissTextbox* textbox, SDL_Renderer* renderer);
// The first shown line from a scrollbar's fraction: (lines - shown) x fraction, rounded,
// when there are more lines than shown.
void KissTextboxFollowBar(KissTextbox* textbox, const KissScrollbar* scrollbar);

int KissHexByteNew(KissHexByteField* field, KissWindow* wdw, uint8_t* value, const char* label,
                   int x, int y, int labelwidth);
int KissHexByteEvent(KissHexByteField* field, const SDL_Event* event, int* draw);
int KissHexByteDraw(KissHexByteField* field, SDL_Renderer* renderer);
// Points the field at another byte (or re-reads the same one) and refreshes its text.
void KissHexByteBind(KissHexByteField* field, uint8_t* value);
// Stores `value` through the field's pointer and refreshes its text.
void KissHexByteSet(KissHexByteField* field, uint8_t value);

int KissHexWordNew(KissHexWordField* field, KissWindow* wdw, uint16_t* value, const char* label,
                   int x, int y, int labelwidth);
int KissHexWordEvent(KissHexWordField* field, const SDL_Event* event, int* draw);
int KissHexWordDraw(KissHexWordField* field, SDL_Renderer* renderer);
void KissHexWordBind(KissHexWordField* field, uint16_t* value);
void KissHexWordSet(KissHexWordField* field, uint16_t value);

// The level selector: "Level:" at (250, 230), 0 ... 127.
int KissNumberNew(KissNumberSelector* selector, KissWindow* wdw, uint16_t* value);
int KissNumberEvent(KissNumberSelector* selector, const SDL_Event* event, int* draw);
int KissNumberDraw(KissNumberSelector* selector, SDL_Renderer* renderer);

int KissImageViewNew(KissImageView* view, KissWindow* wdw, SDL_Surface* surface, int x, int y,
                     float* zoom, int* offsetx, int* offsety);
// 11 zoomed by the wheel, 10 panning started (right press), 13 panned, 20 a left press (the
// cell under the mouse in *cellx, *celly), 1 a release or motion, 0 nothing.
int KissImageViewEvent(KissImageView* view, const SDL_Event* event, int* draw, int* cellx,
                       int* celly);
int KissImageViewDraw(KissImageView* view, SDL_Renderer* renderer);
