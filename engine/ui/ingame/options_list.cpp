/*
 * Draws and handles two pause-menu screens: the list of seventeen toggleable options with an OK
 * button, and the sound or music volume slider. The list's drawing and hit tests both take their
 * positions from OptionsListLayout, and the slider's from PauseMenuLayout. Menu-state changes go
 * out as command 20 through PostPlayerCommand. VolumeSliderKind is set and cleared locally at once
 * and tells the drawing, dragging and pointer-placement code which volume to use. It also supplies
 * the panel colour set and the bevelled box drawing used by other panels.
 */
#include "engine/ui/ingame/options_list.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

// Set by OpenVolumeSlider and reset by CloseSlider; the pause menu ignores clicks while it is not
// kSliderNone.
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
constexpr int kLeftCapSprite = 168;
constexpr int kMiddleSprite = 169;
constexpr int kRightCapSprite = 170;
constexpr int kDialogScene = 2;
constexpr int kLabelColour = 4095;
constexpr int kHoverColour = 3840;
constexpr int kUnavailableColour = 2184;
constexpr int kTrackColour = 0;
constexpr int kLevelBarColour = 240;
constexpr int kLabelCharWidth = 8;

uint32_t& Flags() { return ExternalControlState.InputFlags; }
void ShowMenuPointerWhenDriven() {
  if (PointerDrivenControl()) {
    SetPointerSprite(PointerSprite(PointerShapeIndex));
  }
}

struct OptionsListGeometry {
  int x0, y0, scale, width, okX, okY;
};

// In the reference layout x0 is centred on 640 using the unscaled MenuWidth, and y0 is fixed at
// 67. Otherwise the list is centred, starting 153·s above the middle. The rows end at 17 × 18 =
// 306, so OK at 310 leaves a gap of 4. With a 200-wide menu at scale 1, okX = x0 + (200 − 82) / 2
// = x0 + 59.
OptionsListGeometry OptionsListLayout(int s) {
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

int RowTop(const OptionsListGeometry& g, int row) { return g.y0 + kRowHeight * g.scale * row; }

void DrawPiece(int x, int y, const SpriteDescriptor& sprite, int scale) {
  DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), sprite,
                static_cast<uint8_t>(scale));
}

// A bar `units` wide at (x, y): the left cap, middle pieces while left of the right cap, the
// right cap.
void DrawBar(int x, int y, int units, int s) {
  const SpriteDescriptor& left = HudSprite(kLeftCapSprite);
  const SpriteDescriptor& middle = HudSprite(kMiddleSprite);
  const SpriteDescriptor& right = HudSprite(kRightCapSprite);
  // Widths are unscaled sprite units times s; the right cap ends exactly units·s from x, and
  // middle pieces tile from the left cap's end while they start left of the right cap.
  const int rightX = x + (units - right.width) * s;
  DrawPiece(x, y, left, s);
  DrawPiece(rightX, y, right, s);
  // mend: a middle piece of width 0 (a damaged sprite set) never moved on; none is drawn.
  if (middle.width == 0) {
    return;
  }
  for (int px = x + left.width * s; px < rightX; px += middle.width * s) {
    DrawPiece(px, y, middle, s);
  }
}

void DrawLabel(const char* text, int x, int y, uint8_t colour, int s) {
  FrameDrawing().drawString(text, static_cast<int16_t>(x), static_cast<int16_t>(y), colour,
                            static_cast<uint8_t>(s));
}

void DrawOptionRow(const OptionsListGeometry& g, int row, bool hovered) {
  // Row r shows option r + 1 through bit r of the available and on masks; an unavailable option
  // always shows its off label.
  const int n = row + 1;
  const uint32_t bit = 1u << row;
  const bool available = (OptionFlags.available & bit) != 0;
  const OptionLabels labels = OptionLabelTexts(n);
  const char* text = GameText(available && (OptionFlags.on & bit) != 0 ? labels.on : labels.off);
  const int s = g.scale;
  const int top = RowTop(g, row);
  DrawBar(g.x0, top, MenuWidth, s);
  const int length = int(std::strlen(text));
  // Unavailable wins over hovered. The label is centred at 8·s per character: 10 characters at
  // scale 1 take 80, starting (width − 80) / 2 from x0.
  const int colour = !available ? kUnavailableColour : hovered ? kHoverColour : kLabelColour;
  DrawLabel(text, g.x0 + (g.width - kLabelCharWidth * s * length) / 2, top + 2 * s,
            TableColour(colour), s);
}

void CloseList() {
  // Leaving MenuState 11 returns to the map; any other state returns to flying. The last key and
  // clicks are consumed here.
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
// DragVolumeSlider divides by this length, so a length of 0 or less changes no volume.
Track SliderTrack(int scale) {
  const PauseMenuGeometry g = PauseMenuLayout(scale);
  return {g.x0 + 4 * scale, g.width - 12 * scale};
}

void CloseSlider() {
  // The kind is read before it is cleared so the pointer can go back to its item: a quarter of the
  // width in for sound, three quarters for music, and 2.5 row heights down, the middle of pause
  // row 2. While paused, the music OpenVolumeSlider started and any slider sound are stopped.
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
  // Sound effect 8 plays on every drag frame, whether the volume changed or not; the digital
  // volume is set only when it differs.
  RequestThingSound(record.playerIndex_0x00a_2BE4_11240, int16_t(LocalPlayerSlot()),
                    kSliderSoundEffect);
  UpdateSounds();
  if (value != GameOptions.soundVolume) {
    GameOptions.soundVolume = uint16_t(value);
    SetDigitalVolume(int16_t(value));
  }
}

void SetMusicVolumeFromSlider(int value) {
  // The option is always stored. The device gets it only when one is configured and installed, it
  // differs from what is playing, and the harness is not running.
  if (value == GameOptions.musicVolume) {
    return;
  }
  GameOptions.musicVolume = uint16_t(value);
  if (FrontEndData.musicDevice != 0 && MusicInstalled != 0 && value != PlayingMusicVolume() &&
      value < 128 && !UnderHarness) {
    SetMusicVolume(value);
  }
}

// The five panel colours of the map type as colour table entries (12-bit shades): fill,
// second fill, light edge, dark edge, spare.
constexpr int kPanelShades[3][5] = {
    {0x864, 0x753, 0xB97, 0x431, 0x000},
    {0x457, 0x346, 0x79A, 0x123, 0x000},
    {0x655, 0x544, 0x988, 0x322, 0x000},
};

void Fill(int x, int y, int width, int height, uint8_t colour) {
  FillRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
           static_cast<int16_t>(height), colour);
}

int SliderValue() {
  // kept: a volume above 127 from the options file stays as it is; the bar stops at the
  // track's end.
  switch (VolumeSliderKind) {
    case kSliderSound:
      return std::min<int>(GameOptions.soundVolume, kMaxVolume);
    case kSliderMusic:
      return std::min<int>(GameOptions.musicVolume, kMaxVolume);
    default:
      return -1;
  }
}

}  // namespace

PanelColourSet PanelColours() {
  // Indexes three rows, so HudMapType() must return 0, 1 or 2.
  const int* shade = kPanelShades[HudMapType()];
  return {TableColour(shade[0]), TableColour(shade[1]), TableColour(shade[2]),
          TableColour(shade[3]), TableColour(shade[4])};
}

// The fill comes first, then top and left in one colour, then bottom and right in the other. The
// last two take the top-right and bottom-left corners.
void DrawPanelBox(int x, int y, int width, int height, int edge, bool raised, uint8_t fill) {
  const PanelColourSet c = PanelColours();
  const uint8_t topLeft = raised ? c.light : c.dark;
  const uint8_t bottomRight = raised ? c.dark : c.light;
  Fill(x, y, width, height, fill);
  Fill(x, y, width, edge, topLeft);
  Fill(x, y, edge, height, topLeft);
  Fill(x, y + height - edge, width, edge, bottomRight);
  Fill(x + width - edge, y, edge, height, bottomRight);
}

void DrawOptionsMenu(uint8_t scale) {
  const OptionsListGeometry g = OptionsListLayout(scale);
  const int x = ExternalControlState.pointerX;
  const int y = ExternalControlState.pointerY;
  const int hovered = RowAt(g, x, y);
  for (int row = 0; row < kListedOptions; ++row) {
    DrawOptionRow(g, row, row == hovered);
  }
  const int s = g.scale;
  DrawBar(g.okX, g.okY, kOkWidth, s);
  // "OK" is two 8·s characters, so 33 = (82 − 16) / 2 centres it on the bar.
  DrawLabel("OK", g.okX + 33 * s, g.okY + 2 * s,
            TableColour(OnOkButton(g, x, y) ? kHoverColour : kLabelColour), s);
  ShellServices.publishScene(kDialogScene);
  DrawDevicePointer();
}

void DrawVolumeSlider(uint8_t scale) {
  const int s = scale;
  const PauseMenuGeometry g = PauseMenuLayout(s);
  // The slider sits just below the four pause rows. The level bar is trackLength·value/127 long: a
  // 254-unit track at volume 64 gives 254·64/127 = 128.
  const int top = g.y0 + 4 * g.rowHeight;
  DrawPanelBox(g.x0, top, g.width - 2 * s, 24 * s, 2 * s, true, PanelColours().fill);
  DrawPanelBox(g.x0 + 4 * s, top + 4 * s, g.width - 10 * s, 16 * s, 2 * s, false,
               PanelColours().fill);
  const int trackX = g.x0 + 6 * s;
  const int trackY = top + 6 * s;
  const int trackLength = g.width - 14 * s;
  Fill(trackX, trackY, trackLength, 12 * s, TableColour(kTrackColour));
  if (const int value = SliderValue(); value >= 0 && trackLength > 0) {
    Fill(trackX, trackY, trackLength * value / kMaxVolume, 12 * s, TableColour(kLevelBarColour));
  }
}

void OpenVolumeSlider(uint8_t kind) {
  if (kind == kSliderMusic) {
    StartMusic(uint32_t(D41A0_0.maptypeMusic_0x235), kMaxVolume);
  }
  // The kind is set locally before the state command is applied; the command picks the map or 3D
  // volume state.
  VolumeSliderKind = kind;
  SwitchSoundOn(kind);
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
  ConfigDirty = 1;
  PostPlayerCommand(kMenuStateCommand, LocalStateOverMap() ? kMenuMapVolume : kMenuVolume);
}

void HandleOptionsMenuClick() {
  ShowMenuPointerWhenDriven();
  const uint8_t key = LastKeyScan;
  // Escape wins even with a click pending. Without a click or a closing key nothing is consumed,
  // so other keys stay in LastKeyScan.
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
  const OptionsListGeometry g = OptionsListLayout(UiScale());
  const int x = ExternalControlState.pointerX;
  const int y = ExternalControlState.pointerY;
  if (closeKey || OnOkButton(g, x, y)) {
    CloseList();
    return;
  }
  if (const int row = RowAt(g, x, y); row >= 0) {
    // Any click that is not a left click passes down as true. UpdateOptionFlags refreshes the
    // masks DrawOptionRow reads.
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
  // With no slider open the value stays 0, so menuState only serves as a nonzero divisor and the
  // pointer lands at the track's left end.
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
  // Any of the low four input flags, or V or M held, keeps the slider open; once all are clear it
  // closes without a last update.
  if ((Flags() & 0x0F) == 0 && !KeyHeld(kKeyV) && !KeyHeld(kKeyM)) {
    CloseSlider();
    return;
  }
  const int s = UiScale();
  const Track track = SliderTrack(s);
  // mend: an empty row sprite left no track to divide by; the volume stays.
  if (track.length > 0) {
    // The offset is clamped to the track, then scaled to 0..127: 100 into a 200-unit track gives
    // 100·127/200 = 63.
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
