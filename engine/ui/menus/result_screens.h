#pragma once
// The end credits and the multiplayer result: centred lines of text over a picture of the
// menu screen data, in the credits font, until a key or a mouse button.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/draw/sprite_sets.h"

// The result of the last multiplayer match, lines separated by "\n"; the main menu shows it
// once (NetworkResultScreen empties it).
extern std::string MatchResultText;
// The result text split at "\n" (a "\r" before the break dropped); a non-empty rest after the
// last "\n" is the last line.
void SplitResultLines(std::vector<std::string>& lines);

// The credit lines, ending at a null pointer; a line "!" ends a page.
extern const char* const CreditLines[];
// A page stays at least this long (hundredths); the last one stays longer before the first
// returns.
inline constexpr uint32_t kCreditPageTime = 300;
inline constexpr uint32_t kLastCreditPageTime = 600;
// Which page of the credits shows: a page turns once it has stayed kCreditPageTime, and after
// the last one has stayed kLastCreditPageTime the first returns.
class CreditPager {
 public:
  explicit CreditPager(uint32_t now) : pageStart_(now) {}
  // The page's first line, and the line after its last (its "!" line or the table's end).
  std::size_t First() const { return first_; }
  std::size_t End() const;
  // Turns the page when it has stayed long enough at `now`.
  void Advance(uint32_t now);

 private:
  bool LastPage() const;
  std::size_t first_ = 0;
  uint32_t pageStart_;
};

// The font, palette and background both screens read from the menu screen data, and what
// they put back afterwards (MenuFont and the map's second font).
class CreditsScreenData {
 public:
  CreditsScreenData();
  ~CreditsScreenData();
  CreditsScreenData(const CreditsScreenData&) = delete;
  CreditsScreenData& operator=(const CreditsScreenData&) = delete;

  // Copies the background into ScreenBuffer.
  void DrawBackground() const;
  // The height of one line of text: the glyph height of "A" and 2 pixels.
  int LineStep() const;
  // Centres `text` between x 10 and 620 at `y` in white.
  void DrawLine(const char* text, int y) const;
  // Shows the frame: the first one fades in to the screen's palette.
  void Present();

 private:
  struct Font {
    std::vector<uint8_t> dat;
    std::vector<uint8_t> tab;
    std::vector<SpriteDescriptor> glyphs;
  };
  void ReadPieces();
  static void BuildGlyphs(Font& font, std::size_t firstEntry);

  Font font_;
  Font secondFont_;
  std::vector<uint8_t> background_;
  bool firstFrame_ = true;
  SpriteDescriptor* savedFont_;
  SpriteDescriptor* savedSecondFont_;
};

// Reads the menu input until neither a key nor a mouse button is pending.
void DrainMenuInput();
// A key or a mouse button in this frame's menu input.
bool MenuInputGiven();
// Clears the screen, shows it, waits for the input to be let go and clears the menu key.
void CloseCreditsScreen();
