#pragma once
// The settings model shared by every program: the typed settings of one profile with their
// defaults, and `Config`, the holder of a parsed config.json that reads the active profile
// and writes sections back into it. Writing edits the parsed document in place, so other
// profiles, unknown keys and key order survive a read-change-save cycle.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/key_names.h"

class Config {
 public:
  using Json = nlohmann::ordered_json;

  // One profile's settings. Reading starts from these defaults; a missing section keeps
  // them, while a present section takes each getter's fallback for a missing key.
  struct Settings {
    struct Paths {
      std::string gameFolder;
      std::string cdFolder;
      bool operator==(const Paths&) const = default;
    };
    struct Multiplayer {
      std::int32_t serverPort = 3030;
      std::int32_t clientPort = 3030;
      std::int32_t clientServerPort = 3030;
      std::string clientServerIp = "127.0.0.1";
      std::string recordPlayFile;
      bool debug = false;
      bool operator==(const Multiplayer&) const = default;
    };
    struct Sound {
      bool hqSound = true;
      bool oggMusic = true;
      std::string oggFolder;
      bool oggMusicAlternative = false;
      bool fixSpeedSound = true;
      bool autoShowObjectivesForForeignLanguages = false;
      std::int32_t maxSimultaniousSounds = 10;
      std::string speechFolder;
      bool operator==(const Sound&) const = default;
    };
    struct GameDetail {
      std::int32_t gameResWidth = 640;
      std::int32_t gameResHeight = 480;
      std::int32_t gameUiScale = 1;
      bool useHighResGraphics = false;
      std::string highResGraphicsFolder;
      bool useFixedMenuGraphics = false;
      std::string fixedMenuGraphicsFolder;
      bool useExtendedFonts = false;
      std::string extendedFontsFolder;
      bool sky = true;
      bool reflections = true;
      bool dynamicLighting = true;
      std::int32_t viewDistanceScale = 2;
      bool operator==(const GameDetail&) const = default;
    };
    struct Threading {
      bool isActive = false;
      float sizePercentToThreadRender = 10.0f;
      std::int32_t numberOfRenderThreads = 0;  // the reader keeps only the low 8 bits
      bool assignToSpecificCores = false;
      bool operator==(const Threading&) const = default;
    };
    struct Graphics {
      std::int32_t displayIndex = 0;
      std::int32_t windowResWidth = 640;
      std::int32_t windowResHeight = 480;
      bool maintainAspectRatio = true;
      bool startWindowed = false;
      GameDetail gameDetail;
      Threading threading;
      bool operator==(const Graphics&) const = default;
    };
    struct Game {
      std::int32_t maxGameFps = 0;
      bool skipIntro = false;
      bool operator==(const Game&) const = default;
    };
    struct Mouse {
      std::string name;  // not stored in config.json
      bool invertYAxis = true;
      bool invertXAxis = false;
      float mouseScaleX = 1.0f;
      float mouseScaleY = 1.0f;
      bool disableLRButtonsMenuOpen = false;
      std::uint16_t spellLeft = 1;  // mouse button numbers
      std::uint16_t spellRight = 2;
      std::uint16_t map = 0;
      std::uint16_t spellMenu = 0;
      std::uint16_t spellMenuMark = 0;
      bool operator==(const Mouse&) const = default;
    };
    struct Keyboard {
      std::string name;  // not stored in config.json
      // SDL2 scancodes, 0 for no key; stored in config.json as key names.
      std::uint16_t forward = 0;
      std::uint16_t backwards = 0;
      std::uint16_t left = 0;
      std::uint16_t right = 0;
      std::uint16_t map = 0;
      std::uint16_t spellMenu = 0;
      std::uint16_t spellMenuMark = 0;
      bool operator==(const Keyboard&) const = default;
    };
    // One piece of a gamepad axis response curve; kept in file order, never sorted here.
    struct Zone {
      std::uint16_t start = 0;
      std::uint16_t end = 0;
      double factor = 0.0;
      bool operator==(const Zone&) const = default;
    };
    // Axis and hat numbers count from 1, 0 meaning none; dead zones are raw axis units.
    struct GamePad {
      std::string name;  // read from "name", never written
      std::uint16_t controllerId = 0;
      std::uint16_t buttonMiniMap = 0;
      std::uint16_t buttonSpell = 0;
      std::uint16_t buttonPauseMenu = 0;
      std::uint16_t buttonEsc = 0;
      std::uint16_t buttonFireL = 0;
      std::uint16_t buttonFireR = 0;
      std::uint16_t buttonForward = 0;    // no key in config.json: always 0
      std::uint16_t buttonBackwards = 0;  // no key in config.json: always 0
      std::uint16_t buttonMenuSelect = 0;
      std::uint16_t triggerDeadZone = 3000;
      bool hapticEnabled = false;
      std::uint16_t hapticMaxGain = 75;
      std::uint16_t hatNav = 0;
      std::uint16_t hatMov = 0;
      bool hatNavInv = false;
      bool hatMovInv = false;
      std::uint16_t axisLong = 0;
      std::uint16_t axisLongDeadZone = 3000;
      std::uint16_t axisLongNavDeadZone = 6000;
      bool axisLongInv = false;
      std::uint16_t axisTrans = 0;
      bool axisTransInv = false;
      std::uint16_t axisTransDeadZone = 3000;
      std::uint16_t axisTransNavDeadZone = 6000;
      std::uint16_t axisNavNs = 0;
      bool axisNavNsInv = false;
      std::uint16_t axisNavEw = 0;
      bool axisNavEwInv = false;
      std::uint16_t axisFireR = 0;
      std::uint16_t axisFireL = 0;
      std::uint16_t axisYaw = 0;
      bool axisYawInv = false;
      std::uint16_t axisYawDeadZone = 3000;
      std::vector<Zone> axisYawSensitivity;
      std::uint16_t axisPitch = 0;
      bool axisPitchInv = false;
      std::uint16_t axisPitchDeadZone = 3000;
      std::vector<Zone> axisPitchSensitivity;
      bool operator==(const GamePad&) const = default;
    };
    struct Controls {
      Mouse mouse;
      Keyboard keyboard;
      GamePad gamePad;
      bool operator==(const Controls&) const = default;
    };

    std::string name;
    std::string version;
    std::string launchArguments;
    Paths paths;
    Multiplayer multiplayer;
    Sound sound;
    Graphics graphics;
    Game game;
    Controls controls;
    bool operator==(const Settings&) const = default;
  };

  // Builds the key-name table and stores the path; nothing is read until Load.
  explicit Config(std::string path);

  // --- Reading ---------------------------------------------------------------------------
  // Reads and parses the file into `doc`. False for a missing or empty file and for text
  // that does not parse, a number too large for a double included ("JSON parse error: " and
  // the parser's message on stdout, ending its line; `doc` unchanged in these three cases).
  // Otherwise `doc` takes the parsed value whatever its kind, and the result is whether it is
  // an object holding "settings". An existence test that fails for another reason than "not
  // found" throws std::filesystem::filesystem_error.
  bool Load(std::string path);
  // Load for text already in memory: false for empty text or a parse error, else as Load.
  bool LoadText(const std::string& text);
  // After Load(path): why the file gave no settings document (an object), for a message to
  // the user: it is a folder, cannot be read, is empty, does not parse (parseError), or holds
  // JSON of another kind. Empty when `doc` is an object or no file is at `path`.
  std::string WhyNotRead(const std::string& path) const;

  // The active profile, or the defaults when there is none. Appends "settings": null to an
  // object document without it (the next Save writes it). Throws the JSON library's
  // type_error: 302 for a non-boolean "isActive" (profile, device or a non-numeric zone
  // value), 305 for a document that is not an object, 306 for a non-object "threading".
  // The text of a 302 or 306 leads with the member's path in the file, as in
  // "settings[0].controls.mouse[0].isActive: type must be boolean, but is string".
  Settings ReadSettings();
  // The controls of `profile`, which stands at `profilePath` ("settings[0]") in the file.
  Settings::Controls ReadControls(const Json& profile, const std::string& profilePath) const;
  // The scancode named by the string member `key` of `value`; 0 when absent or unknown.
  int JsonKeyCode(const Json& value, const char* key) const;

  // --- Writing ---------------------------------------------------------------------------
  // The first profile in "settings" that is an object holding "name" and "isActive" with
  // "isActive" true, or null. Never creates a profile (but adds "settings": null when
  // missing, as ReadSettings does). Throws type_error 302 for a non-boolean "isActive",
  // naming it as ReadSettings does.
  Json* FindActiveProfile();
  // The active profile; without one, appends {"name": "Default", "isActive": true} to
  // "settings" (making it an array when it is missing or null). An object-form or scalar
  // "settings" raises type_error 305 and changes nothing.
  Json& ActiveProfileForWriting();

  // Section writers: each writes its keys into the profile of ActiveProfileForWriting,
  // replacing existing keys in place and appending missing ones. A section or device value
  // of the wrong kind raises type_error 305.
  void WritePaths(Settings::Paths paths);
  void WriteMultiplayer(Settings::Multiplayer multiplayer);
  void WriteSound(Settings::Sound sound);
  void WriteGraphics(Settings::Graphics graphics);  // also its gameDetail and threading
  void WriteGameDetail(Settings::GameDetail gameDetail);
  void WriteThreading(Settings::Threading threading);
  void WriteGame(Settings::Game game);
  void WriteControls(Settings::Controls controls);

  // `doc` as config.json holds it: one TAB per nesting level, UTF-8 unescaped, LF line ends,
  // no line end after the last bracket. A string that is not UTF-8 raises type_error 316.
  std::string Serialise() const;
  // Replaces the file at `path` with Serialise() atomically: the text goes to a temporary
  // file in the same folder, which is then renamed over the target (keeping the target's
  // mode). A symbolic link at `path` is followed: the file it leads to is replaced, in that
  // file's folder, and the link stays. A file that holds no settings document (text that
  // does not parse, or JSON that is not an object) is first copied byte for byte to
  // BackupPath(path), replacing an older backup; `saveNote` then names the copy, which is
  // also told on stdout. False on any failure (a link that leads to no file or loops, a
  // backup that cannot be written, a file that cannot be read to check it), leaving the old
  // file untouched and the reason in `saveError`; a 316 propagates before anything is
  // written.
  bool Save(std::string path);
  // Where Save keeps a file it replaces that holds no settings: "<file>.bak" beside the file
  // that `path` names or, through a symbolic link, leads to.
  static std::string BackupPath(const std::string& path);

  KeyNameMap keyNames;
  std::string path;
  Json doc;  // null until Load parses something
  // The parser's message when the last Load or LoadText found text that does not parse;
  // empty otherwise. Lets a caller log why the defaults apply.
  std::string parseError;
  // Why the last Save returned false; empty after a successful one.
  std::string saveError;
  // What the last Save kept before replacing the file (see Save); empty when it kept nothing.
  std::string saveNote;
};
