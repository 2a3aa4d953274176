// The result of a multiplayer match, shown once by the main menu after the match.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/draw/frame_present.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"

namespace {

// The result stays this long (hundredths) before input can end it.
constexpr uint32_t kResultShownAtLeast = 300;

// Each line is drawn one LineStep lower than the last, starting one step below y 200: with a step
// of 10, three lines land at 210, 220 and 230.
void DrawResultLines(const CreditsScreenData& screen, const std::vector<std::string>& lines) {
  int y = 200;
  for (const std::string& line : lines) {
    y += screen.LineStep();
    screen.DrawLine(line.c_str(), y);
  }
}

}  // namespace

std::string MatchResultText;

// Appends MatchResultText's lines to `lines`, cut at each newline with any trailing carriage
// return dropped; text after the last newline becomes a final line, so "a\r\nb" gives "a" and "b",
// and an empty text adds none.
void SplitResultLines(std::vector<std::string>& lines) {
  std::size_t start = 0;
  for (std::size_t end = MatchResultText.find('\n'); end != std::string::npos;
       end = MatchResultText.find('\n', start)) {
    std::string line = MatchResultText.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  if (start < MatchResultText.size()) {
    lines.push_back(MatchResultText.substr(start));
  }
}

void NetworkResultScreen() {
  {
    CreditsScreenData screen;
    std::vector<std::string> lines;
    SplitResultLines(lines);
    const uint32_t start = MenuTime();
    for (;;) {
      NoteFrameStart();
      screen.DrawBackground();
      DrawResultLines(screen, lines);
      screen.Present();
      // Input is only read after kResultShownAtLeast hundredths, three seconds, so nothing ends
      // the screen sooner.
      if (MenuTime() - start >= kResultShownAtLeast) {
        ReadMenuInput();
        if (MenuInputGiven()) {
          break;
        }
      }
    }
  }
  // The block above destroys `screen` before CloseCreditsScreen runs.
  CloseCreditsScreen();
  MatchResultText.clear();
}
