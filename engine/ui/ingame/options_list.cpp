#include "engine/ui/ingame/options_list.h"

#include <algorithm>

#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

uint8_t VolumeSliderKind = kSliderNone;

namespace {

constexpr int16_t kMenuStateCommand = 20;
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyD = 32;
constexpr uint8_t kKeyV = 47;
constexpr uint8_t kKeyM = 50;
constexpr int kListedOptions = 17;
constexpr int kRowHeight = 18;
constexpr int kOkWidth = 82;
constexpr int kMaxVolume = 127;
constexpr int16_t kSliderSoundEffect = 8;

uint32_t& Flags() { return ExternalControlState.InputFlags; }
void ShowMenuPointerWhenDriven() {
  if (PointerDrivenControl()) {
    SetPointerSprite(PointerSprite(PointerShapeIndex));
  }
}

struct OptionsListGeometry {
  int x0, y0, scale, width, okX, okY;
};

OptionsListGeometry OptionsListLayout() {
  const int s = UiScale();
  OptionsListGeometry g{};
  g.scale = s;
  g.width = s * MenuWidth;
  if (ReferenceLayout()) {
    g.x0 = (640 - MenuWidth) / 2;
    g.y0 = 67;
  } else {
    g.x0 = (int(ScreenWidth) - g.width) / 2;
    g.y0 = int(ScreenHeight) / 2 - 153 * s;
  }
  g.okX = g.x0 + s * (MenuWidth - kOkWidth) / 2;
  g.okY = g.y0 + 310 * s;
  return g;
}

bool OnOkButton(const OptionsListGeometry& g, int x, int y) {
  return x >= g.okX && x < g.okX + kOkWidth * g.scale && y >= g.okY &&
         y < g.okY + kRowHeight * g.scale;
}

// The list's row (0..16) under (x, y), -1 when none.
int RowAt(const OptionsListGeometry& g, int x, int y) {
  if (x < g.x0 || x >= g.x0 + g.width) {
    return -1;
  }
  for (int row = 0; row < kListedOptions; ++row) {
    const int top = g.y0 + kRowHeight * g.scale * row;
    if (y >= top && y < top + kRowHeight * g.scale) {
      return row;
    }
  }
  return -1;
}

void CloseList() {
  MenuNavigation = 0;
  const uint8_t state = LocalPlayerRecord().MenuState_0x3DF_2BE4_12221;
  PostPlayerCommand(kMenuStateCommand, state == kMenuMapOptions ? kMenuMap : kMenuFlying);
  SetPointerSprite(PointerSprite(0));
  LastKeyScan = 0;
  ClearClicks();
}

// The slider's value track: its left end and length (length 0 or less: no track).
struct Track {
  int left;
  int length;
};
Track SliderTrack(int scale) {
  const PauseMenuGeometry g = PauseMenuLayout(scale);
  return {g.x0 + 4 * scale, g.width - 12 * scale};
}

void CloseSlider() {
  const uint8_t kind = VolumeSliderKind;
  VolumeSliderKind = kSliderNone;
  PostPlayerCommand(kMenuStateCommand, PreviousMenuState);
  SetPointerSprite(PointerSprite(0));
  const PauseMenuGeometry g = PauseMenuLayout(UiScale());
  const int x = kind == kSliderSound ? g.x0 + g.width / 4 : g.x0 + 3 * g.width / 4;
  SetPointerPosition(x, g.y0 + 5 * g.rowHeight / 2);
  if (GamePaused()) {
    StopAllSamples();
    StopMusic();
  }
}

void SetSoundVolume(int value) {
  const PlayerRecord& record = LocalPlayerRecord();
  RequestThingSound(record.playerIndex_0x00a_2BE4_11240, int16_t(LocalPlayerSlot()),
                    kSliderSoundEffect);
  UpdateSounds();
  if (value != GameOptions.soundVolume) {
    GameOptions.soundVolume = uint16_t(value);
    SetDigitalVolume(int16_t(value));
  }
}

void SetMusicVolumeFromSlider(int value) {
  if (value == GameOptions.musicVolume) {
    return;
  }
  GameOptions.musicVolume = uint16_t(value);
  if (FrontEndData.musicDevice != 0 && MusicInstalled != 0 && value != PlayingMusicVolume() &&
      value < 128 && !UnderHarness) {
    SetMusicVolume(value);
  }
}

}  // namespace

void OpenVolumeSlider(uint8_t kind) {
  if (kind == kSliderMusic) {
    StartMusic(uint32_t(D41A0_0.maptypeMusic_0x235), kMaxVolume);
  }
  VolumeSliderKind = kind;
  SwitchSoundOn(kind);
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
  ConfigDirty = 1;
  PostPlayerCommand(kMenuStateCommand, LocalStateOverMap() ? kMenuMapVolume : kMenuVolume);
}

void HandleOptionsMenuClick() {
  ShowMenuPointerWhenDriven();
  const uint8_t key = LastKeyScan;
  if (key == kKeyEscape) {
    RequestQuitDialog();
    LastKeyScan = 0;
    ClearClicks();
    return;
  }
  const bool click = ClickPending();
  const bool closeKey = key == kKeyEnter || key == kKeyD;
  if (!click && !closeKey) {
    return;
  }
  const OptionsListGeometry g = OptionsListLayout();
  const int x = ExternalControlState.pointerX;
  const int y = ExternalControlState.pointerY;
  if (closeKey || OnOkButton(g, x, y)) {
    CloseList();
    return;
  }
  if (const int row = RowAt(g, x, y); row >= 0) {
    const bool down = (Flags() & kLeftClick) == 0;
    ToggleGameOption(uint8_t(row + 1), down, true);
    UpdateOptionFlags();
  }
  ClearClicks();
}

void PlaceVolumeSliderPointer(uint8_t menuState) {
  if (const auto& hook = InGameHooksInUse().placeVolumeSliderPointer) {
    return hook(menuState);
  }
  const int s = PlacementScale();
  int value = 0;
  int maximum = menuState;
  if (VolumeSliderKind == kSliderSound || VolumeSliderKind == kSliderMusic) {
    // kept: a volume above 127 from the options file stays as it is; the pointer stops at
    // the track's end.
    const uint16_t volume =
        VolumeSliderKind == kSliderSound ? GameOptions.soundVolume : GameOptions.musicVolume;
    value = std::min<int>(volume, kMaxVolume);
    maximum = kMaxVolume;
  }
  const PauseMenuGeometry g = PauseMenuLayout(s);
  const int span = g.width - 12 * s;
  // mend: an empty row sprite (a damaged sprite set) left no track to divide by.
  const int along = span > 0 && maximum > 0 ? span * value / maximum : 0;
  SetPointerPosition(g.x0 + 5 * s + along, g.y0 + 9 * g.rowHeight / 2);
}

void DragVolumeSlider(uint16_t /*ticks*/) {
  ShowMenuPointerWhenDriven();
  if ((Flags() & 0x0F) == 0 && !KeyHeld(kKeyV) && !KeyHeld(kKeyM)) {
    CloseSlider();
    return;
  }
  const int s = UiScale();
  const Track track = SliderTrack(s);
  // mend: an empty row sprite left no track to divide by; the volume stays.
  if (track.length > 0) {
    const int along = std::clamp(ExternalControlState.pointerX - track.left, 0, track.length);
    const int value = std::clamp(along * kMaxVolume / track.length, 0, kMaxVolume);
    if (VolumeSliderKind == kSliderSound) {
      SetSoundVolume(value);
    } else if (VolumeSliderKind == kSliderMusic) {
      SetMusicVolumeFromSlider(value);
    }
  }
  ClearClicks();
}
