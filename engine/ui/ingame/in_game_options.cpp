#include "engine/ui/ingame/in_game_options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/render/game_render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

OptionFlagsRecord OptionFlags;

namespace {

PlayerMessageObserver gMessageObserver;

constexpr uint16_t kMessageKind = 3;
constexpr uint16_t kMessageTurns = 50;
constexpr int kMostRenderWorkers = 7;
constexpr uint8_t kMultiplayerFlag = 0x10;  // GameModeFlags[0]
constexpr uint8_t kCdMusicBit = 0x40;       // GameModeFlags[2]
constexpr int kLastListedOption = 17;

constexpr OptionLabels kLabels[kLastListedOption + 1] = {
    {0, 0},
    {400, 401},
    {390, 391},
    {392, 393},
    {469, 470},
    {398, 399},
    {7, 7},
    {382, 381},
    {13, 14},
    {359, 360},
    {363, 364},
    {357, 358},
    {395, 396},
    {365, 366},
    // kept: the transparency option's on and off labels stand the other way round.
    {441, 440},
    {442, 443},
    {468, 468},
    {402, 403}};

// "Flips": 0 becomes 1, anything else 0.
uint8_t Flipped(uint8_t value) { return value == 0 ? 1 : 0; }

void ShowText(int text) { ShowPlayerMessage(GameText(text), kMessageKind, kMessageTurns); }

// The label of option `n` for the state it now has.
void ShowLabel(int n, uint8_t now) { ShowText(now != 0 ? kLabels[n].on : kLabels[n].off); }

bool Multiplayer() { return (GameModeFlags[0] & kMultiplayerFlag) != 0; }

bool CdTracksFound() { return CurrentCdAudioState().available; }

Thing& LocalWizard() { return ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240); }

// Switching help on starts the help pages afresh; the reset tells whether there is help
// to show (PanelHelpOnDefault).
void ToggleHelp() {
  if (GameOptions.help == 0) {
    ResetGamePanels();
    if (PanelHelpOnDefault == 0) {
      // mend: the off label followed at once on the same message line, so "No Help Data",
      // the one refusal an option reports, was never seen; the call ends with it.
      ShowPlayerMessage("No Help Data", kMessageKind, kMessageTurns);
      return;
    }
    GameOptions.help = 1;
  } else {
    GameOptions.help = 0;
  }
  HelpState.PauseMenuHover = -1;
  ConfigDirty = 1;
  ShowText(GameOptions.help != 0 ? 400 : 401);
}

void ToggleSound() {
  if (FrontEndData.digitalSound == 0) {
    return;
  }
  ShowText(FrontEndData.soundOn != 0 ? 391 : 390);
  StopAllSamples();
  StopCdTrack();
  FrontEndData.soundOn = Flipped(FrontEndData.soundOn);
}

void ToggleMusic() {
  if (FrontEndData.musicDevice == 0) {
    return;
  }
  FrontEndData.musicOn = Flipped(FrontEndData.musicOn);
  if (FrontEndData.musicOn == 0) {
    StopMusic();
    ShowText(393);
  } else {
    StartMusic(uint32_t(D41A0_0.maptypeMusic_0x235), 127);
    ShowText(392);
  }
}

void ToggleCdMusic() {
  if (!CdTracksFound()) {
    return;
  }
  GameModeFlags[2] ^= kCdMusicBit;
  ShowText((GameModeFlags[2] & kCdMusicBit) != 0 ? 469 : 470);
}

void ToggleFlyAssistant() {
  uint8_t& fly = D41A0_0.byte_0x36DEA_fly_asistant;
  if (Multiplayer()) {
    fly = 0;
    return;
  }
  fly = Flipped(fly);
  ShowLabel(5, fly);
}

// One step of a value that either stops at or wraps past the ends of first..last.
uint8_t Stepped(int value, bool down, bool clamp, int first, int last) {
  value += down ? -1 : 1;
  if (value > last) {
    return uint8_t(clamp ? last : first);
  }
  if (value < first) {
    return uint8_t(clamp ? first : last);
  }
  return uint8_t(value);
}

void StepBrightness(bool down, bool clamp) {
  if (LevelPaletteStage < 3 || PaletteEffect != 0) {
    return;
  }
  ConfigDirty = 1;
  // Stored by name: the record's members do not stand in map-type order.
  uint8_t* const levels[] = {&GameOptions.dayBrightness, &GameOptions.nightBrightness,
                             &GameOptions.caveBrightness};
  const uint8_t mapType = D41A0_0.str_2FECE.MapType;
  // mend: a map type above 2 from a damaged level picked a byte past the three levels.
  if (mapType < std::size(levels)) {
    *levels[mapType] = Stepped(*levels[mapType], down, clamp, 0, 4);
  }
  ApplyBrightness();
}

void StepGameSpeed(bool down) {
  if (Multiplayer() || ShellServices.recordingIsPlaying() || ShellServices.recordingIsRecording() ||
      LocalWizard().dword_0x8 < 0) {
    return;
  }
  if (CommandLineOptions.alternative_gamespeed_control != 0) {
    GameSpeed = GameSpeed == 2 ? 0 : uint8_t(std::min(GameSpeed + (down ? 2 : 1), 2));
  } else {
    GameSpeed = GameSpeed != 0 ? 0 : (down ? 2 : 1);
  }
  ShowText(381 + GameSpeed);
  if (GameSpeed != 0) {
    if (WizardRecord* wizard = LocalWizard().dword_0xA4_164x) {
      wizard->roll_0x155_341 = 0;
      wizard->pitch_0x157_343 = 0;
    }
  }
}

void StepViewSize(bool down, bool clamp) {
  if (StereoMode() != 0) {
    return;
  }
  uint8_t& size = D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize;
  size = Stepped(size, down, clamp, 16, 40);
}

void FlipGraphics(int n, uint8_t& value, uint8_t capability) {
  if (capability == 0) {
    return;
  }
  value = Flipped(value);
  ShowLabel(n, value);
}

void ToggleMapAndTopBar() {
  auto& display = D41A0_0.m_GameSettings.m_Display;
  display.m_wMiniMap = Flipped(display.m_wMiniMap);
  display.m_wTopBar = Flipped(display.m_wTopBar);
  // kept: the message is 365 + the new state, so switching on shows the off label.
  ShowText(365 + (display.m_wMiniMap != 0 ? 1 : 0));
  if (display.m_wMiniMap == 0) {
    UiServices.closeGamePanel();
  }
}

// The second eye's output: switched off, the palette is set again; on, the planar output is
// set up.
void ToggleStereoOutput() {
  StereoMode() = Flipped(StereoMode());
  if (StereoMode() == 0) {
    SetPalette(GamePalette);
  } else {
    SetupPlanarOutput();
  }
}

void StepDebugDisplay() {
  uint8_t& flag = LocalPlayerRecord().ShowDebugTextFlag_0x005_2BE0_11235;
  switch (flag) {
    case 0:
      flag = 8;
      break;
    case 8:
      flag = 72;
      break;
    case 72:
      flag = 64;
      break;
    case 64:
      flag = 0;
      break;
    default:
      break;
  }
}

void ToggleResolution() {
  if (D41A0_0.str_0x21B2.cresolution_0x21B4 == 0 || StereoMode() != 0) {
    return;
  }
  PauseStereoCount = 0;
  SavedStereoMode = 0;
  SwitchResolution();
}

// The HD renderer's workers cycle 1, 2, ..., 7, off; the other renderers have none.
// mend: the renderer runs no more workers than this process has cores besides its own; where
// a press adds no worker the cycle goes on to off, or on a small machine it would repeat the
// same count for ever, never reach off, and name a count that does not run.
void CycleRenderThreads() {
  auto* hd = dynamic_cast<GameRenderHD*>(ActiveGameRender.get());
  if (hd == nullptr) {
    return;
  }
  const int running = RenderWorkerCount(*hd);
  if (running < kMostRenderWorkers) {
    SetRenderThreads(*hd, static_cast<uint8_t>(running + 1));
    const int now = RenderWorkerCount(*hd);
    if (now > running) {
      const std::string text = "Multi-thread render ON: Number of Threads: " + std::to_string(now);
      ShowPlayerMessage(text.c_str(), kMessageKind, kMessageTurns);
      return;
    }
  }
  StopWorkerThreads(*hd);
  ShowPlayerMessage("Multi-thread render OFF", kMessageKind, kMessageTurns);
}

}  // namespace

void ShowPlayerMessage(const char* text, uint8_t kind, uint16_t duration) {
  PlayerRecord& record = LocalPlayerRecord();
  char* line = record.CurrentNotificationText_0x01c_2BFA_11258;
  const std::size_t length =
      strnlen(text, sizeof record.CurrentNotificationText_0x01c_2BFA_11258 - 1);
  std::memcpy(line, text, length);
  line[length] = '\0';
  record.CurrentNotificationDuration_0x04d_2C2B_11307 = duration;
  record.word_0x04f_2C2D_11309 = kind;
  if (gMessageObserver) {
    gMessageObserver(text, kind, duration);
  }
}

PlayerMessageObserver SetPlayerMessageObserver(PlayerMessageObserver observer) {
  return std::exchange(gMessageObserver, std::move(observer));
}

void ToggleGameOption(uint8_t n, bool down, bool clamp) {
  GameSettings& settings = D41A0_0.m_GameSettings;
  switch (n) {
    case 1:
      ToggleHelp();
      break;
    case 2:
      ToggleSound();
      break;
    case 3:
      ToggleMusic();
      break;
    case 4:
      ToggleCdMusic();
      break;
    case 5:
      ToggleFlyAssistant();
      break;
    case 6:
      StepBrightness(down, clamp);
      break;
    case 7:
      StepGameSpeed(down);
      break;
    case 8:
      StepViewSize(down, clamp);
      break;
    case 9:
      FlipGraphics(9, settings.m_Graphics.m_wReflections, D41A0_0.str_0x21AA.creflections_0x21AA);
      break;
    case 10:
      FlipGraphics(10, settings.m_Graphics.m_wSky,
                   ProcessBuffers.largeScratch != nullptr ? D41A0_0.str_0x21AA.csky_0x21AC : 0);
      break;
    case 11:
      FlipGraphics(11, settings.m_Graphics.m_wShadows, D41A0_0.str_0x21AA.cshadows_0x21AB);
      break;
    case 12:
      FlipGraphics(12, settings.str_0x2196.m_wDynamicLighting, D41A0_0.str_0x21B6.clights_0x21B6);
      break;
    case 13:
      ToggleMapAndTopBar();
      break;
    case 14:
      FlipGraphics(14, settings.str_0x2196.transparency_0x2198,
                   D41A0_0.str_0x21B6.ctransparency_0x21B8);
      break;
    case 15:
      FlipGraphics(15, settings.str_0x2196.flat_0x2199, D41A0_0.str_0x21B6.cflat_0x21B9);
      break;
    case 16:
      ToggleResolution();
      break;
    case 17:
      WizardNamesOff = Flipped(WizardNamesOff);
      ShowText(WizardNamesOff == 0 ? 402 : 403);
      break;
    case 18:
      ToggleStereoOutput();
      break;
    case 19:
      CycleRenderThreads();
      break;
    case 20:
      StepDebugDisplay();
      break;
    default:
      break;
  }
}

void UpdateOptionFlags() {
  const GameSettings& s = D41A0_0.m_GameSettings;
  uint32_t available = 0x1;
  available |= FrontEndData.digitalSound != 0 ? 0x3 : 0;
  available |= FrontEndData.musicDevice != 0 ? 0x4 : 0;
  available |= CdTracksFound() ? 0x8 : 0;
  available |= 0xF0;
  const struct {
    uint8_t capability;
    uint32_t bit;
  } capabilities[] = {
      {D41A0_0.str_0x21AA.creflections_0x21AA, 0x100},   {D41A0_0.str_0x21AA.csky_0x21AC, 0x200},
      {D41A0_0.str_0x21AA.cshadows_0x21AB, 0x400},       {D41A0_0.str_0x21B6.clights_0x21B6, 0x800},
      {D41A0_0.str_0x21B6.ctransparency_0x21B8, 0x2000}, {D41A0_0.str_0x21B6.cflat_0x21B9, 0x4000},
      {D41A0_0.str_0x21B2.cresolution_0x21B4, 0x8000}};
  for (const auto& c : capabilities) {
    available |= c.capability != 0 ? c.bit : 0;
  }
  available |= 0x1000 | 0x10000;

  const bool on[kLastListedOption] = {GameOptions.help != 0,
                                      FrontEndData.soundOn != 0,
                                      FrontEndData.musicOn != 0,
                                      (GameModeFlags[2] & kCdMusicBit) != 0,
                                      D41A0_0.byte_0x36DEA_fly_asistant != 0,
                                      true,
                                      GameSpeed != 0,
                                      true,
                                      s.m_Graphics.m_wReflections != 0,
                                      s.m_Graphics.m_wSky != 0,
                                      s.m_Graphics.m_wShadows != 0,
                                      s.str_0x2196.m_wDynamicLighting != 0,
                                      s.m_Display.m_wMiniMap != 0,
                                      s.str_0x2196.transparency_0x2198 != 0,
                                      s.str_0x2196.flat_0x2199 != 0,
                                      s.str_0x2192.m_wResolution != 0,
                                      WizardNamesOff == 0};
  uint32_t onWord = 0;
  for (int bit = 0; bit < kLastListedOption; ++bit) {
    onWord |= on[bit] ? 1u << bit : 0;
  }
  OptionFlags = {available, onWord};
}

OptionLabels OptionLabelTexts(int n) {
  return n >= 1 && n <= kLastListedOption ? kLabels[n] : OptionLabels{};
}

uint16_t OptionsMenuWidth() {
  int widest = 0;
  for (int n = 1; n <= kLastListedOption; ++n) {
    for (int text : {kLabels[n].on, kLabels[n].off}) {
      widest = std::max(widest, 8 * int(std::strlen(GameText(text))));
    }
  }
  // mend: the width was kept in a byte, so labels of 31 characters or more wrapped it
  // round to a sliver; it is kept whole.
  return uint16_t((widest - 11) / 6 * 6 + 22);
}
