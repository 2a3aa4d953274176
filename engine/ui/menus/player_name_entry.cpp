// The player name panel of the main menu: an upper-case name of up to 11 letters, digits and
// blanks, given to the local wizard on OK.
#include <cctype>
#include <cstring>
#include <string>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"

namespace {

constexpr std::size_t kNameCharacters = 11;
constexpr int16_t kTextIndent = 10;
constexpr int16_t kTextTop = 30;

std::string EditedName;

bool AcceptedCharacter(uint8_t c) { return c == ' ' || std::isalnum(c) != 0; }

void EditName() {
  // Backspace or Delete only removes the last letter (nothing on an empty name) and returns, so
  // that key's character is never added as well.
  if (MenuKey.scanCode == kScanBackspace || MenuKey.scanCode == kScanDelete) {
    if (!EditedName.empty()) {
      EditedName.pop_back();
    }
    return;
  }
  const uint8_t c = MenuKey.character;
  // The c < 0x80 test keeps std::isalnum to plain ASCII; a typed 'a' is stored as 'A', and a
  // twelfth character is dropped.
  if (c < 0x80 && AcceptedCharacter(c) && EditedName.size() < kNameCharacters) {
    EditedName.push_back(static_cast<char>(std::toupper(c)));
  }
}

void DrawName(const MenuButtonPanel& panel) {
  // The cursor shows during even periods of kCursorBlinkCentiseconds of MenuTime and is hidden
  // during odd ones.
  const bool cursorShown = (MenuTime() / kCursorBlinkCentiseconds) % 2 == 0;
  const std::string shown = EditedName + (cursorShown ? "_" : "");
  DrawMenuString(shown.c_str(), static_cast<uint16_t>(panel.x + kTextIndent),
                 static_cast<uint16_t>(panel.y + kTextTop), MenuPanelTextColour());
}

void CopyName(char* field, std::size_t fieldBytes, const std::string& name) {
  // One byte is kept for the terminator, so fieldBytes must be at least 1; a 12-letter name in an
  // 8-byte field keeps 7 letters and a 0.
  const std::size_t length = std::min(name.size(), fieldBytes - 1);
  std::memcpy(field, name.data(), length);
  field[length] = 0;
}

// The name the panel opens with: the pending one, upper-cased and cut to the field.
void StartEditing() {
  EditedName.clear();
  // Stops at the terminator or the array's end; skipped characters do not count toward the 11.
  for (std::size_t i = 0; i < sizeof LocalPlayerName && LocalPlayerName[i] != 0; ++i) {
    const auto c = static_cast<uint8_t>(LocalPlayerName[i]);
    if (EditedName.size() < kNameCharacters && c < 0x80 && AcceptedCharacter(c)) {
      EditedName.push_back(static_cast<char>(std::toupper(c)));
    }
  }
}

}  // namespace

int EnterPlayerName(MenuButton& button) {
  MenuButtonPanel& panel = button.panel;
  // The name is reloaded from LocalPlayerName whenever the slide and result are both 0.
  if (panel.slide == 0 && panel.result == 0) {
    StartEditing();
  }
  const int16_t answer = UpdateMenuButton(panel);
  // 1 gives the name to both the wizard record and LocalPlayerName; 2 empties the pending name.
  // Either way 1 tells the caller the panel is done.
  if (answer == 1) {
    PlayerRecord& record = LocalPlayerRecord();
    CopyName(record.WizardName_0x39f_2BFA_12157, sizeof record.WizardName_0x39f_2BFA_12157,
             EditedName);
    CopyName(LocalPlayerName, sizeof LocalPlayerName, EditedName);
    return 1;
  }
  if (answer == 2) {
    LocalPlayerName[0] = 0;
    return 1;
  }
  // Keys are edited and the name drawn only past half the slide; once a result is set, the name is
  // drawn but no longer edited.
  if (panel.slide > panel.size / 2) {
    if (panel.result == 0) {
      EditName();
    }
    DrawName(panel);
  }
  return 0;
}
