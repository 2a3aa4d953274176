// The end credits after the campaign's last level: pages of centred lines that turn by
// themselves until a key or a mouse button.
#include <cstdint>
#include <cstring>

#include "engine/ui/draw/frame_present.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"

// Pages are runs of lines ended by a "!" line, and nullptr ends the list; an empty string still
// takes a line's step on the page. The last page has no "!" and runs up to nullptr.
const char* const CreditLines[] = {
    "VELKOR",
    "",
    "A native engine",
    "for an old adventure",
    "",
    "!",
    "ENGINE DESIGN",
    "",
    "The Velkor developers",
    "",
    "!",
    "GAME LOGIC",
    "",
    "Creatures and wizards",
    "Spells and castles",
    "Skiffs and balloons",
    "!",
    "3D WORLD RENDERING",
    "",
    "The classic renderer",
    "The high resolution renderer",
    "Worker threads",
    "!",
    "TERRAIN",
    "",
    "Heights, shades and tiles",
    "Generated anew each level",
    "!",
    "FRONT END",
    "",
    "Menus and maps",
    "Saves and results",
    "Lobby and names",
    "!",
    "PLATFORM LAYER",
    "",
    "Window and palette",
    "Keyboard, mouse and pads",
    "Timers and ticks",
    "!",
    "SOUND",
    "",
    "Samples and sequences",
    "Tunes of our own",
    "Tones and sweeps",
    "!",
    "MULTIPLAYER",
    "",
    "Sessions over TCP",
    "The token ring",
    "Names and take-over",
    "!",
    "REGRESSION HARNESS",
    "",
    "Frame by frame",
    "Checked against records",
    "Level after level",
    "!",
    "LEVEL EDITOR",
    "",
    "Terrain and things",
    "User levels",
    "Undo and redo",
    "!",
    "CONFIGURATOR",
    "",
    "Settings and profiles",
    "Launch options",
    "!",
    "DEMO DATA",
    "",
    "Pictures drawn in code",
    "Sounds computed",
    "Levels generated",
    "!",
    "FONTS",
    "",
    "A small bitmap font",
    "Drawn by hand",
    "!",
    "TESTING",
    "",
    "Synthetic files",
    "Fuzzed readers",
    "Sanitized builds",
    "!",
    "TOOLS",
    "",
    "Packers and writers",
    "Digests and dumps",
    "!",
    "DOCUMENTATION",
    "",
    "House rules",
    "Floors and seams",
    "Keep or mend",
    "!",
    "SPECIAL THANKS",
    "",
    "Everyone who played",
    "and kept the old game alive",
    "!",
    "QUALITY",
    "",
    "Many long nights",
    "Many short frames",
    "!",
    "NO ANIMALS",
    "",
    "were harmed",
    "in the making of this engine",
    "!",
    "THANK YOU",
    "",
    "FOR PLAYING",
    "",
    "THE END",
    nullptr,
};

namespace {

bool EndsPage(const char* line) { return std::strcmp(line, "!") == 0; }

// Draws from First() up to End(), so the closing "!" itself is never drawn; lines go down from y
// 200 by LineStep each.
void DrawPage(const CreditsScreenData& screen, const CreditPager& pager) {
  int y = 200;
  for (std::size_t i = pager.First(); i < pager.End(); ++i) {
    screen.DrawLine(CreditLines[i], y);
    y += screen.LineStep();
  }
}

// With no input the loop never ends, since the pager wraps from the last page back to the first.
void ShowCreditPages(CreditsScreenData& screen) {
  CreditPager pager(MenuTime());
  for (;;) {
    NoteFrameStart();
    screen.DrawBackground();
    DrawPage(screen, pager);
    pager.Advance(MenuTime());
    screen.Present();
    ReadMenuInput();
    if (MenuInputGiven()) {
      return;
    }
  }
}

}  // namespace

// Index of the first "!" or nullptr at or after first_: with first_ 0 that is 5, the "!" two lines
// after "for an old adventure".
std::size_t CreditPager::End() const {
  std::size_t end = first_;
  while (CreditLines[end] != nullptr && !EndsPage(CreditLines[end])) {
    ++end;
  }
  return end;
}

bool CreditPager::LastPage() const {
  const std::size_t end = End();
  // end + 1 is read only when end is a "!", which is never the list's last entry, so the read
  // stays inside the array.
  return CreditLines[end] == nullptr || CreditLines[end + 1] == nullptr;
}

void CreditPager::Advance(uint32_t now) {
  const bool last = LastPage();
  // Unsigned subtraction keeps the elapsed time right across a wrap of the clock; the last page is
  // held for kLastCreditPageTime instead.
  if (now - pageStart_ < (last ? kLastCreditPageTime : kCreditPageTime)) {
    return;
  }
  first_ = last ? 0 : End() + 1;
  pageStart_ = now;
}

void EndCreditsScreen() {
  // Lives to the end of this function, so the fonts are restored only after CloseCreditsScreen.
  CreditsScreenData screen;
  // A key held as the credits start ends them at once.
  ReadMenuInput();
  if (!MenuInputGiven()) {
    ShowCreditPages(screen);
  }
  CloseCreditsScreen();
}
