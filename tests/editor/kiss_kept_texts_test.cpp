// The texts the kit keeps rendered between redraws: a redraw renders only the texts it has
// not kept, and what it shows through changes of texts, fonts and colours, with texts
// dropped for room or not, is what a kit that keeps no text draws.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_text_cache.h"
#include "editor/kit/kiss_widgets.h"
#include "tests/editor/kiss_canvas.h"

namespace {

constexpr SDL_Color kGrey{128, 128, 128, 255};

// A window of the widgets that draw texts, at the editor's size (the entry has its fixed
// place): a two-line label, a button, a byte and a word field, a list box of six lines with
// four shown, and the name entry. Each draw clears the canvas first.
struct TextScreen {
  TextScreen() {
    KissWindowNew(&window, nullptr, 0, 0, 1100, 800);
    window.visible = 1;
    KissLabelNew(&label, &window, "LEVEL ENTITES:\nIDX|TYPE", 20, 20);
    KissButtonNew(&button, &window, "SAVE", 20, 80);
    KissHexByteNew(&byteField, &window, &byte, "2FED2:", 20, 120, 80);
    KissHexWordNew(&wordField, &window, &word, "SEED:", 20, 150, 70);
    KissArrayNew(&lines);
    for (const char* line :
         {"001|0002NA", "002|0003NA", "003|0004NI", "004|0005SA", "005|0006NA", "006|0007SI"}) {
      KissArrayAppendString(&lines, line);
    }
    KissTextboxNew(&list, &window, &lines, 500, 50, 300, 12 + 4 * KissTextFont.lineheight);
    KissEntryNew(&entry, &window);
  }
  ~TextScreen() { KissArrayFree(&lines); }
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  void Draw(KissCanvas& canvas) {
    canvas.Clear(kGrey);
    SDL_Renderer* r = canvas.renderer();
    KissWindowDraw(&window, r);
    KissLabelDraw(&label, r);
    KissButtonDraw(&button, r);
    KissHexByteDraw(&byteField, r);
    KissHexWordDraw(&wordField, r);
    KissTextboxDraw(&list, r);
    KissEntryDraw(&entry, r);
  }
  char* Line(int index) { return static_cast<char*>(KissArrayData(&lines, index)); }

  KissWindow window;
  KissLabel label;
  KissButton button;
  uint8_t byte = 0x12;
  KissHexByteField byteField;
  uint16_t word = 0xBEEF;
  KissHexWordField wordField;
  KissArray lines{};
  KissTextbox list;
  KissEntry entry;
};

struct Change {
  const char* name;
  std::function<void(TextScreen&)> apply;
};

// One change after another, each drawn; the changes mark the widgets as the editor does, the
// list's lines rewritten in place.
const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"the first draw", [](TextScreen&) {}},
      {"the same screen again", [](TextScreen&) {}},
      {"a label's text", [](TextScreen& s) { std::strcpy(s.label.text, "LEVEL STAGES:\nIX|ST"); }},
      {"a label's colour", [](TextScreen& s) { s.label.textcolor = kKissRed; }},
      {"a label's font", [](TextScreen& s) { s.label.font = KissButtonFont; }},
      {"a list line rewritten in place",
       [](TextScreen& s) { std::strcpy(s.Line(1), "002|0A03NA"); }},
      {"a list line's marker", [](TextScreen& s) { std::strcpy(s.Line(1), "002|0A03SA"); }},
      {"the line under the mouse", [](TextScreen& s) { s.list.highlightline = 2; }},
      {"the list scrolled", [](TextScreen& s) { s.list.firstline = 2; }},
      {"a field stepped", [](TextScreen& s) { KissHexByteSet(&s.byteField, 0x13); }},
      {"a field stepped back", [](TextScreen& s) { KissHexByteSet(&s.byteField, 0x12); }},
      {"the entry typed into and active",
       [](TextScreen& s) {
         std::strcpy(s.entry.text, "user-level2");
         s.entry.active = 1;
       }},
      {"a button's text", [](TextScreen& s) { std::strcpy(s.button.text, "LOAD"); }},
      {"the label as it was first",
       [](TextScreen& s) {
         std::strcpy(s.label.text, "LEVEL ENTITES:\nIDX|TYPE");
         s.label.textcolor = kKissBlack;
         s.label.font = KissTextFont;
       }},
  };
  return changes;
}

// The canvas after each change, on a kit that keeps `keptTexts` rendered texts.
std::vector<KissPixels> DrawnThroughTheChanges(std::size_t keptTexts) {
  KissCanvas canvas(1100, 800, KissFolderImages(), keptTexts);
  EXPECT_TRUE(canvas.started());
  TextScreen screen;
  std::vector<KissPixels> drawn;
  for (const Change& change : Changes()) {
    change.apply(screen);
    screen.Draw(canvas);
    drawn.push_back(canvas.Pixels());
  }
  return drawn;
}

TEST(KissKeptTexts, RedrawsThroughChangesShowWhatAKitKeepingNoTextDraws) {
  const std::vector<KissPixels> anew = DrawnThroughTheChanges(0);
  struct Kit {
    const char* name;
    std::size_t keptTexts;
  };
  // Two kept texts are fewer than one draw shows: texts go and come back within a draw.
  for (const Kit& kit : {Kit{"the kit's own", kKissKeptTexts}, Kit{"two kept texts", 2}}) {
    const std::vector<KissPixels> kept = DrawnThroughTheChanges(kit.keptTexts);
    ASSERT_EQ(kept.size(), anew.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(KissPictureDifference(kept[i], anew[i]), "")
          << kit.name << ", after " << Changes()[i].name;
    }
  }
}

TEST(KissKeptTexts, ARedrawRendersOnlyTheTextsItHasNotKept) {
  KissCanvas canvas(1100, 800);
  ASSERT_TRUE(canvas.started());
  ASSERT_NE(KissKeptTexts, nullptr);
  EXPECT_EQ(KissKeptTexts->renderer(), canvas.renderer());
  TextScreen screen;
  screen.Draw(canvas);
  // Label 2, button 1, byte field 2, word field 2, list 4, entry 1.
  const std::size_t shown = 12;
  EXPECT_EQ(KissKeptTexts->renders(), shown);
  EXPECT_EQ(KissKeptTexts->size(), shown);
  screen.Draw(canvas);
  EXPECT_EQ(KissKeptTexts->renders(), shown) << "an unchanged redraw renders nothing";

  struct Step {
    const char* name;
    std::function<void()> change;
    std::size_t renders;  // the texts the redraw after the change renders
  };
  const Step steps[] = {
      {"one of the label's lines", [&] { std::strcpy(screen.label.text, "LEVEL ENTITES:\nIX"); },
       1},
      {"the label's colour", [&] { screen.label.textcolor = kKissBlue; }, 2},
      {"a list line rewritten in place", [&] { std::strcpy(screen.Line(0), "001|0002SA"); }, 1},
      {"the list scrolled by a line", [&] { screen.list.firstline = 1; }, 1},
      {"the list scrolled back", [&] { screen.list.firstline = 0; }, 0},
      {"the word field stepped", [&] { KissHexWordSet(&screen.wordField, 0xBEF0); }, 1},
      {"the line under the mouse", [&] { screen.list.highlightline = 1; }, 0},
  };
  for (const Step& step : steps) {
    const std::size_t before = KissKeptTexts->renders();
    step.change();
    screen.Draw(canvas);
    EXPECT_EQ(KissKeptTexts->renders() - before, step.renders) << step.name;
  }
}

TEST(KissKeptTexts, AreBoundedAndNoneAreKeptWhenNoneAreAskedFor) {
  {
    KissCanvas canvas(1100, 800, KissFolderImages(), 3);
    ASSERT_TRUE(canvas.started());
    ASSERT_NE(KissKeptTexts, nullptr);
    TextScreen screen;
    screen.Draw(canvas);
    screen.Draw(canvas);
    EXPECT_EQ(KissKeptTexts->size(), 3u);
    EXPECT_EQ(KissKeptTexts->renders(), 24u) << "twelve texts drawn in turn through three kept";
  }
  KissCanvas canvas(1100, 800, KissFolderImages(), 0);
  ASSERT_TRUE(canvas.started());
  EXPECT_EQ(KissKeptTexts, nullptr);
}

}  // namespace
