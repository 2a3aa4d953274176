#include "engine/shell/game_main.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/temporary_file.h"
#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/spell_table.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/shell_services.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ui.h"
#include "engine/world/world.h"
#include "regression/harness.h"

uint8_t StartupDone = 0;

namespace {

// Texts the HUD, help pages and debug screen format before drawing.
std::unique_ptr<char[]> ScreenTextBuffer;
// Twelve buffers the sprite and font loaders start from.
std::unique_ptr<uint8_t[]> SpriteWorkBuffers;
constexpr uint32_t kSpriteWorkBufferBytes = 17000;
constexpr int kSpriteWorkBufferCount = 12;

// Allocations of GameStartup, made once per process and kept until it ends.
std::unique_ptr<uint8_t[]> DisplayInformationBlock;
std::unique_ptr<uint8_t[]> LargeWorkBlock;
uint32_t LargeWorkBlockSize = 0;
// Owners of the network blocks (kept for the process, as the 1995 allocations were).
struct NetworkBlockStorage {
  std::unique_ptr<NCB> mainNcb;
  std::unique_ptr<uint8_t[]> buffers[10];
  std::unique_ptr<NCB> slotNcbs[8];
};
NetworkBlockStorage NetworkBlockOwners;
uint8_t SpriteSizeByte = 0;

constexpr uint32_t kLargeWorkBlockBytes = 20971520;
constexpr uint32_t kCopyPieceBytes = 64000;

constexpr const char* kDefaultDriverText =
    "DEVICE\t\tNone\r\nDRIVER\t\tNone\r\nIO_ADDR\t\t-1\r\nIRQ\t\t-1\r\nDMA_8_BIT\t\t-1\r\nDMA_16_BIT\t\t-1\r\n";

// --- GameMain steps ---------------------------------------------------------------

void PinToCoreZero() {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(0, &set);
  if (const int err = pthread_setaffinity_np(pthread_self(), sizeof set, &set); err != 0) {
    Log().warn("Could not pin the main thread to core 0 (error {}); running unpinned", err);
  }
}

void UndoGraphicsEnhancements() {
  Log().debug("Disabling enhanced graphics");
  if (ConfigGlobals.highResGraphics || ConfigGlobals.highResTextures) {
    ConfigGlobals.highResGraphics = false;
    ConfigGlobals.highResTextures = false;
    ConfigGlobals.blockTextureSize = 32;
  }
}

void ResolveDataFolders() {
  Log().debug("Getting Game data paths");
  if (!PackedDataFile.empty()) {
    const std::string unpacked = UnpackPackedGameData();
    ConfigGlobals.gameFolder = unpacked + "/GLOAMRE";
    ConfigGlobals.cdFolder = unpacked + "/CD_Files";
  }
  ResolvedGameFolder = FindDataFileStr(ConfigGlobals.gameFolder);
  ResolvedCdFolder = FindDataFileStr(ConfigGlobals.cdFolder);
  ResolvedHighResFolder = FindDataFileStr(ConfigGlobals.highResGraphicsFolder);
  ResolvedFixedMenuFolder = FindDataFileStr(ConfigGlobals.fixedMenuGraphicsFolder);
}

void StartPlatform() {
  Log().debug("Initializing graphics Width: {} Height: {}", ConfigGlobals.windowResWidth,
              ConfigGlobals.windowResHeight);
  if (!UnderHarness) {
    PresenterKeepAspectRatio = ConfigGlobals.maintainAspectRatio;
    InitPlatform(ConfigGlobals.windowResWidth, ConfigGlobals.windowResHeight,
                 ConfigGlobals.gameResWidth, ConfigGlobals.gameResHeight,
                 ConfigGlobals.maintainAspectRatio, ConfigGlobals.displayIndex);
  }
  SetPointerRest(ConfigGlobals.gameResWidth, ConfigGlobals.gameResHeight,
                 ConfigGlobals.gameResWidth / 2, ConfigGlobals.gameResHeight / 2);
  PublishScene(0);
}

bool FileOpens(const std::string& path) {
  FILE* file = path.empty() ? nullptr : myopen(path.c_str(), kOpenRead);
  if (file) {
    std::fclose(file);
  }
  return file != nullptr;
}

// A configured folder as the user can look for it: its setting and where it was found.
std::string FolderText(const std::string& configured, const std::string& resolved) {
  return fmt::format("\"{}\" ({})", configured, resolved.empty() ? "not found" : resolved);
}

void FindGameData() {
  Log().info("Finding Game Data...");
  const std::string marker = FindDataFileIn(ConfigGlobals.gameFolder, "CDATA", "TMAPS0-0.DAT");
  if (FileOpens(marker)) {
    Log().debug("file_exists:true-{}", marker);
    Log().info("Original Game Data Found!");
    return;
  }
  Log().debug("file_exists:false-{}", marker);
  if (ResolvedGameFolder.empty() || IsDirectory(ResolvedGameFolder.c_str()) != 1) {
    LogMissingSubFolder(ConfigGlobals.gameFolder);
    SleepMs(5000);
    ExitProcess(1);
  }
  Log().info("Original game not found in {0} sub folder ", ConfigGlobals.gameFolder);
  // mend: with nothing in the CD folder to install from, the start-up went on to make its
  // working folders in whatever folder the setting resolved to (HOME's velkor folder for a
  // profile without paths), stopped at every missing file with a "Press return" screen and
  // ended in the failed install. It ends here instead, before anything is written. Packed
  // data bring their own texture maps.
  if (PackedDataFile.empty() &&
      !FileOpens(FindDataFileIn(ConfigGlobals.cdFolder, "DATA", "TMAPS0-0.DAT"))) {
    Log().critical(
        "No game data: the game folder {} holds no CDATA/TMAPS0-0.DAT, and the CD folder {} no "
        "DATA/TMAPS0-0.DAT to install it from; set gameFolder and cdFolder in config.json",
        FolderText(ConfigGlobals.gameFolder, ResolvedGameFolder),
        FolderText(ConfigGlobals.cdFolder, ResolvedCdFolder));
    ExitProcess(1);
  }
  Log().info("Installing game data from CD_Files...");
}

// "--network" together with a "server" or "client" word.
bool NetworkGameAsked() { return CommandLineOptions.network && NetworkWordsGiven(); }

NetStartInputs NetworkStartInputs() {
  NetStartInputs inputs;
  inputs.isServer = NetServerFlag != 0;
  inputs.isClient = NetClientFlag != 0;
  inputs.serverFlag = &NetServerFlag;  // a take-over makes this node the server
  inputs.serverAddress = NetworkSettings.serverAddress;
  inputs.controlPort = NetworkSettings.controlPort;
  inputs.dataPort = NetworkSettings.dataPort;
  inputs.fault.delay = CommandLineOptions.net_delay;
  inputs.fault.jitter = CommandLineOptions.net_jitter;
  inputs.fault.stall = CommandLineOptions.net_stall;
  inputs.fault.stallEvery = CommandLineOptions.net_stall_every;
  return inputs;
}

// After StopNetwork, when no network thread can look at them any more; the next run of
// GameMain allocates them afresh.
void ReleaseNetworkBlocks() {
  NetworkBlockOwners = NetworkBlockStorage{};
  NetworkBlocks = NetworkBlocksRecord{};
  NetNcbsReady = 0;
}

void RunGameAndShutdown(int argc, char** argv) {
  CreateGameEventBus();
  if (ConfigGlobals.RenderThreadSettings.isActive &&
      ConfigGlobals.RenderThreadSettings.assignToSpecificCores) {
    PinToCoreZero();
  }
  if (CommandLineOptions.disable_graphics_enhance) {
    UndoGraphicsEnhancements();
  }
  ResolveDataFolders();
  StartPlatform();
  FindGameData();
  SpriteWorkBuffers = std::make_unique<uint8_t[]>(kSpriteWorkBufferBytes * kSpriteWorkBufferCount);
  ParseOriginalCommandLine(argc, argv);
  if (NetworkGameAsked()) {
    // Every run sets it, so a run without --network_debug does not inherit the message log.
    NetLogEnabled.store(CommandLineOptions.network_debug != 0);
    StartNetwork(NetworkStartInputs());
  }
  if (CommandLineOptions.copy_skip_config || ConfigGlobals.skipIntro) {
    SkipScreens = ConfigGlobals.skipIntro ? 1 : 0;
  }
  SetUpRecording();
  GameStartup();
  RunMainLoop();
  EndRecording();
  RemoveScreenMessageSubscription();
  GameShutdown();
  if (ExternalControlSetUp) {
    if (ExternalControlMode == 9) {
      ExternalControlStateCounter = 0;
    }
    ExternalControlSetUp = 0;
  }
  if (NetworkGameAsked()) {
    StopNetwork();
  }
  ReleaseNetworkBlocks();
  DestroyGameEventBus();
  if (!UnderHarness) {
    CloseAudio();
  }
  CloseStateMonitor();
  ShutdownPlatform();
}

// --- GameStartup steps ------------------------------------------------------------

// mend: the 1995 messages of a stopped start-up reach only the debug text screen (and the log
// at debug level with --text_output_to_console), so the program ended without a word at the
// usual log level. Each stop also says why on the log's critical line, on the terminal too.
[[noreturn]] void StartupFailure(const char* message, int code, const std::string& why) {
  if (message) {
    DebugPrintf("%s", message);
  }
  Log().critical("{}; the game cannot start", why);
  ExitProcess(code);
}

void PrintTitle() {
  // The text screen is 40 columns wide: each line fits it whole.
  DebugPrintf("This program is a native port\nof a 1995 DOS game.\n");
  DebugPrintf("The game's data files remain the\nproperty of their rights holders.\n");
  DebugPrintf("%s \n", kTitleLine);
}

void ShowVersionBoxWhenAsked() {
  if (!(GameModeFlags[3] & 0x08)) {
    return;
  }
  DebugPrintf("\n");
  DebugPrintf("***********************************************************\n");
  DebugPrintf("*   TESTERS: WRITE DOWN THE ABOVE VERSION DATE AND TIME.  *\n");
  DebugPrintf("*   Press RETURN to continue...                           *\n");
  DebugPrintf("***********************************************************\n");
  WaitForReturnKey();  // mend: answered from the game window too, never a wait for ever
}

void CreateSetupDirectories() {
  Log().debug("Init:Begin of creating dirs\n");
  for (const char* folder : {"SAVE", "CDATA", "CLEVELS", "SOUND", "LANGUAGE", "SHOTS"}) {
    if (!CreateSetupDirectory(folder)) {
      const int error = errno;
      StartupFailure("Error creating setup directories.\n", -1,
                     fmt::format("The folder {} could not be made in the game folder {} ({})",
                                 folder, ResolvedGameFolder, std::strerror(error)));
    }
  }
  InitResourcePaths(ResolvedCdFolder);
  Log().debug("Init:End of creating dirs\n");
}

void WriteDefaultDriverFiles() {
  std::snprintf(ProcessBuffers.textBuffers[0], ProcessBuffersRecord::kTextBufferBytes, "%s",
                kDefaultDriverText);
  for (const char* name : {"DIG.INI", "MDI.INI"}) {
    const std::string path = FindDataFileIn(ConfigGlobals.gameFolder, "SOUND", name);
    if (path.empty()) {
      continue;
    }
    FILE* file = myopen(path.c_str(), kOpenRead);
    if (!file) {
      file = myopen(path.c_str(), kOpenCreateRW);
      if (file) {
        std::fwrite(ProcessBuffers.textBuffers[0], 1, std::strlen(ProcessBuffers.textBuffers[0]),
                    file);
      }
    }
    if (file) {
      std::fclose(file);
    }
  }
}

// LoadResourceTable reports a failed entry with true; false here, after the message and
// with the tables of `resetOnFailure` emptied.
bool LoadResourceTableOrReset(int table, std::initializer_list<int> resetOnFailure) {
  if (!LoadResourceTable(table)) {
    return true;
  }
  for (int t : resetOnFailure) {
    ResetResourceTable(t);
  }
  DebugPrintf("NOT ENOUGH MEMORY\n");
  return false;
}

void LoadBuildingParameters() {
  const std::string path = ResolvedCdFolder + "/DATA/BLDGPRM.DAT";
  if (FILE* file = myopen(path.c_str(), kOpenRead)) {
    myread(file, BuildingParameterTable, sizeof BuildingParameterTable);
    std::fclose(file);
    BuildingParameterSpriteSize = SpriteSizeByte;
  }
}

void AllocateLargeWorkBlock() {
  if (LargeWorkBlock) {
    return;
  }
  SpriteSizeByte = 32;
  LargeWorkBlockSize = kLargeWorkBlockBytes;
  SoundQualityCode = 822;
  LargeWorkBlock.reset(new (std::nothrow) uint8_t[kLargeWorkBlockBytes]);
  if (!LargeWorkBlock) {
    DebugPrintf("ERROR 1: NOT ENOUGH MEMORY. (%ld / %ld)\n", 0L,
                static_cast<long>(kLargeWorkBlockBytes));
    Log().critical("Out of memory for the {}-byte work block; the game cannot start",
                   kLargeWorkBlockBytes);
    ExitProcess(1);
  }
  SetTmapWorkBlock(LargeWorkBlock.get(), kLargeWorkBlockBytes);  // the texture-map pool
}

void FillThingPointerTable() {
  for (int i = 0; i < 1000; ++i) {
    ThingPointerTable[i] = &D41A0_0.struct_0x6E8E[i];
  }
  ThingPointerTable[1000] = D41A0_0.struct_0x6E8E + 1000;
}

void SetGameSettingDefaults() {
  auto& s = D41A0_0;
  s.str_0x21AA.creflections_0x21AA = s.str_0x21AA.cshadows_0x21AB = s.str_0x21AA.csky_0x21AC =
      s.str_0x21AA.calter_0x21AD = 1;
  s.str_0x21AE.xxxx_0x21AE = s.str_0x21AE.xxxx_0x21AF = s.str_0x21AE.xxxx_0x21B0 = 1;
  s.str_0x21AE.xxxx_0x21B1 = 0;
  s.str_0x21B2.xxxx_0x21B2 = s.str_0x21B2.xxxx_0x21B3 = s.str_0x21B2.cresolution_0x21B4 = 1;
  s.str_0x21B6.clights_0x21B6 = s.str_0x21B6.csetting_0x21B7 = s.str_0x21B6.ctransparency_0x21B8 =
      s.str_0x21B6.cflat_0x21B9 = 1;
  auto& g = s.m_GameSettings;
  g.m_Graphics.m_wReflections = ConfigGlobals.reflections ? 1 : 0;
  g.m_Graphics.m_wSky = ConfigGlobals.sky ? 1 : 0;
  g.str_0x2196.m_wDynamicLighting = ConfigGlobals.dynamicLighting ? 1 : 0;
  g.m_Graphics.m_wShadows = 1;
  g.m_Display.m_wMiniMap = 1;
  g.m_Display.m_wTopBar = 1;
  g.m_Graphics.m_wViewPortSize = 40;
  g.str_0x2196.setting_0x2197 = 0;
  g.str_0x2196.transparency_0x2198 = 0;
  g.str_0x2196.flat_0x2199 = 0;
  s.NumberOfPlayers_0xe = 2;
  RendererSwitch = 5;
  // The 1995 word 256 over the effect byte and the refresh byte beside it; the first palette
  // step clears the refresh before any turn reads it.
  PaletteEffect = 0;
  PaletteEffectRefresh = 1;
  GameTurnCounter = 0;
  LocalPlayerName[0] = 0;
}

void LoadSpellFile() {
  if (!(GameModeFlags[2] & 0x08)) {
    const std::string path = ResolvedCdFolder + "/DATA/SPELLS.DAT";
    LoadSpellTable(path);
  }
  ResetSpellFlags();
}

void BringUpScreen() {
  if (StartupDone) {
    ExitProcess(-1);
  }
  StartupDone = 1;
  ScreenMode = 1;
  if (ScreenBuffer) {
    std::memset(ScreenBuffer, 0, 64000);
  }
  FadePalette(nullptr, 16, 0, 10);
  if (ScreenBuffer) {
    std::memset(ScreenBuffer, 0, 307200);
  }
  std::memset(GamePalette, 0, sizeof GamePalette);
  SetPalette(GamePalette);
  GameModeFlags[0] = 0;
  FadePalette(nullptr, 16, 0, 10);
  ScreenMode = 1;
  SetLowResMode(GamePalette);  // black, as the cleared screen bytes the 1995 call passed
  std::memset(GamePalette, 0, sizeof GamePalette);
  SetPalette(GamePalette);
}

void SetUpMenusAndPointer() {
  if (!AllocMenuBuffers()) {
    GameShutdown();
    StartupFailure("ERROR : MOUSE DRIVER NOT INSTALLED\n", -1, "The pointer could not be set up");
  }
  SetFirstPointerSprite();
}

void AllocateNetworkBlocks() {
  if (NetNcbsReady || NetworkBlocks.mainNcb) {
    return;
  }
  auto& owners = NetworkBlockOwners;
  owners.mainNcb = std::make_unique<NCB>();
  NetworkBlocks.mainNcb = owners.mainNcb.get();
  if (!NetworkGameAsked()) {
    return;
  }
  // The probe goes out on the main NCB: the network thread may still look at an NCB after
  // it completed, so it must outlive the call.
  NCB& probe = *NetworkBlocks.mainNcb;
  probe.command = kNcbProbe;
  probe.cmd_cplt = 0;
  CallNetbios(&probe);
  if (probe.retcode != kNrcInvalidCommand) {
    return;  // 3: the transport is present
  }
  for (int i = 0; i < 2; ++i) {
    owners.buffers[i].reset(new uint8_t[NetworkBlocksRecord::kBufferBytes]());
    NetworkBlocks.staging[i] = owners.buffers[i].get();
  }
  for (int slot = 0; slot < 8; ++slot) {
    owners.buffers[2 + slot].reset(new uint8_t[NetworkBlocksRecord::kBufferBytes]());
    NetworkBlocks.slotBuffers[slot] = owners.buffers[2 + slot].get();
    owners.slotNcbs[slot] = std::make_unique<NCB>();
    NetworkBlocks.slotNcbs[slot] = owners.slotNcbs[slot].get();
  }
  NetNcbsReady = 1;
}

}  // namespace

// --- The start-up steps the level editor runs too ---------------------------------

void SetGameOptionDefaults() {
  static constexpr uint8_t kDefaultKeys[10] = {0x48, 0x50, 0x4B, 0x4D, 0x1C,
                                               0x1D, 0x38, 0x36, 0x36, 0x38};
  std::memcpy(GameOptionKeys, kDefaultKeys, sizeof kDefaultKeys);
  GameOptions.wordBeforeVolumes = 0;
  GameOptions.soundVolume = 127;
  GameOptions.musicVolume = 127;
  GameOptions.help = 1;
  GameOptions.dayBrightness = 0;
  GameOptions.caveBrightness = 0;
  D41A0_0.LevelIndex_0xc = 0;
}

bool LoadStartupData(std::string* why) {
  std::string unused;
  std::string& reason = why ? *why : unused;
  DisplayInformationBlock.reset(new (std::nothrow) uint8_t[256]());
  if (!DisplayInformationBlock) {
    DebugPrintf("NO VESA DRIVER DETECTED\n");
    reason = "Out of memory";
    return false;
  }
  const std::string missingData = fmt::format(
      "Data files of the CD folder {} are missing or damaged (the resource lines "
      "above name them)",
      FolderText(ConfigGlobals.cdFolder, ResolvedCdFolder));
  if (!LoadResourceTableOrReset(kResourceGroupStartup, {kResourceGroupStartup}) ||
      !LoadResourceTableOrReset(kResourceGroupBuildings,
                                {kResourceGroupStartup, kResourceGroupBuildings})) {
    reason = missingData;
    return false;
  }
  LoadBuildingParameters();
  if (!LoadResourceTableOrReset(kResourceGroupScreens, {kResourceGroupScreens})) {
    reason = missingData;
    return false;
  }
  ScreenMode = 1;
  AllocateLargeWorkBlock();
  return true;
}

void SetStartupDefaults() {
  LoadResourceTable(SpriteSizeByte == 16 ? kResourceGroupBlocks16 : kResourceGroupBlocks32);
  LoadDefaultPalette();
  FillThingPointerTable();
  SetGameSettingDefaults();
  if (static_cast<uint16_t>(CurrentLevelNumber) >= 25) {
    CurrentLevelNumber = 24;
  }
  ResetGamePanels();
  if (PanelHelpOnDefault) {
    GameOptions.help = 1;
  }
}

bool LoadSearchTable(std::string* why) {
  const std::string path = ResolvedCdFolder + "/DATA/SEARCH.DAT";
  const int32_t size = LoadPackedFile(path.c_str(), ProcessBuffers.fileBuffer,
                                      ProcessBuffersRecord::kFileBufferBytes);
  if (!BuildRingOffsetTable(ProcessBuffers.fileBuffer,
                            size > 0 ? static_cast<std::size_t>(size) : 0)) {
    const std::string reason = fmt::format("The ring table could not be built from {}", path);
    if (why) {
      *why = reason;
    } else {
      Log().error("{}", reason);
    }
    return false;
  }
  return true;
}

// --- GameMain ---------------------------------------------------------------------

int GameMain(int argc, char** argv) {
  InstallFloorServices();
  if (!CommandLineOptions.debugafterload) {
    CheckpointEnabled = 1;
  }
  StartClock = ProgramMillis();
  ResetTurnInputState();
  ScreenTextBuffer = std::make_unique<char[]>(4096);
  SetDebugTextOutput(&DebugTextToScreen);
  std::cout << "Initializing logger...\n" << std::flush;
  InitLogging(LogLevelFromName(CommandLineOptions.log_level));

  Log().info("Reading config.json file");
  try {
    LoadConfig();
  } catch (const std::exception& e) {
    Log().critical("Error reading config.json file: {}", e.what());
    return -1;
  }
  // What the configurator wrote is checked against this line: the settings that took effect.
  const ConfigGlobalsRecord& settings = ConfigGlobals;
  Log().info("Settings: frame limit {} fps, window {}x{}, game {}x{}, threaded render {} with {}",
             settings.maxGameFps, settings.windowResWidth, settings.windowResHeight,
             settings.gameResWidth, settings.gameResHeight,
             settings.RenderThreadSettings.isActive ? "on" : "off",
             settings.RenderThreadSettings.numberOfRenderThreads);

  int result = 0;
  GameEndFailure = 0;
  try {
    RunGameAndShutdown(argc, argv);
    result = GameEndFailure;
  } catch (const thread_exit_exception&) {
    Log().info("Immediate Exit called");
  } catch (const std::exception& e) {
    Log().critical("Critical Error: {}", e.what());
    result = -1;
  }
  Log().info("Exited Game");
  return result;
}

void GameStartup() {
  PrintTitle();
  ShowVersionBoxWhenAsked();
  CreateSetupDirectories();
  WriteDefaultDriverFiles();
  SetGameOptionDefaults();
  if (std::string why; !LoadStartupData(&why)) {
    StartupFailure(nullptr, -1, why);
  }
  SetStartupDefaults();
  if (std::string why; !InstallGameData(&why)) {
    StartupFailure("ERROR COPYING DATA FILES TO LOCAL DRIVE \n", -1, why);
  }
  InitTmapSpriteSizes();
  sub_6EB90(ActiveSpriteSetEntry());
  sub_6EB90(SpriteSetTableEntry(8));
  if (std::string why; !LoadSearchTable(&why)) {
    StartupFailure(nullptr, -1, why);
  }
  LoadSpellFile();
  BringUpScreen();
  ClearKeyState();
  CopySoundEnableFlagsToOptions();
  SetUpMenusAndPointer();
  AllocateNetworkBlocks();
  InitSound();
}

void GameShutdown() {
  if (StartupDone) {
    // mend: a quit from inside a level never came back through the front end, which alone
    // wrote CONFIG.DAT, so the options changed in that level were lost.
    WriteConfigDat();
    if (NetNcbsReady) {
      ShutdownNetworkNcbs();
    }
    PointerReady = 0;
    // The AIL tick timer is released by the sound layer's shutdown; the tick thread only has
    // its flag cleared here (the thread itself stops at process exit).
    if (!TickTimerActive) {
      if (CommandLineOptions.show_debug_show_perifery) {
        UnknownPeripheralWarning();
      }
      TickThreadActive = false;
    }
    // The network's NCBs were cancelled and waited for above: ShutdownNetworkNcbs
    // clears NetNcbsReady, so the second wait of the 1995 shutdown has nothing left to do.
    ShutdownSound();
    if (CommandLineOptions.show_debug_show_perifery) {
      UnknownPeripheralWarning();
    }
    TickThreadActive = false;
    for (int table : {kResourceGroupStartup, kResourceGroupBuildings, kResourceGroupScreens}) {
      ResetResourceTable(table);
    }
  }
  StopCdTrack();
  MarkCdAudioUnavailable();
}

// --- Text and wait helpers --------------------------------------------------------

void LogMissingSubFolder(const std::string& folder) {
  Log().error("Sub folder {0} does not exist!", folder);
}

// --- CopyDataFilePair -------------------------------------------------------------

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// The system's reason for the last failed call; a short read or write sets none.
std::string ErrnoText() { return errno != 0 ? std::strerror(errno) : "cut short"; }

// The bytes of `in` to `out` through the file buffer; `showProgress` prints the percentage.
// False on a short read or write.
bool CopyPieces(FILE* in, FILE* out, bool showProgress) {
  const long total = static_cast<long>(SizeOfOpenFile(in));
  long copied = 0;
  if (showProgress) {
    SaveDebugTextCursor();
  }
  while (copied < total) {
    const uint32_t piece = static_cast<uint32_t>(std::min<long>(kCopyPieceBytes, total - copied));
    const uint32_t got = myread(in, ProcessBuffers.fileBuffer, piece);
    if (got != piece || std::fwrite(ProcessBuffers.fileBuffer, 1, got, out) != got) {
      return false;
    }
    copied += got;
    if (showProgress) {
      RestoreDebugTextCursor();
      Log().debug("\t");
      char text[16];
      std::snprintf(text, sizeof text, "%d%c",
                    static_cast<int>(std::min<long>(100, copied * 100 / total)), '%');
      ProgressText(text);
    }
  }
  return true;
}

// Copies one file in pieces.
// mend: the copy wrote in place, and a copy cut short (a full disk) left a partial DAT that
// the installer's "DAT opens" test passed on every later start. It goes to a temporary file
// of the process's own (base/temporary_file.h), renamed only once written whole and on the
// disk; a failure removes it, and the next copy of the file removes what a killed one left.
uint8_t CopyFileInPieces(const char* from, const char* to, bool showProgress, std::string& why) {
  FileHandle in(myopen(from, kOpenRead));
  if (!in) {
    why = fmt::format("{} cannot be read ({})", from, ErrnoText());
    return 3;
  }
  TemporaryFile out(ResolveDataPath(to));
  if (!out.IsOpen()) {
    why = fmt::format("{} cannot be written ({})", out.Path(), std::strerror(out.Error()));
    return 3;
  }
  errno = 0;
  if (!CopyPieces(in.get(), out.File(), showProgress)) {
    why = fmt::format("copying {} to {} failed ({})", from, out.Path(), ErrnoText());
    return 3;
  }
  if (!out.Commit()) {
    why = fmt::format("{} cannot be replaced ({})", out.Target(), std::strerror(out.Error()));
    return 3;
  }
  return 0;
}

}  // namespace

uint8_t CopyDataFilePair(const char* source, const char* target, const char* name,
                         std::string* why) {
  std::string unused;
  std::string& reason = why ? *why : unused;
  if (myaccess(source) != 1) {
    reason = fmt::format("the folder \"{}\" to copy {} from does not exist", source, name);
    return 2;
  }
  if (myaccess(target) != 1) {
    reason = fmt::format("the folder \"{}\" to copy {} to does not exist", target, name);
    return 1;
  }
  char from[4096];
  char to[4096];
  // The 1995 code read the whole TAB file into the 1,000,000-byte file buffer at once; in
  // pieces, a larger TAB file cannot overrun it.
  std::snprintf(from, sizeof from, "%s/%s.TAB", source, name);
  std::snprintf(to, sizeof to, "%s/%s.TAB", target, name);
  if (const uint8_t result = CopyFileInPieces(from, to, false, reason); result != 0) {
    return result;
  }
  std::snprintf(from, sizeof from, "%s/%s.DAT", source, name);
  std::snprintf(to, sizeof to, "%s/%s.DAT", target, name);
  if (const uint8_t result = CopyFileInPieces(from, to, true, reason); result != 0) {
    return result;
  }
  std::memset(ProcessBuffers.fileBuffer, 0, kCopyPieceBytes);
  return 0;
}
