// Finding config.json and copying its active profile into ConfigGlobals, with the limits
// the engine relies on applied on the way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/game_main.h"
#include "settings/config.h"
#include "settings/config_file_candidates.h"

namespace fs = std::filesystem;
using Settings = Config::Settings;

namespace {

// A frame must fit the third of the screen block that holds ScreenBuffer.
constexpr int64_t kMaxGamePixels = ProcessBuffersRecord::kScreenBlockBytes / 3;
constexpr int32_t kMaxUiScale = 8;
constexpr std::size_t kFolderTextCapacity = sizeof(ConfigGlobalsRecord::oggFolder);

std::string& ExeDirectoryOverride() {
  static std::string dir;
  return dir;
}

std::string ExeDirectory() {
  const std::string& forced = ExeDirectoryOverride();
  return forced.empty() ? GetExeDirectory() : forced;
}

// Where config.json is looked for, in order: the --config_file_path value alone when given.
std::vector<std::string> ConfigFilePlaces() {
  return ConfigFileCandidates(CommandLineOptions.config_file_path, ExeDirectory());
}

// --- Reading ----------------------------------------------------------------------

Settings ReadActiveProfile(const std::string& path) {
  Config config(path);
  config.Load(path);  // false also for a document without profiles, which still reads
  // Load leaves the document null only for a file it could not parse or read (or a literal
  // null); any other kind propagates from ReadSettings.
  if (config.doc.is_null()) {
    Log().error("config.json could not be read: {}; defaults apply", config.WhyNotRead(path));
  }
  return config.ReadSettings();
}

// --- Copy rules -------------------------------------------------------------------

void CopyFolderText(char (&target)[kFolderTextCapacity], const std::string& value,
                    const char* name) {
  if (value.size() >= kFolderTextCapacity) {
    Log().error("{} is longer than {} characters; ignored", name, kFolderTextCapacity - 1);
    target[0] = '\0';
    return;
  }
  std::memcpy(target, value.c_str(), value.size() + 1);
}

void ApplySound(const Settings::Sound& sound) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.hqSound = sound.hqSound;
  c.fixSpeedSound = sound.fixSpeedSound;
  c.autoShowObjectivesForForeignLanguages = sound.autoShowObjectivesForForeignLanguages;
  c.oggMusic = sound.oggMusic;
  if (c.oggMusic) {
    c.hqSound = true;
  }
  // kept: a smaller setting is not taken, and nothing lowers an earlier larger count.
  if (sound.maxSimultaniousSounds > 10) {
    c.SoundChannelCount = sound.maxSimultaniousSounds;
  }
  c.DangerLayerChannel = c.SoundChannelCount + 1;
  c.oggMusicAlternative = sound.oggMusicAlternative;
  CopyFolderText(c.oggFolder, sound.oggFolder, "oggFolder");
  CopyFolderText(c.speechFolder, sound.speechFolder, "speechFolder");
}

void ApplyWindow(const Settings::Graphics& graphics) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.displayIndex = graphics.displayIndex;
  c.windowResWidth = graphics.windowResWidth;
  c.windowResHeight = graphics.windowResHeight;
  if (c.windowResWidth < 640 || c.windowResHeight < 480) {
    c.windowResWidth = 640;
    c.windowResHeight = 480;
  }
  c.maintainAspectRatio = graphics.maintainAspectRatio;
  c.startWindowed = graphics.startWindowed;
}

void ApplyGameResolution(const Settings::GameDetail& detail) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.gameResWidth = detail.gameResWidth;
  c.gameResHeight = detail.gameResHeight;
  if (c.gameResWidth < 320 || c.gameResHeight < 200) {
    c.gameResWidth = 320;
    c.gameResHeight = 200;
  }
  if (int64_t{c.gameResWidth} * c.gameResHeight > kMaxGamePixels) {
    Log().error("Game resolution {}x{} exceeds the screen buffer ({} pixels); using 640x480",
                c.gameResWidth, c.gameResHeight, kMaxGamePixels);
    c.gameResWidth = 640;
    c.gameResHeight = 480;
  }
}

// The HUD takes the scale's low byte and draws 640 pixels per step: at most 8, and no
// wider than the game screen (a scale of 1 is always allowed).
void ApplyUiScale(int32_t scale) {
  scale = std::clamp(scale, 1, kMaxUiScale);
  while (scale > 1 && 640 * scale > ConfigGlobals.gameResWidth) {
    --scale;
  }
  ConfigGlobals.gameUiScale = scale;
}

// True when the data-path search finds `folder` and it is a directory.
bool DataFolderFound(const std::string& folder) {
  const std::string found = FindDataFileStr(folder);
  if (found.empty()) {
    return false;
  }
  const std::string onDisk = ResolveDataPath(found);
  std::error_code ec;
  const fs::file_status status = fs::status(onDisk, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) {
    throw fs::filesystem_error("status", onDisk, ec);
  }
  return fs::is_directory(status);
}

bool OptionalFolderFound(bool use, const std::string& folder) {
  return use && !folder.empty() && DataFolderFound(folder);
}

// kept: the derived flags are only ever set here; a later load without the folder leaves
// them on.
void ApplyGraphicsFolders(const Settings::GameDetail& detail) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.highResGraphicsFolder = detail.highResGraphicsFolder;
  if (OptionalFolderFound(detail.useHighResGraphics, c.highResGraphicsFolder)) {
    c.highResGraphics = true;
    c.highResTextures = true;
    c.blockTextureSize = 128;
  } else {
    c.blockTextureSize = 32;
  }
  c.fixedMenuGraphicsFolder = detail.fixedMenuGraphicsFolder;
  if (OptionalFolderFound(detail.useFixedMenuGraphics, c.fixedMenuGraphicsFolder)) {
    c.fixedMenuGraphics = true;
  }
  c.extendedFontsFolder = detail.extendedFontsFolder;
  if (OptionalFolderFound(detail.useExtendedFonts, c.extendedFontsFolder)) {
    c.extendedFonts = true;
  }
}

void ApplyDetail(const Settings::GameDetail& detail) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.sky = detail.sky;
  c.reflections = detail.reflections;
  c.dynamicLighting = detail.dynamicLighting;
  // kept: a value outside 1..3 leaves the previous one.
  if (detail.viewDistanceScale >= 1 && detail.viewDistanceScale <= 3) {
    c.viewDistanceScale = detail.viewDistanceScale;
  }
}

void ApplyThreading(const Settings::Threading& threading) {
  RenderThreadSettingsRecord& t = ConfigGlobals.RenderThreadSettings;
  t.isActive = threading.isActive;
  t.sizePercentToThreadRender = threading.sizePercentToThreadRender;
  t.numberOfRenderThreads = threading.numberOfRenderThreads;
  if (t.isActive) {
    t.assignToSpecificCores = threading.assignToSpecificCores;
    if (t.numberOfRenderThreads < 1) {
      t.numberOfRenderThreads = 1;
    }
  } else {
    t.numberOfRenderThreads = 0;
  }
}

// Both scales divide pointer motion, so they must be positive and finite.
float UsableMouseScale(float scale, const char* name) {
  if (std::isfinite(scale) && scale > 0.0f) {
    return scale;
  }
  Log().warn("{} {} is not a positive number; using 1.0", name, scale);
  return 1.0f;
}

void ApplyMouseAndKeys(const Settings::Mouse& mouse, const Settings::Keyboard& keys) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.invertYAxis = mouse.invertYAxis;
  c.invertXAxis = mouse.invertXAxis;
  c.mouseScaleX = UsableMouseScale(mouse.mouseScaleX, "mouseScaleX");
  c.mouseScaleY = UsableMouseScale(mouse.mouseScaleY, "mouseScaleY");
  c.disableLRButtonsMenuOpen = mouse.disableLRButtonsMenuOpen;
  const uint16_t buttons[] = {mouse.spellLeft, mouse.spellRight, mouse.map, mouse.spellMenu,
                              mouse.spellMenuMark};
  std::copy(std::begin(buttons), std::end(buttons), c.mouseButtons);
  const uint16_t bindings[] = {keys.forward, keys.backwards, keys.left,         keys.right,
                               keys.map,     keys.spellMenu, keys.spellMenuMark};
  std::copy(std::begin(bindings), std::end(bindings), c.keyBindings);
}

// The settings count axes and hats from 1 (0 = none), the engine from 0.
// kept: without an axis the flag byte keeps what an earlier load put there.
void MapControl(uint16_t configured, bool inverted, uint16_t& index, uint8_t& flags) {
  if (configured == 0) {
    index = 0;
    return;
  }
  index = static_cast<uint16_t>(configured - 1);
  flags = inverted ? 3 : 1;
}

std::vector<SensitivityZone> CopyZones(const std::vector<Settings::Zone>& zones) {
  std::vector<SensitivityZone> copy;
  copy.reserve(zones.size());
  for (const Settings::Zone& zone : zones) {
    copy.push_back({zone.start, zone.end, zone.factor});
  }
  return copy;
}

void ApplyGamepad(const Settings::GamePad& pad) {
  GamepadConfigRecord& g = ConfigGlobals.GamepadConfig;
  MapControl(pad.axisYaw, pad.axisYawInv, g.axisYaw, g.axisFlags[0]);
  MapControl(pad.axisPitch, pad.axisPitchInv, g.axisPitch, g.axisFlags[1]);
  MapControl(pad.axisLong, pad.axisLongInv, g.axisLong, g.axisFlags[2]);
  MapControl(pad.axisTrans, pad.axisTransInv, g.axisTrans, g.axisFlags[3]);
  MapControl(pad.axisNavNs, pad.axisNavNsInv, g.axisNavNs, g.axisFlags[4]);
  MapControl(pad.axisNavEw, pad.axisNavEwInv, g.axisNavEw, g.axisFlags[5]);
  MapControl(pad.axisFireR, false, g.axisFireR, g.axisFlags[6]);
  MapControl(pad.axisFireL, false, g.axisFireL, g.axisFlags[7]);
  MapControl(pad.hatNav, pad.hatNavInv, g.hatNav, g.hatNavFlags);
  MapControl(pad.hatMov, pad.hatMovInv, g.hatMov, g.hatMovFlags);
  g.axisYawDeadZone = pad.axisYawDeadZone;
  g.axisPitchDeadZone = pad.axisPitchDeadZone;
  g.axisLongDeadZone = pad.axisLongDeadZone;
  g.axisTransDeadZone = pad.axisTransDeadZone;
  g.axisLongNavDeadZone = pad.axisLongNavDeadZone;
  g.axisTransNavDeadZone = pad.axisTransNavDeadZone;
  g.triggerDeadZone = pad.triggerDeadZone;
  g.controllerId = pad.controllerId;
  g.buttonSpell = pad.buttonSpell;
  g.buttonMiniMap = pad.buttonMiniMap;
  g.buttonFireL = pad.buttonFireL;
  g.buttonFireR = pad.buttonFireR;
  g.buttonForward = pad.buttonForward;
  g.buttonBackwards = pad.buttonBackwards;
  g.buttonPauseMenu = pad.buttonPauseMenu;
  g.buttonEsc = pad.buttonEsc;
  g.buttonMenuSelect = pad.buttonMenuSelect;
  g.hapticEnabled = pad.hapticEnabled;
  g.hapticMaxGain = pad.hapticMaxGain;
  g.yawZones = CopyZones(pad.axisYawSensitivity);
  g.pitchZones = CopyZones(pad.axisPitchSensitivity);
}

void ApplySettings(const Settings& s) {
  ConfigGlobalsRecord& c = ConfigGlobals;
  c.maxGameFps = s.game.maxGameFps;
  c.skipIntro = s.game.skipIntro ? 1 : 0;
  // Copied also when empty: a profile without "paths" names no folders.
  c.gameFolder = s.paths.gameFolder;
  c.cdFolder = s.paths.cdFolder;
  ApplySound(s.sound);
  ApplyWindow(s.graphics);
  ApplyGameResolution(s.graphics.gameDetail);
  ApplyUiScale(s.graphics.gameDetail.gameUiScale);
  ApplyGraphicsFolders(s.graphics.gameDetail);
  ApplyDetail(s.graphics.gameDetail);
  ApplyThreading(s.graphics.threading);
  ApplyMouseAndKeys(s.controls.mouse, s.controls.keyboard);
  ApplyGamepad(s.controls.gamePad);
}

}  // namespace

std::string FindConfigFile() { return FirstExistingConfigFile(ConfigFilePlaces()); }

bool LoadConfig() {
  const std::vector<std::string> places = ConfigFilePlaces();
  const std::string path = FirstExistingConfigFile(places);
  const bool verbose = CommandLineOptions.show_debug_messages1 != 0;
  if (path.empty()) {
    if (verbose) {
      std::printf("Config File cannot be found... Exiting\n");
    }
    throw ConfigNotFoundError(places);
  }
  if (verbose) {
    std::printf("Using Config File: %s\n", path.c_str());
  }
  ApplySettings(ReadActiveProfile(path));
  return true;
}

void config_loading_detail::SetExeDirectoryForTests(std::string dir) {
  ExeDirectoryOverride() = std::move(dir);
}
