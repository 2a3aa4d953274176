#include "engine/shell/core/floor_services.h"
#include "engine/ui/menus/level_map_record_image.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"

namespace {

// The options step found no usable CONFIG.DAT: the player picks a language in the menu mode.
void ChooseLanguageInMenuMode() {
  EnterMenuScreenMode();
  LanguageScreen(nullptr);
  LeaveMenuScreenMode();
}

}  // namespace

void InstallMenuServices() {
  UiServices.chooseLanguage.Set(ChooseLanguageInMenuMode);
  UiServices.levelMapRecordImage.Set([] { return LevelMapRecordImageOf(x_DWORD_17DB70str); });
}
