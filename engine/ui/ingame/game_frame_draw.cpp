#include "engine/ui/ingame/game_frame_draw.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "engine/render/render.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"

uint32_t RenderTestFrame = 0;
HudSpriteDrawer HudSpriteRoutine = DrawSpriteTranslucent;

// --- The table of services ----------------------------------------------------------------

namespace {

std::unique_ptr<GameRenderInterface> RebuildRenderer(RendererKind kind) {
  // kept: a compared HD renderer, and one rebuilt after the comparison, has the view
  // distance factor 1 and the threshold 10 whatever the configuration says.
  HdRenderSettings hd = ConfiguredHdSettings();
  hd.threshold = 10.0f;
  hd.factor = 1;
  return MakeGameRender(kind, hd);
}

RendererKind KindOf(const GameRenderInterface& renderer) {
  if (dynamic_cast<const GameRenderHD*>(&renderer) != nullptr) {
    return RendererKind::HD;
  }
  if (dynamic_cast<const GameRenderNG*>(&renderer) != nullptr) {
    return RendererKind::NG;
  }
  return RendererKind::Original;
}

FrameCalls& Table() {
  static FrameCalls table{
      SetViewPortSize,
      DrawSprite,
      DrawMapTerrain,
      DrawMapTerrainStereo,
      DrawMapThings,
      [](int16_t x0, int16_t y0, uint16_t centreX, uint16_t centreY, uint16_t width,
         uint16_t height, uint16_t heading, uint16_t zoom,
         uint8_t) { DrawMapThingsStereo(x0, y0, centreX, centreY, width, height, heading, zoom); },
      DrawMapMarkers,
      [](int font) { SelectFont(font); },
      DrawSpellIcon,
      DrawTopBar,
      DrawMessagePanel,
      DrawPauseMenu,
      DrawOptionsMenu,
      DrawVolumeSlider,
      DrawConfirmDialog,
      DrawMessageLines,
      DrawSpellPanel,
      DrawScoreList,
      DrawObjectiveBox,
      DrawString,
      FillClippedLine,
      FillClippedLineLowRes,
      KindOf,
      CreateComparisonRender,
      RebuildRenderer,
      DumpBufferBmp,
  };
  return table;
}

// Calls `take(entry, replacement)` for each pair of entries of the two tables.
template <typename Take>
void ForEachEntry(FrameCalls& table, FrameCalls& other, Take take) {
  take(table.setViewPortSize, other.setViewPortSize);
  take(table.drawSprite, other.drawSprite);
  take(table.drawMapTerrain, other.drawMapTerrain);
  take(table.drawMapTerrainStereo, other.drawMapTerrainStereo);
  take(table.drawMapThings, other.drawMapThings);
  take(table.drawMapThingsStereo, other.drawMapThingsStereo);
  take(table.drawMapMarkers, other.drawMapMarkers);
  take(table.selectFont, other.selectFont);
  take(table.drawSpellIcon, other.drawSpellIcon);
  take(table.drawTopBar, other.drawTopBar);
  take(table.drawMessagePanel, other.drawMessagePanel);
  take(table.drawPauseMenu, other.drawPauseMenu);
  take(table.drawOptionsMenu, other.drawOptionsMenu);
  take(table.drawVolumeSlider, other.drawVolumeSlider);
  take(table.drawConfirmDialog, other.drawConfirmDialog);
  take(table.drawMessageLines, other.drawMessageLines);
  take(table.drawSpellPanel, other.drawSpellPanel);
  take(table.drawScoreList, other.drawScoreList);
  take(table.drawObjectiveBox, other.drawObjectiveBox);
  take(table.drawString, other.drawString);
  take(table.fillClippedLine, other.fillClippedLine);
  take(table.fillClippedLineLowRes, other.fillClippedLineLowRes);
  take(table.rendererKind, other.rendererKind);
  take(table.comparisonRenderer, other.comparisonRenderer);
  take(table.rebuiltRenderer, other.rebuiltRenderer);
  take(table.dumpBufferBmp, other.dumpBufferBmp);
}

}  // namespace

const FrameCalls& FrameDrawing() { return Table(); }

ScopedFrameCalls::ScopedFrameCalls(FrameCalls calls) : saved_(Table()) {
  ForEachEntry(Table(), calls, [](auto& entry, auto& replacement) {
    if (replacement) {
      entry.swap(replacement);
    }
  });
}

ScopedFrameCalls::~ScopedFrameCalls() { Table() = saved_; }

void DrawHudSprite(int16_t x, int16_t y, SpriteDescriptor sprite, uint8_t scale) {
  HudSpriteRoutine(x, y, sprite, scale);
  RepeatForSecondEye([&] { HudSpriteRoutine(x, y, sprite, scale); });
}

int32_t DrawnFrameCount() {
  if (const auto& hook = InGameHooksInUse().drawnFrameCount) {
    return hook();
  }
  return static_cast<int32_t>(RenderTestFrame);
}

// --- The frame ----------------------------------------------------------------------------

namespace {

constexpr uint8_t kWholeScreenView = 40;
constexpr uint32_t kLowResScreenBytes = 64000;
constexpr int kLastViewRecord = 32;
constexpr int kHandSpellKinds = 26;
constexpr int16_t kRemoveFlags = 0x08 | 0x10 | 0x40;  // the map hover flags a frame renews
constexpr uint8_t kWebLoadedPiece = 1;

// What every layer of one frame reads.
struct Frame {
  PlayerRecord& local;
  Thing& wizard;
  WizardRecord& wizardRecord;
  const ViewRecord& view;
  uint8_t scale;
  bool lowRes;
  std::vector<uint8_t>& comparison;  // the other renderer's copy, under --test_renderers

  bool Dead() const { return wizard.dword_0x8 < 0; }
};

const FrameCalls& Calls() { return Table(); }

const ViewRecord& FrameView(PlayerRecord& local) {
  // mend: an ActPlayerIndex from a save above 31 read past the 33 view records; it reads the
  // last one.
  const int index = std::min<int>(local.ActPlayerIndex_0x00e_2BDE_11244 + 1, kLastViewRecord);
  return local.struct_0x1d1_2BDE_11695[index];
}

// --- Layout (every frame, first)

void LayOutHelpBoxes() {
  TextBox& help = HelpState.HelpBox;
  TextBox& tooltip = HelpState.TooltipBox;
  const auto w = static_cast<int32_t>(ScreenWidth);
  const auto h = static_cast<int32_t>(ScreenHeight);
  const bool standard = StandardScreenSize();
  help.MaxX = static_cast<int16_t>(standard ? 600 : w - 40);
  help.MaxY = static_cast<int16_t>(standard ? 260 : h - 220);
  help.HeightLimit = static_cast<int16_t>(standard ? 400 : h - 80);
  // kept: the tooltip box is the help box's copy every frame, so the tooltip's own minimums
  // last only until the next frame.
  tooltip = help;
  tooltip.MaxX = static_cast<int16_t>(standard ? 610 : w - 30);
  tooltip.MaxY = static_cast<int16_t>(standard ? 370 : h - 110);
}

void ChooseHudSpriteRoutine() {
  if (D41A0_0.m_GameSettings.str_0x2196.transparency_0x2198 != 0) {
    HudSpriteRoutine = LowResolutionMode() ? DrawSpriteOpaque : DrawSpriteOpaqueScaled;
  } else {
    HudSpriteRoutine = DrawSpriteTranslucent;
  }
}

// The map's hover entries are registered anew each frame; a target that is not locked goes.
void RenewMapHoverEntries() {
  if (GameOptions.help == 0) {
    return;
  }
  for (HelpEntry& entry : HelpEntryTable) {
    if (entry.kind != kHelpKindMapThing && entry.kind != kHelpKindMapObjective) {
      continue;
    }
    // The high byte stays: the help reads the flags word's sign.
    entry.flags &= static_cast<uint16_t>(~kRemoveFlags);
    if (entry.target == nullptr) {
      continue;
    }
    if (entry.flags & kHelpShown) {
      HelpState.HelpFlagsB &= static_cast<uint8_t>(~kHelpPositionStored);
    } else {
      entry.target = nullptr;
    }
  }
}

// --- Shared layers

void FillScreen(uint8_t colour, bool lowRes) {
  const std::size_t wanted =
      lowRes ? kLowResScreenBytes : std::size_t{ScreenWidth} * std::size_t{ScreenHeight};
  std::memset(ScreenBuffer, colour, std::min(wanted, ScreenTargetBytes()));
}

void DrawView(const ViewRecord& view) {
  if (ActiveGameRender == nullptr) {
    return;
  }
  const Axis3D& at = view.axis_2BDE_11695;
  const ViewAngles& angles = view.rotation__2BDE_11701;
  // kept: the eye height wraps at 16 bits.
  ActiveGameRender->DrawWorld(at.x, at.y, angles.yaw, static_cast<uint16_t>(at.z + 128),
                              static_cast<int16_t>(angles.pitch), angles.roll,
                              static_cast<int16_t>(angles.fov));
}

// Draws the view with the other renderer and counts the pixels that differ; the kind that
// was active at the start is active again at the end (as a new object).
void CompareRenderers(const Frame& f, bool namedDumps) {
  if (ActiveGameRender == nullptr) {
    return;
  }
  const FrameCalls& calls = Calls();
  const std::size_t bytes =
      std::min(std::size_t{ScreenWidth} * std::size_t{ScreenHeight}, ScreenTargetBytes());
  f.comparison.assign(ScreenBuffer, ScreenBuffer + bytes);
  const RendererKind started = calls.rendererKind(*ActiveGameRender);
  const bool hd = started == RendererKind::HD;
  const std::string first = hd ? "ScreenBuffer_HD.bmp" : "ScreenBuffer_Original.bmp";
  const std::string second = hd ? "ScreenBuffer_Original.bmp" : "ScreenBuffer_HD.bmp";
  std::unique_ptr<GameRenderInterface> other = calls.comparisonRenderer(*ActiveGameRender);
  ActiveGameRender = std::move(other);
  DrawView(f.view);
  const int w = static_cast<int>(ScreenWidth);
  const int h = static_cast<int>(ScreenHeight);
  calls.dumpBufferBmp(w, h, GamePalette, ScreenBuffer, second);
  calls.dumpBufferBmp(w, h, GamePalette, f.comparison.data(), first);
  const auto differences = static_cast<uint32_t>(
      std::inner_product(ScreenBuffer, ScreenBuffer + bytes, f.comparison.begin(), std::size_t{0},
                         std::plus<>(), std::not_equal_to<>()));
  if (differences > 0) {
    if (namedDumps) {
      const std::string prefix =
          "Level-" + std::to_string(static_cast<uint16_t>(CommandLineOptions.set_level)) +
          "-Frame-" + std::to_string(RenderTestFrame) + "-";
      calls.dumpBufferBmp(w, h, GamePalette, ScreenBuffer, prefix + second);
      calls.dumpBufferBmp(w, h, GamePalette, f.comparison.data(), prefix + first);
    }
    const int16_t level = CommandLineOptions.set_level;
    // mend: a --set_level outside the 24 test records added its count past the table.
    if (level >= 0 && level < kRenderTestLevels) {
      RenderTestTable[static_cast<std::size_t>(level)].Differences +=
          static_cast<int32_t>(differences);
    }
    Log().error("Differences between HD and Original renderer in frame {0}: {1}", RenderTestFrame,
                differences);
  }
  ActiveGameRender = calls.rebuiltRenderer(started);
}

// The spell object in a hand, or null for no icon.
Thing* HandSpellThing(const WizardRecord& wizard, int16_t hand) {
  // mend: a hand of -1 (none) or above 25 read SpellEnabled before or past its 26 entries,
  // and an entry of 1,000 or more past the thing table; such a hand shows no icon.
  if (hand < 0 || hand >= kHandSpellKinds) {
    return nullptr;
  }
  const uint16_t index = wizard.str_611.array_0x333_819x.SpellEnabled[hand];
  return index < kThingCount ? &ThingAt(index) : nullptr;
}

// The spell icons' columns: 510 and 574, or from the right edge in the scaled layout.
int16_t SpellIconColumn(bool right, uint8_t scale) {
  if (ReferenceLayout()) {
    return right ? 574 : 510;
  }
  return static_cast<int16_t>(static_cast<int32_t>(ScreenWidth) - (right ? 66 : 130) * scale);
}

void DrawHandSpellIcon(const Frame& f, bool right, int16_t y) {
  const SpellBook& book = f.wizardRecord.str_611;
  Thing* spell = HandSpellThing(
      f.wizardRecord, right ? book.SpellIndexRight_0x453_1107 : book.SpellIndexLeft_0x451_1105);
  if (spell != nullptr) {
    Calls().drawSpellIcon(SpellIconColumn(right, f.scale), y, *spell, f.scale);
  }
}

// --- The 3D view

void DrawWebs(const Frame& f) {
  const SpriteDescriptor* web = WebSprites;
  if (web == nullptr || web[kWebLoadedPiece].data == nullptr ||
      f.wizardRecord.mobilizeCounter_0x14E_334 == 0) {
    return;
  }
  const int rows = f.lowRes ? 2 : 4;
  const int columns = f.lowRes ? 4 : 6;
  int originX = 0;
  int y = 0;
  if (!ReferenceLayout()) {
    originX = (static_cast<int>(ScreenWidth) - 640) / 2;
    y = (static_cast<int>(ScreenHeight) - 480) / 2;
  }
  int piece = kWebLoadedPiece;
  for (int row = 0; row < rows; ++row) {
    int x = originX;
    for (int column = 0; column < columns; ++column, ++piece) {
      Calls().drawSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), web[piece], 1);
      // kept: the next piece goes right by its own width, not by the one just drawn.
      x += web[piece + 1].width;
    }
    y += web[kWebLoadedPiece].height;
  }
}

void DrawMiniMap(const Frame& f) {
  const FrameCalls& calls = Calls();
  const Axis3D& at = f.view.axis_2BDE_11695;
  const uint16_t heading = f.view.rotation__2BDE_11701.yaw;
  const auto side = static_cast<uint16_t>(128 * f.scale);
  const auto zoom = static_cast<uint16_t>(256 / f.scale);
  const bool stereo = StereoMode() == 1;
  (stereo ? calls.drawMapTerrainStereo : calls.drawMapTerrain)(0, 0, at.x, at.y, side, side,
                                                               heading, zoom, 0);
  (stereo ? calls.drawMapThingsStereo : calls.drawMapThings)(0, 0, at.x, at.y, side, side, heading,
                                                             zoom, f.scale);
  calls.drawMapMarkers(0, 0, at.x, at.y, side, side, heading, zoom, f.scale);
}

// The dialog of a state over the 3D view; a dead wizard's frame shows it alone, the confirm
// question moved to the corner.
void DrawViewDialog(const Frame& f) {
  const FrameCalls& calls = Calls();
  const uint8_t s = f.scale;
  switch (f.local.MenuState_0x3DF_2BE4_12221) {
    case kMenuMessagePanel:
      if (f.Dead()) {
        calls.drawPauseMenu(s);
      } else {
        calls.drawMessagePanel();
        calls.drawPauseMenu(s);
      }
      return;
    case kMenuOptions:
      calls.drawOptionsMenu(s);
      return;
    case kMenuVolume:
      // mend: the slider was drawn at scale 1 while its drag reads the scaled geometry, so
      // above scale 1 the bar the player saw was not the one the pointer moved.
      calls.drawVolumeSlider(s);
      calls.drawPauseMenu(s);
      return;
    case kMenuConfirm:
      calls.drawConfirmDialog(f.Dead() ? 6 : 132, f.Dead() ? 6 : 50, s);
      return;
    default:
      calls.drawPauseMenu(s);
      return;
  }
}

void DrawFlyingView(const Frame& f) {
  const FrameCalls& calls = Calls();
  const GameSettings& settings = D41A0_0.m_GameSettings;
  const uint8_t size = settings.m_Graphics.m_wViewPortSize;
  if (size < kWholeScreenView) {
    FillScreen(BorderColour, f.lowRes);
  }
  calls.setViewPortSize(size);
  DrawView(f.view);
  if (CommandLineOptions.test_renderers) {
    CompareRenderers(f, true);
  }
  if (f.Dead()) {
    DrawViewDialog(f);
    return;
  }
  DrawWebs(f);
  if (settings.m_Display.m_wMiniMap != 0) {
    DrawMiniMap(f);
  }
  calls.selectFont(kInGameFont);
  if (settings.m_Display.m_wTopBar != 0) {
    const auto y = static_cast<int16_t>(2 * f.scale);
    DrawHandSpellIcon(f, false, y);
    DrawHandSpellIcon(f, true, y);
    calls.drawTopBar(f.wizard, f.scale);
  }
  DrawViewDialog(f);
  calls.drawMessageLines(static_cast<int16_t>(132 * f.scale), static_cast<int16_t>(50 * f.scale),
                         f.scale);
  if (f.local.MenuState_0x3DF_2BE4_12221 == kMenuSpellPanel) {
    calls.drawSpellPanel();
  }
}

// --- The map view

// The narrow 3D view right of the map window of width `mapWidth`.
void SetMapViewPort(int mapWidth, bool lowRes) {
  int offset = mapWidth;
  int width = lowRes ? 256 : static_cast<int>(ScreenWidth) - mapWidth;
  int height = lowRes ? 400 : static_cast<int>(ScreenHeight);
  if (lowRes) {
    offset /= 2;
    width /= 2;
    height /= 2;
  }
  ViewPort.ViewOffset = offset;
  ViewPort.ViewPointer = ScreenBuffer + offset;
  if (static_cast<uint16_t>(ScreenWidth) != 0) {
    ViewPort.ViewPitch = static_cast<uint16_t>(ScreenWidth);
  }
  if (static_cast<uint16_t>(width) != 0) {
    ViewPort.ViewWidth = static_cast<uint16_t>(width);
  }
  if (static_cast<uint16_t>(height) != 0) {
    ViewPort.ViewHeight = static_cast<uint16_t>(height);
  }
}

void DrawMapDialog(const Frame& f) {
  const FrameCalls& calls = Calls();
  const uint8_t s = f.scale;
  switch (f.local.MenuState_0x3DF_2BE4_12221) {
    case kMenuMapScores:
      calls.drawScoreList(s);
      return;
    case kMenuMapSpellPanel:
      calls.drawPauseMenu(s);
      calls.drawSpellPanel();
      return;
    case kMenuMapOptions:
      calls.drawOptionsMenu(s);
      return;
    case kMenuMapVolume:
      calls.drawVolumeSlider(s);  // mend: scaled as its drag reads it (see the 3D view's)
      calls.drawPauseMenu(s);
      return;
    case kMenuMapConfirm:
      calls.drawConfirmDialog(6, 6, s);
      return;
    default:
      calls.drawPauseMenu(s);
      return;
  }
}

void DrawMapView(const Frame& f) {
  const FrameCalls& calls = Calls();
  FillScreen(BorderColour, f.lowRes);
  int width = 384;
  int height = 400;
  if (!f.lowRes) {
    width = std::min(static_cast<int>(ScreenWidth * 0.6), 384);
    height = std::min(static_cast<int>(ScreenHeight), 400);
    if (f.scale > 1) {
      width *= f.scale;
      height = std::min(height * f.scale, static_cast<int>(ScreenHeight));
    }
  }
  const Axis3D& at = f.view.axis_2BDE_11695;
  const uint16_t heading = f.view.rotation__2BDE_11701.yaw;
  const auto mapWidth = static_cast<uint16_t>(width - 2);
  const auto mapHeight = static_cast<uint16_t>(height);
  const auto zoom = static_cast<uint16_t>(204 / f.scale);
  const bool stereo = StereoMode() == 1;
  (stereo ? calls.drawMapTerrainStereo : calls.drawMapTerrain)(0, 0, at.x, at.y, mapWidth,
                                                               mapHeight, heading, zoom, 1);
  (stereo ? calls.drawMapThingsStereo : calls.drawMapThings)(0, 0, at.x, at.y, mapWidth, mapHeight,
                                                             heading, zoom, f.scale);
  SetMapViewPort(width, f.lowRes);
  DrawView(f.view);
  if (CommandLineOptions.test_renderers) {
    CompareRenderers(f, false);
  }
  const uint8_t separator = ColourData[0];
  const auto x = static_cast<uint16_t>(width);
  const auto inner = static_cast<uint16_t>(width - 2);
  if (f.lowRes) {
    // The 480 units of the 320 x 200 screen's 200 rows.
    calls.fillClippedLineLowRes(x, x, 480, separator);
    calls.fillClippedLineLowRes(inner, inner, mapHeight, separator);
  } else {
    calls.fillClippedLine(x, x, static_cast<uint16_t>(ScreenHeight), separator);
    calls.fillClippedLine(inner, inner, mapHeight, separator);
  }
  calls.setViewPortSize(D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize);
  calls.drawMapMarkers(0, 0, at.x, at.y, mapWidth, mapHeight, heading, zoom, f.scale);
  DrawMapDialog(f);
  // kept: over the map the message lines and the spell icons stand unscaled in the corner.
  calls.drawMessageLines(6, 6, f.scale);
  if (LeftSpellNameTimer != 0) {
    DrawHandSpellIcon(f, false, 2);
  }
  if (RightSpellNameTimer != 0) {
    DrawHandSpellIcon(f, true, 2);
  }
}

}  // namespace

void DrawGameFrame() {
  if (ScreenBuffer == nullptr) {
    return;  // no screen yet: nothing to draw into
  }
  LayOutHelpBoxes();
  ChooseHudSpriteRoutine();
  RenewMapHoverEntries();
  PlayerRecord& local = LocalPlayerRecord();
  // mend: a wizard index of 1,000 or more (a damaged save) read past the thing table; it is
  // thing 0.
  Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  std::vector<uint8_t> comparison;
  if (CommandLineOptions.test_renderers) {
    ++RenderTestFrame;
  }
  const Frame frame{
      local,     wizard, RecordOf(wizard), FrameView(local), UiScale(), LowResolutionMode(),
      comparison};
  switch (local.MenuState_0x3DF_2BE4_12221) {
    case kMenuFlying:
    case kMenuMessagePanel:
    case kMenuSpellPanel:
    case kMenuOptions:
    case kMenuVolume:
    case kMenuConfirm:
      DrawFlyingView(frame);
      break;
    case kMenuMap:
    case kMenuMapScores:
    case kMenuMapSpellPanel:
    case kMenuMapOptions:
    case kMenuMapVolume:
    case kMenuMapConfirm:
      DrawMapView(frame);
      break;
    default:
      break;  // kept: 1, 2, 4 and above 14 leave the last frame's pixels
  }
  comparison = {};
  if (D41A0_0.byte_counter_current_objective_box_0x36E04 != 0) {
    Calls().drawObjectiveBox(frame.scale);
  }
  Calls().selectFont(kInGameFont);
}
