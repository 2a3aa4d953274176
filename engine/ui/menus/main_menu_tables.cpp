// The main menu's buttons, animated sprites and help lines, as the front end's data holds them.
#include <algorithm>
#include <iterator>

#include "engine/ui/menus/menus.h"

namespace {

// Builds one enabled main-menu button together with its sliding panel. Fields not set here keep
// MenuButton's own defaults. Runtime state such as pressed, highlighted and result therefore
// starts from those defaults.
MenuButton Button(uint32_t action, int16_t x, int16_t y, int16_t w, int16_t h, uint16_t spareText,
                  uint8_t secondSprite, uint8_t hoverSprite, uint8_t kind, MenuButtonPanel panel) {
  MenuButton button;
  button.action = action;
  button.x = x;
  button.y = y;
  button.w = w;
  button.h = h;
  button.spareText = spareText;
  button.secondSprite = secondSprite;
  button.hoverSprite = hoverSprite;
  button.kind = kind;
  button.enabled = 1;
  button.panel = panel;
  return button;
}

// The panel's slide and result are left at their defaults. UpdateMenuButton treats a panel whose x
// is 0 as no panel at all and returns 0 at once.
MenuButtonPanel Panel(int16_t x, int16_t y, int16_t size, int16_t titleText) {
  MenuButtonPanel panel;
  panel.x = x;
  panel.y = y;
  panel.size = size;
  panel.titleText = titleText;
  return panel;
}

// UpdateMenuButton asks GameText for a caption only when titleText is 0 or more, so -1 opens a
// panel with no caption.
constexpr int16_t kNoTitle = -1;

// The order matters. Index 0 is the button the regression run repoints and presses. Index 2 is the
// one the auto-test presses. The kind-11 entry is the one Escape presses. The value-initialized
// record after the last real button closes the list the scans walk.
const MenuButton kInitialButtons[kMainMenuButtons + 1] = {
    Button(kActionLevelMap, 206, 67, 80, 80, 410, 59, 51, 6, Panel(78, 78, 80, kNoTitle)),
    Button(kActionPlayerName, 281, 65, 80, 80, 404, 60, 52, 10, Panel(356, 112, 80, 420)),
    Button(kActionMultiplayer, 362, 72, 80, 80, 409, 61, 53, 7, Panel(430, 78, 80, 412)),
    Button(kActionSaveCampaign, 200, 157, 80, 80, 406, 62, 54, 9, Panel(78, 160, 200, 422)),
    Button(kActionKeys, 405, 231, 60, 44, 463, 106, 106, 15, Panel(352, 174, 80, kNoTitle)),
    Button(kActionLoadCampaign, 391, 158, 80, 80, 405, 63, 55, 8, Panel(448, 160, 200, 421)),
    Button(kActionQuit, 294, 25, 52, 44, 407, 64, 56, 11, Panel(352, 26, 80, 407)),
    Button(kActionLanguage, 289, 155, 60, 44, 408, 65, 57, 12, Panel(352, 174, 80, kNoTitle)),
    Button(kActionControlMode, 185, 232, 60, 44, 411, 66, 58, 13, Panel(74, 246, 100, 411)),
    MenuButton{},
};

const MenuSpriteAnim kInitialAnimations[kMainMenuAnimations] = {
    {0, 17, 159, 1, 1, 8},
    {0, 531, 156, 9, 9, 16},
    {0, 154, 308, 17, 17, 25},
    {0, 482, 308, 26, 26, 34},
};

}  // namespace

// This and MainMenuButtonList are the live copies that each frame writes pressed, highlighted,
// result and panel slide into. ResetMainMenuTables restores them from the constants above.
MenuSpriteAnim MainMenuAnimations[kMainMenuAnimations] = {
    kInitialAnimations[0], kInitialAnimations[1], kInitialAnimations[2], kInitialAnimations[3]};
// Each element is named one by one, so the list must grow with kMainMenuButtons.
MenuButton MainMenuButtonList[kMainMenuButtons + 1] = {
    kInitialButtons[0], kInitialButtons[1], kInitialButtons[2], kInitialButtons[3],
    kInitialButtons[4], kInitialButtons[5], kInitialButtons[6], kInitialButtons[7],
    kInitialButtons[8], kInitialButtons[9]};

// The help line finds a record by its buttonKind, so each kind here must match a button's kind in
// the list above. The scan stops at the first record whose textX is 0, which the empty record
// provides.
const MenuHelpLine MainMenuHelpLines[kMainMenuButtons + 1] = {
    {415, 2, 77, 125, 90, 0, 222, 90, 2, 6},       {416, 19, 116, 172, 124, 0, 281, 124, 2, 10},
    {406, 17, 246, 95, 246, 0, 192, 170, 2, 9},    {411, 17, 360, 95, 360, 0, 193, 284, 2, 13},
    {419, 220, 341, 318, 341, 0, 316, 208, 2, 12}, {463, 410, 328, 515, 353, 0, 437, 290, 2, 15},
    {418, 388, 237, 485, 236, 0, 432, 196, 2, 8},  {417, 406, 157, 508, 166, 0, 424, 98, 2, 7},
    {407, 411, 31, 488, 41, 0, 346, 40, 2, 11},    {},
};

// Only the two mutable tables are reset. The help lines are const and need no copy.
void ResetMainMenuTables() {
  std::copy(std::begin(kInitialButtons), std::end(kInitialButtons), MainMenuButtonList);
  std::copy(std::begin(kInitialAnimations), std::end(kInitialAnimations), MainMenuAnimations);
}
