#pragma once
// The engine's copy of the configuration, filled once per start from config.json.
// Nothing but the configuration loader reads the settings model; the engine reads this.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct SensitivityZone {
  uint16_t start = 0;
  uint16_t end = 0;
  double factor = 0.0;
};

struct RenderThreadSettingsRecord {
  bool isActive = false;
  float sizePercentToThreadRender = 0.0f;
  int32_t numberOfRenderThreads = 0;
  bool assignToSpecificCores = false;
};

struct GamepadConfigRecord {
  uint16_t axisYaw = 0, axisPitch = 0, axisLong = 0, axisTrans = 0;
  uint16_t axisNavNs = 0, axisNavEw = 0, axisFireR = 0, axisFireL = 0;
  // Per axis function, in the order above: 0 no axis, bit 0 in use, bit 1 inverted.
  uint8_t axisFlags[8] = {};
  std::vector<SensitivityZone> yawZones;
  uint16_t axisYawDeadZone = 0;
  std::vector<SensitivityZone> pitchZones;
  uint16_t axisPitchDeadZone = 0, axisLongDeadZone = 0, axisTransDeadZone = 0;
  uint16_t axisLongNavDeadZone = 0, axisTransNavDeadZone = 0, triggerDeadZone = 0;
  uint16_t hatNav = 0, hatMov = 0;
  uint8_t hatMovFlags = 0, hatNavFlags = 0;
  uint16_t controllerId = 0;
  uint16_t buttonSpell = 0, buttonMiniMap = 0, buttonFireL = 0, buttonFireR = 0;
  uint16_t buttonForward = 0, buttonBackwards = 0, buttonPauseMenu = 0, buttonEsc = 0,
           buttonMenuSelect = 0;
  bool hapticEnabled = false;
  uint16_t hapticMaxGain = 0;
};

struct ConfigGlobalsRecord {
  int32_t maxGameFps = 30;
  int32_t skipIntro = 0;
  std::string gameFolder = "GLOAMRE";
  std::string cdFolder = "CD_Files";
  bool hqSound = false;
  bool fixSpeedSound = false;
  bool autoShowObjectivesForForeignLanguages = false;
  bool oggMusic = false;
  int32_t SoundChannelCount = 10;
  int32_t DangerLayerChannel = 0;  // SoundChannelCount + 1, set by LoadConfig
  bool oggMusicAlternative = false;
  char oggFolder[512] = {};
  char speechFolder[512] = {};
  int32_t displayIndex = 0;
  int32_t windowResWidth = 640;
  int32_t windowResHeight = 480;
  bool maintainAspectRatio = false;
  bool startWindowed = false;
  int32_t gameResWidth = 640;
  int32_t gameResHeight = 480;
  int32_t gameUiScale = 1;
  std::string highResGraphicsFolder = "graphics/high-res";
  bool highResGraphics = false;
  bool highResTextures = false;
  int32_t blockTextureSize = 32;  // 128 with high-resolution graphics; the palette set-up copies it
  std::string fixedMenuGraphicsFolder = "graphics/fixed/menu";
  bool fixedMenuGraphics = false;
  std::string extendedFontsFolder = "graphics/fixed/fonts";
  bool extendedFonts = false;
  std::string fixedTmapsFolder = "graphics/fixed/tmaps";
  std::string RendererChoice;
  bool sky = true;
  bool reflections = false;
  bool dynamicLighting = false;
  int32_t viewDistanceScale = 1;
  RenderThreadSettingsRecord RenderThreadSettings;
  bool invertYAxis = true;
  bool invertXAxis = false;
  float mouseScaleX = 1.0f;
  float mouseScaleY = 1.0f;
  bool disableLRButtonsMenuOpen = false;
  int32_t mouseButtons[5] = {};  // spellLeft, spellRight, map, spellMenu, spellMenuMark
  int32_t keyBindings[7] = {};   // forward, backwards, left, right, map, spellMenu, spellMenuMark
  GamepadConfigRecord GamepadConfig;
};

extern ConfigGlobalsRecord ConfigGlobals;

// What LoadConfig throws when no configuration file exists; it keeps the places looked at,
// in the order they were tried, for a caller that tells the user where to put one.
class ConfigNotFoundError : public std::invalid_argument {
 public:
  explicit ConfigNotFoundError(std::vector<std::string> places = {})
      : std::invalid_argument("Config.json not found!"), places_(std::move(places)) {}
  const std::vector<std::string>& places() const { return places_; }

 private:
  std::vector<std::string> places_;
};

// The configuration file to use: the --config_file_path value alone when given, else the
// first that exists of $HOME/velkor/config.json and config.json beside the executable;
// "" when none exists. A failing existence test (other than "not found") throws
// std::filesystem::filesystem_error.
std::string FindConfigFile();

// Finds config.json, reads its active profile and fills ConfigGlobals; true. Failures are
// exceptions: ConfigNotFoundError when there is no file, file-system errors of the folder
// tests, and the settings reader's JSON type errors. A file that does not parse leaves the
// defaults in force and logs why.
bool LoadConfig();

namespace config_loading_detail {
// Stands in for the executable's folder in FindConfigFile ("" puts the real one back), so
// a test never has to place a file beside its own binary.
void SetExeDirectoryForTests(std::string dir);
}  // namespace config_loading_detail
