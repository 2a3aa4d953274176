// One redraw of the editor's screen by the widget kit into SDL's software renderer at
// 1,100 x 800, on the kit's built resources: the main window's widgets at their places (27 hex
// fields, the level selector, the layer buttons, ten push buttons, the 512 x 512 map view,
// the entity list of 1,199 lines with its scrollbar, the stage and variable lists, the name
// entry and the labels), and, in the second case, the entity editor over it (ten hex fields,
// its icon buttons, its own 512 x 512 view) with the subtype selector of 61 buttons open; the
// kit's own images stand in for the editor's icons.
// Timed in turns with the reference, one SDL_RenderFillRect of the whole window.
// Target: the screen within 5 ms (target_ns <= 5e6) on one core.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"
#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "editor/kit/kiss_widgets.h"

namespace {

// The window's size, used for the target surface, the main window, the reference fill and the
// centring of the entity editor.
constexpr int kWidth = 1100;
constexpr int kHeight = 800;

// The widgets of one screen in creation order, each with its draw.
class Screen {
 public:
  // Builds every widget once, so each timed Draw only repaints; the main screen comes first and
  // the entity editor is added after it, so its widgets draw over the main ones.
  explicit Screen(bool entityEditorOpen) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // The short-circuit keeps a null renderer away from KissStartOnRenderer; without the kit's
    // resources nothing can be timed, so the run stops here.
    if (renderer_ == nullptr || KissStartOnRenderer(renderer_, &resources_) != 0) {
      std::fprintf(stderr, "the kit does not start on %s/kiss\n", VELKOR_PROGRAM_FOLDER);
      std::abort();
    }
    // Three distinct greens (G = 90, 130, 170) so each view's surface can be told apart.
    for (int i = 0; i < 3; ++i) {
      // The editor's map surfaces: R in the lowest byte, A in the highest, opaque.
      maps_[i] = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ABGR8888);
      SDL_FillRect(maps_[i], nullptr, SDL_MapRGB(maps_[i]->format, 40, 90 + 40 * i, 30));
    }
    BuildMain();
    if (entityEditorOpen) {
      BuildEntityEditor();
    }
  }
  // The renderer is destroyed before the surface it draws into.
  ~Screen() {
    KissArrayFree(&entities_);
    KissArrayFree(&stages_);
    KissArrayFree(&vars_);
    KissClean(&resources_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    for (SDL_Surface* map : maps_) {
      SDL_FreeSurface(map);
    }
  }
  // Each entry in draws_ captures this and references into the deques, so a copy would draw the
  // original's widgets and free the same kit arrays twice.
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // One draw per widget, windows included, so this counts everything Draw paints.
  int widgets() const { return static_cast<int>(draws_.size()); }

  // Widgets paint in creation order, so later windows cover earlier ones. The flush makes the
  // software renderer finish its queued commands inside the timed call rather than in the next
  // one.
  void Draw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    for (const auto& draw : draws_) {
      draw();
    }
    SDL_RenderFlush(renderer_);
  }

  // The reference side does one full-window fill and flushes too, so both sides of the pair pay
  // for the rasterising.
  void FillWindow() {
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    const SDL_Rect whole{0, 0, kWidth, kHeight};
    SDL_RenderFillRect(renderer_, &whole);
    SDL_RenderFlush(renderer_);
  }

 private:
  // A deque is used because emplace_back at the end keeps existing elements where they are, so the
  // widget reference captured by the draw stays valid as more widgets are added; a vector's growth
  // would leave it dangling.
  template <class Widget>
  Widget& Add(std::deque<Widget>& store, int (*draw)(Widget*, SDL_Renderer*)) {
    Widget& widget = store.emplace_back();
    draws_.push_back([this, &widget, draw] { draw(&widget, renderer_); });
    return widget;
  }
  // A window's draw is registered before its children's draws, so it is painted under them.
  KissWindow& NewWindow(int x, int y, int w, int h) {
    KissWindow& window = Add(windows_, KissWindowDraw);
    KissWindowNew(&window, nullptr, x, y, w, h);
    window.visible = 1;
    return window;
  }
  void NewLabel(KissWindow* w, const char* text, int x, int y) {
    KissLabelNew(&Add(labels_, KissLabelDraw), w, text, x, y);
  }
  KissButton& NewButton(KissWindow* w, const char* text, int x, int y,
                        const KissImage* image = nullptr) {
    KissButton& button = Add(buttons_, KissButtonDraw);
    KissButtonNew(&button, w, text, x, y, image);
    return button;
  }
  // The modulo keeps the bound value inside the 64 slots whatever the order in which the arguments
  // are evaluated. The main screen has 16 word fields and the entity editor 10, so no two share a
  // slot.
  void NewWord(KissWindow* w, const char* label, int x, int y, int lw) {
    KissHexWordNew(&Add(words_, KissHexWordDraw), w, &values_[words_.size() % 64], label, x, y, lw);
  }
  void NewByte(KissWindow* w, const char* label, int x, int y, int lw) {
    KissHexByteNew(&Add(bytes_, KissHexByteDraw), w, &byteValues_[bytes_.size() % 64], label, x, y,
                   lw);
  }
  void NewTextbox(KissWindow* w, KissArray* lines, int x, int y, int wd, int h) {
    KissTextboxNew(&Add(boxes_, KissTextboxDraw), w, lines, x, y, wd, h);
  }
  // Every view shares one zoom and one offset, which serves as both its x and its y offset.
  void NewView(KissWindow* w, SDL_Surface* map, int x, int y) {
    KissImageViewNew(&Add(views_, KissImageViewDraw), w, map, x, y, &zoom_, &offset_, &offset_);
  }

  // The main screen has 16 word fields and 11 byte fields (the 27 hex fields), plus UNDO, REDO and
  // eight command buttons (the ten push buttons).
  void BuildMain() {
    KissWindow* main = &NewWindow(0, 0, kWidth, kHeight);
    const char* terrain[12] = {"SEED:",   "OFFSET:", "RAISE:", "GNARL:", "RIVER:", "LRIVER:",
                               "SOURCE:", "SnLin:",  "SnFlt:", "BhLin:", "BhFlt:", "RkSte:"};
    for (int i = 0; i < 12; ++i) {
      NewWord(main, terrain[i], 10, 10 + 20 * i, 70);
    }
    NewWord(main, "2FECE:", 250, 10, 80);
    NewWord(main, "2FED0:", 250, 30, 80);
    NewByte(main, "2FED2:", 250, 50, 80);
    NewByte(main, "2FED3:", 250, 70, 80);
    NewByte(main, "DY/NG/CV:", 250, 90, 80);
    NewWord(main, "2FED5:", 250, 110, 80);
    NewWord(main, "2FED7:", 250, 130, 80);
    const char* header[8] = {"D9-0", "D9-1", "D9-2", "D9-3", "D9-4", "D9-5", "D9-6", "D9-7"};
    for (int i = 0; i < 8; ++i) {
      // Even headers go in the left column and odd ones in the right, two per row: D9-5 lands at
      // (385, 190).
      NewByte(main, header[i], i % 2 == 0 ? 250 : 385, 150 + 20 * (i / 2), 40);
    }
    KissNumberNew(&Add(numbers_, KissNumberDraw), main, &level_);
    NewLabel(main, "Layer:", 380, 230);
    for (int i = 0; i < 4; ++i) {
      KissSelectButton& layer = Add(selects_, KissSelectDraw);
      KissSelectNew(&layer, main, 440 + 20 * i, 230);
      layer.selected = i == 0;
    }
    NewButton(main, "UNDO", 5, 250);
    NewButton(main, "REDO", 75, 250);
    NewView(main, maps_[0], 6, kHeight - 512 - 6);

    KissArrayNew(&entities_);
    char line[kKissTextBytes];
    // There are 1,199 lines, one per entity 1 to 1199. The suffix is SA for multiples of 5, NI for
    // other multiples of 7 and NA otherwise: 35 gives SA, 14 gives NI, 13 gives NA. snprintf cuts
    // a line at kKissTextBytes.
    for (int e = 1; e < 1200; ++e) {
      std::snprintf(line, sizeof line, "%03X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X|%04X%s",
                    e, e % 16, e % 61, e % 256, (e * 7) % 256, 0xFFFF, 0, e % 8, e % 76, 0, 0,
                    e % 5 == 0   ? "SA"
                    : e % 7 == 0 ? "NI"
                                 : "NA");
      KissArrayAppendString(&entities_, line);
    }
    // The title and the column header sit two lines and one line above the text box's top edge at
    // y 50.
    NewLabel(main, "LEVEL ENTITES:", 537, 50 - 2 * KissTextFont.lineheight);
    NewLabel(main, "IDX|TYPE|SUBT| X  | Y  |DIID| 10 |STAG|PAR1|PAR2|PAR3", 537,
             50 - KissTextFont.lineheight);
    NewTextbox(main, &entities_, 530, 50, 490, 444);
    // At x 1020 the scrollbar sits on the text box's right edge (530 + 490).
    KissScrollbarNew(&Add(bars_, KissScrollbarDraw), main, 1020, 50);

    KissArrayNew(&stages_);
    for (int s = 0; s < 8; ++s) {
      std::snprintf(line, sizeof line, "%01X |%02X|%04X|%04X|%04X", s, s, s * 3, s * 16, s * 9);
      KissArrayAppendString(&stages_, line);
    }
    NewLabel(main, "LEVEL STAGES:", 537, 540 - 2 * KissTextFont.lineheight);
    NewLabel(main, "IX|ST| 01 | 03 | 05 ", 537, 540 - KissTextFont.lineheight);
    NewTextbox(main, &stages_, 530, 540, 200, 156);
    KissArrayNew(&vars_);
    for (int v = 0; v < 11; ++v) {
      std::snprintf(line, sizeof line, "%01X |%02X|%02X|%04X|%04X|%04X", v, v, v * 2, v * 5, v * 7,
                    v * 11);
      KissArrayAppendString(&vars_, line);
    }
    NewLabel(main, "LEVEL VARS:", 757, 540 - 2 * KissTextFont.lineheight);
    NewLabel(main, "IX|ST|01| 02 | 4X | 4Y ", 757, 540 - KissTextFont.lineheight);
    NewTextbox(main, &vars_, 750, 540, 220, 210);

    const char* commands[8] = {"LOAD", "D_SEL", "FILTR", "SAVE", "S_CSV", "EXIT", "CLEAR", "RUN!"};
    const int places[8][2] = {{530, 700}, {600, 700}, {670, 700}, {530, 720},
                              {600, 720}, {530, 740}, {600, 740}, {670, 740}};
    for (int i = 0; i < 8; ++i) {
      NewButton(main, commands[i], places[i][0], places[i][1]);
    }
    NewLabel(main, "SAVE/LOAD FILE NAME:", 534, 770);
    KissEntryNew(&Add(entries_, KissEntryDraw), main);
    NewLabel(main, "612,401", 900, 760);
    NewLabel(main, "3B,61", 1000, 760);
  }

  // Centred in the window: ex = 550 - 266 = 284 and ey = 400 - 370 = 30, so the 532 x 740 window
  // spans x 284 to 816 and y 30 to 770.
  void BuildEntityEditor() {
    const int ex = kWidth / 2 - 266;
    const int ey = kHeight / 2 - 370;
    KissWindow* editor = &NewWindow(ex, ey, 532, 740);
    NewLabel(editor, "INDEX:01F", ex + 300, ey + 10);
    const char* words[10] = {"TP:", "ST:", " X:", " Y:", " Z:", "10:", "SG:", "14:", "PR:", "CH:"};
    for (int i = 0; i < 10; ++i) {
      NewWord(editor, words[i], ex, ey + 10 + 20 * i, 110);
    }
    for (int y : {10, 30, 150}) {
      NewButton(editor, "", ex + 270, ey + y, &KissCombo);
    }
    NewLabel(editor, "Active:", ex + 300, ey + 30);
    KissSelectNew(&Add(selects_, KissSelectDraw), editor, ex + 380, ey + 30);
    NewLabel(editor, "Add:", ex + 300, ey + 50);
    NewButton(editor, "", ex + 380, ey + 50, &KissUp);
    NewButton(editor, "", ex + 400, ey + 50, &KissDown);
    NewButton(editor, "", ex + 380, ey + 70, &KissLeft);
    NewButton(editor, "", ex + 380, ey + 90, &KissRight);
    NewButton(editor, "OK", ex + 380, ey + 130);
    NewView(editor, maps_[1], ex + 6, ey + 222);

    // The subtype selector of type 10: 61 buttons, 8 a row, 40 apart.
    KissWindow* selector = &NewWindow(ex + 300, ey + 30, 330, 330);
    for (int i = 0; i < 61; ++i) {
      NewButton(selector, "", ex + 300 + 6 + 40 * (i % 8), ey + 30 + 6 + 40 * (i / 8),
                &KissVslider);
    }
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  KissArray resources_;
  SDL_Surface* maps_[3] = {};
  KissArray entities_;
  KissArray stages_;
  KissArray vars_;
  // Backing values for the hex fields, indexed by their count modulo 64.
  uint16_t values_[64] = {};
  uint8_t byteValues_[64] = {};
  // The value shown by the level number selector.
  uint16_t level_ = 24;
  float zoom_ = 1;
  int offset_ = 0;
  std::deque<KissWindow> windows_;
  std::deque<KissLabel> labels_;
  std::deque<KissButton> buttons_;
  std::deque<KissSelectButton> selects_;
  std::deque<KissScrollbar> bars_;
  std::deque<KissEntry> entries_;
  std::deque<KissTextbox> boxes_;
  std::deque<KissHexByteField> bytes_;
  std::deque<KissHexWordField> words_;
  std::deque<KissNumberSelector> numbers_;
  std::deque<KissImageView> views_;
  // One closure per widget in creation order; Draw runs them all.
  std::vector<std::function<void()>> draws_;
};

// The argument chooses the case: 0 draws the main screen alone, anything else adds the entity
// editor and the open selector.
void BM_EditorScreen(benchmark::State& state) {
  ScopedKissHooks hooks({{}, {}, VELKOR_PROGRAM_FOLDER});
  Screen screen(state.range(0) != 0);
  screen.Draw();  // the font's glyph caches warm, as on every redraw after the first
  // Target and reference run in turns on the thread's CPU clock, so the ratio compares like with
  // like under the same load.
  TimeAgainstReference(
      state, [&] { screen.Draw(); }, [&] { screen.FillWindow(); }, PairClock::kThreadCpu);
  // The widget count shows how big each case is: the second case has the entity editor's and
  // selector's widgets on top of the main screen's.
  state.counters["widgets"] = screen.widgets();
}
BENCHMARK(BM_EditorScreen)->Arg(0)->Arg(1)->ArgName("entity_editor")->Unit(benchmark::kMillisecond);

}  // namespace
