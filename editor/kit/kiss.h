#pragma once
// The editor's widget kit, its core: one fixed 1,100 x 800 window, the two fonts and fifteen
// images read from "kiss/" beside the program, text measure and the drawing primitives.
//
// The kit is written in the plain-structure style of the editor: fixed text buffers, global
// kit state, resources recorded in a KissArray that KissClean releases. Text copied into a
// fixed buffer is always cut so that no incomplete UTF-8 character stays at its end.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>

inline constexpr int kKissTextBytes = 200;   // widget texts: 199 bytes and the terminator
inline constexpr int kKissLabelBytes = 500;  // label texts: 499 bytes and the terminator
inline constexpr int kKissLoaded = 12345;    // the marker of a loaded image or font
// The rendered texts the kit keeps: twice the texts of the editor's busiest screen, so that a
// list scrolled or a value stepped replaces a few of them (KissTextCache).
inline constexpr std::size_t kKissKeptTexts = 512;

// The ids of KissArray items, which say how KissClean releases them.
enum KissItemId {
  kKissPlainMemory = 0,
  kKissWindowItem = 1,
  kKissRendererItem = 2,
  kKissTextureItem = 3,
  kKissFontItem = 5,
  kKissArrayItem = 7,
};

// The resource list and the list box's line store: item pointers with an id each.
struct KissArray {
  void** data = nullptr;
  int* id = nullptr;
  int length = 0;  // items used
  int size = 0;    // capacity
  int ref = 0;     // holders; KissArrayFree releases the storage with the last one
};

struct KissImage {
  SDL_Texture* image = nullptr;
  int magic = 0;  // kKissLoaded once loaded
  int w = 0;
  int h = 0;
};

class KissTextCache;

struct KissFont {
  TTF_Font* font = nullptr;
  int magic = 0;  // kKissLoaded once loaded
  int fontheight = 0;
  int spacing = 0;
  int lineheight = 0;
  int advance = 0;  // of 'W': the kit measures cut lines by character count
  int ascent = 0;
};

// The kit's colours (R, G, B, A in SDL_Color order).
inline constexpr SDL_Color kKissBlack{0, 0, 0, 255};
inline constexpr SDL_Color kKissWhite{255, 255, 255, 255};
inline constexpr SDL_Color kKissBlue{0, 0, 255, 255};
inline constexpr SDL_Color kKissGreen{0, 150, 0, 255};
inline constexpr SDL_Color kKissLightBlue{200, 225, 255, 255};
inline constexpr SDL_Color kKissRed{255, 0, 0, 255};
inline constexpr SDL_Color kKissMagenta{255, 0, 255, 255};

// Kit globals, filled by KissInit (or KissStartOnRenderer) and emptied by KissClean.
extern SDL_Renderer* KissRenderer;
extern int KissScreenWidth;           // 1100
extern int KissScreenHeight;          // 800
extern int KissEdge;                  // 0
extern KissFont KissTextFont;         // 15 point
extern KissFont KissButtonFont;       // 20 point
extern KissTextCache* KissKeptTexts;  // the renderer's kept texts, the kit's own; may be null
extern KissImage KissNormal, KissPrelight, KissActive, KissBar, KissVslider, KissHslider, KissUp,
    KissDown, KissLeft, KissLeftSel, KissRight, KissRightSel, KissCombo, KissSelected,
    KissUnselected;

// Opens the window (centred on display 0) with an accelerated, vsync renderer (software where
// there is none), loads the fonts and images from "kiss/" beside the program, and returns the
// renderer. No renderer, and no window left open, when display 0 is smaller than 1,100 x 800
// or SDL cannot start (one line on standard error), or when resources are missing (one line
// per missing file). `a` is made new and records the window, renderer, fonts and textures.
SDL_Renderer* KissInit(const char* title, KissArray* a);
// KissInit's resource step alone, on a renderer the caller made (a software renderer over a
// surface, in tests and benchmarks): IMG_Init, TTF_Init, the fonts and images, made new in
// `a`, and up to `keptTexts` rendered texts kept (0: every text rendered at each draw); 0,
// or -1 after one line per missing file (the caller then runs KissClean).
int KissStartOnRenderer(SDL_Renderer* renderer, KissArray* a,
                        std::size_t keptTexts = kKissKeptTexts);
// Releases the kept texts, then every item of `a` from the last to the first by its id, then
// the array, then SDL_ttf, SDL_image and SDL; the kit globals are emptied.
void KissClean(KissArray* a);

int KissArrayNew(KissArray* a);
// Item `index`, or null outside the items used.
void* KissArrayData(const KissArray* a, int index);
int KissArrayAppend(KissArray* a, int id, void* data);
// Appends a 200-byte copy of `text` (cut UTF-8-safely to 199 bytes) as plain memory.
int KissArrayAppendString(KissArray* a, const char* text);
// With other holders left only drops this one; else frees the plain-memory items and the
// nested arrays, then the storage, and zeroes the array. SDL objects are KissClean's.
int KissArrayFree(KissArray* a);

// Copies `text` and then `more` (either may be null) into `dest` of `size` bytes, cut to
// size - 1 bytes with no incomplete UTF-8 character left at the end; returns dest.
char* KissStringCopy(char* dest, std::size_t size, const char* text, const char* more);
// Drops an incomplete UTF-8 character from the end of `text` in place.
void KissCutIncompleteUtf8(char* text);

int KissLoadImage(KissImage* image, const char* fname, KissArray* a, SDL_Renderer* renderer);
int KissLoadFont(KissFont* font, const char* fname, KissArray* a, int size);
// The width in pixels of `text` followed by `more` (joined and cut to 199 bytes); -1 without
// a font.
int KissTextWidth(const KissFont* font, const char* text, const char* more);
// 1 + the bytes of the longest prefix of whole characters of `text` whose count times the
// font's advance fits into `width`: the buffer size that KissStringCopy cuts the text to.
int KissMaxLength(const KissFont* font, int width, const char* text);

// The drawing primitives. A failure of SDL, SDL_ttf or the renderer while drawing ends the
// process with status 1 after one line on standard error naming what failed.
int KissRenderImage(SDL_Renderer* renderer, const KissImage* image, int x, int y);
int KissFillRect(SDL_Renderer* renderer, const SDL_Rect* rect, SDL_Color colour);
// Two outlines inset by 2 and 3 pixels; nothing for a rectangle narrower or lower than 10.
int KissDecorate(SDL_Renderer* renderer, const SDL_Rect* rect, SDL_Color colour);
// Draws nothing for an empty text. On the renderer the kit started on, the text's texture is
// kept for the next draw of the same text in the same font and colour (KissKeptTexts).
int KissRenderText(SDL_Renderer* renderer, const char* text, int x, int y, const KissFont* font,
                   SDL_Color colour);
