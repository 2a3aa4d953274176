// The game's sound start-up and shutdown: the driver files checked, the sound bank loaded
// at the best quality that has one, the SAMPLE handles allocated, the music driver and
// bank installed, and the game-tick source chosen.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/platform/sound_bank.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"

// Starts at the best quality: 44100 Hz per OutputRateOf, and 16-bit because it is at least 1611.
// InitDigitalSound steps down from here through LowerQuality until a bank loads.
uint16_t SoundQualityCode = 1644;
// Stays 0 until ChooseDriverLetter picks a letter, and stays 0 again when the driver is not
// supported.
char MusicDriverLetter = 0;
uint8_t MusicBankNumber = 0;
uint8_t MusicInstalled = 0;

namespace {

// Makes InitSound run only once, until ResetSoundForTests clears it.
bool SoundStarted = false;
// The 19 defaults are set only on the first InitDigitalSound call, so a later call keeps any
// preference changed since.
bool PreferencesLoaded = false;

// One value per preference index, 0 to 18 in order.
constexpr int32_t kDefaultPreferences[19] = {200, 1,   2048, 100, 16, 100, 655, 0, 0, 1,
                                             0,   120, 8,    127, 1,  0,   2,   1, 1};

// The 1995 start-up printed its progress only with the verbose mode word.
void StartupText(const char* text) {
  // Bit 0x01 of mode word 1 turns the progress text on.
  if ((GameModeFlags[1] & 0x01) != 0) {
    DebugPrintf("%s", text);
  }
}

bool FolderExists(const std::string& path) {
  // An empty path counts as absent without asking the file system; IsDirectory must answer exactly
  // 1.
  return !path.empty() && IsDirectory(ResolveDataPath(path).c_str()) == 1;
}

// The value of an environment entry "NAME=value" (any letter case), null when absent.
const char* EnvironmentValue(const char* name) {
  const size_t length = std::strlen(name);
  // Walks the table up to its null entry. The name must be followed at once by '=', so looking up
  // MDSOUND does not match an entry MDSOUNDX=....
  for (const char* const* entry = DosEnvironmentTable; *entry != nullptr; ++entry) {
    if (strncasecmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

// An environment entry naming a driver file replaces the INI's driver.
void ApplyEnvironmentDriver(const char* name, AilIniRecord& record) {
  const char* value = EnvironmentValue(name);
  if (value == nullptr) {
    return;
  }
  char driver[260] = {};
  unsigned io = 0;
  int irq = -1, dma8 = -1, dma16 = -1;
  // Only the driver name is needed. For example, "DRV.MDI 220 5" gives driverName DRV.MDI, io
  // 0x220 (read as hex) and irq 5, with both DMA values left at -1. An empty value matches nothing
  // and leaves the record untouched.
  if (std::sscanf(value, "%259s %x %d %d %d", driver, &io, &irq, &dma8, &dma16) >= 1) {
    record.driverName = driver;
    record.driverPath = ResolveDataPath(FindDataFileIn(ResolvedGameFolder, "SOUND", driver));
    record.io = int32_t(io);
    record.irq = irq;
    record.dma8 = dma8;
    record.dma16 = dma16;
  }
}

bool DriverIsNone(const AilIniRecord& record) {
  // Five bytes include the terminator, so "None" or "NONE" matches, but a longer name such as
  // "Nonesuch" does not.
  return strncasecmp(record.driverName.c_str(), "None", 5) == 0;
}

void EndDigitalSound() {
  // The library is shut down here only when no music device is flagged, because music shares it.
  if (FrontEndData.musicDevice == 0) {
    AIL_shutdown();
  }
  FrontEndData.digitalSound = 0;
  FrontEndData.soundOn = 0;
}

// The next lower quality to try after `code` fails to load; 0 gives up.
uint16_t LowerQuality(uint16_t code) {
  // The order tried is 1644, 1622, 822, 1611, 811, 800, so 822 comes before 1611. After 800, or
  // for an unknown code, the answer is 0.
  switch (code) {
    case 1644:
      return 1622;
    case 1622:
      return 822;
    case 822:
      return 1611;
    case 1611:
      return 811;
    case 811:
      return 800;
    default:
      return 0;
  }
}

// Every other code, for example 1611, 811 or 800, falls to 11025 Hz.
int32_t OutputRateOf(uint16_t code) {
  switch (code) {
    case 822:
    case 1622:
      return 22050;
    case 1644:
      return 44100;
    default:
      return 11025;
  }
}

bool IsDriverName(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (strcasecmp(name.c_str(), candidate) == 0) {
      return true;
    }
  }
  return false;
}

// The music driver letter from the driver file's name, else from the driver type; 0 when
// the driver is not supported.
char ChooseDriverLetter(const std::string& name) {
  // These driver names are taken as FM and get 'f'.
  if (IsDriverName(name, {"ADLIB.MDI", "ADLIBG.MDI", "OPL3.MDI", "PAS.MDI", "PASPLUS.MDI",
                          "SBLASTER.MDI", "SBPRO1.MDI", "SBPRO2.MDI", "ESFM.MDI"})) {
    return 'f';
  }
  // The bank file is only opened and closed. When it cannot be opened, the AWE32 driver is used as
  // General MIDI ('g').
  if (IsDriverName(name, {"SBAWE32.MDI"})) {
    // Only opened: the driver counts as AWE32 when its bank file is there.
    char path[64];
    std::snprintf(path, sizeof path, "sound//%s.sbk", "Brackfin");
    if (FILE* bank = myopen(path, kOpenRead)) {
      std::fclose(bank);
      Awe32BankLoaded = true;
      return 'w';
    }
    return 'g';
  }
  if (IsDriverName(name, {"MPU401.MDI", "SNDSCAPE.MDI"})) {
    return 'g';
  }
  if (IsDriverName(name, {"MT32MPU.MDI"})) {
    return 'r';
  }
  // A name not listed falls back on the installed driver's type: type 0 gives 'g', types 1 and 2
  // give 'f', and any other type is unsupported.
  switch (AIL_MDI_driver_type(MusicDriver)) {
    case 0:
      return 'g';
    case 1:
    case 2:
      return 'f';
    default:
      return 0;
  }
}

// Clears only the two flags; the caller decides about the driver and the library.
void EndMusicDevice() {
  FrontEndData.musicDevice = 0;
  FrontEndData.musicOn = 0;
}

// What the start-up got, for whoever wonders why a game is silent.
void LogSoundStarted() {
  // Effects count as started only when the digital path is ready and a bank is held; 0xFF means no
  // bank.
  if (FrontEndData.digitalReady != 0 && FrontEndData.soundBank != 0xFF) {
    Log().info("Sound effects started: SOUND.DAT bank {} ({} sounds) at quality {}, {} Hz",
               FrontEndData.soundBank, SoundBankSampleCount, SoundQualityCode, SoundOutputRate);
  } else {
    Log().info("Sound effects off");
  }
  if (FrontEndData.musicDevice != 0 && MusicInstalled != 0) {
    Log().info("Music started: a MUSIC.DAT bank of {} tracks for driver '{}'",
               CurrentMusicBank().trackCount, MusicDriverLetter);
  } else {
    Log().info("Music off");
  }
}

}  // namespace

void InitDigitalSound() {
  // The folder and the channel count are fixed even when digital sound is off.
  SoundFolder = ResolveDataPath(ResolvedGameFolder + "/SOUND");
  const int n = SampleChannelCount();
  if (FrontEndData.digitalSound == 0) {
    return;
  }
  // Quality code 0 means no digital sound at all.
  if (SoundQualityCode == 0) {
    EndDigitalSound();
    return;
  }
  if (!PreferencesLoaded) {
    PreferencesLoaded = true;
    for (int i = 0; i < 19; ++i) {
      AIL_set_preference(i, kDefaultPreferences[i]);
    }
  }
  // Without the sound folder, music goes down as well: through ShutdownMusic when it is installed,
  // otherwise by clearing its flags and shutting the library down.
  if (!FolderExists(SoundFolder)) {
    FrontEndData.digitalSound = 0;
    FrontEndData.soundOn = 0;
    if (FrontEndData.musicDevice != 0 && MusicInstalled != 0) {
      ShutdownMusic();
    } else {
      EndMusicDevice();
      AIL_shutdown();
    }
    return;
  }
  const std::string iniPath = SoundFolder + "/DIG.INI";
  AilDigitalDriver* probe = nullptr;
  // The MDSOUND environment entry overrides the INI's driver even when the INI read failed, but a
  // failed read still ends digital sound below.
  const bool iniRead = AIL_API_read_INI(&DigitalIni, iniPath.c_str());
  ApplyEnvironmentDriver("MDSOUND", DigitalIni);
  if (!iniRead || DriverIsNone(DigitalIni) || AIL_install_DIG_INI(iniPath.c_str(), &probe) != 0) {
    EndDigitalSound();
    return;
  }
  // The first installation only proves the driver file is there.
  AIL_uninstall_DIG_driver(probe);

  // The bank of the level to come, or the first one before any was loaded.
  const uint8_t bank = FrontEndData.soundBank == 0xFF ? 0 : FrontEndData.soundBank;
  // LoadSoundBank returns true on failure, and each failure drops one quality step. For example,
  // if 1644 (column 0) fails, 1622 (column 1) is tried next, then 822 (column 3).
  while (LoadSoundBank(bank)) {
    SoundQualityCode = LowerQuality(SoundQualityCode);
    if (SoundQualityCode == 0) {
      EndDigitalSound();
      DebugPrintf("\nCould not load any digital samples\n");
      return;
    }
  }
  // The rate and sample width follow the quality that actually loaded, not the one first asked
  // for.
  SoundOutputRate = OutputRateOf(SoundQualityCode);
  SoundOutput16Bit = SoundQualityCode >= 1611;
  const int32_t sixteen = SoundOutput16Bit ? 1 : 0;
  // Preference 4 gets one more than the channel count, and preferences 8 and 9 both carry the
  // 16-bit choice.
  for (const auto& [index, value] : {std::pair{0, 200},
                                     {1, SoundOutputRate},
                                     {3, 100},
                                     {4, n + 1},
                                     {5, 127},
                                     {6, 655},
                                     {7, 1},
                                     {8, sixteen},
                                     {9, sixteen}}) {
    AIL_set_preference(index, value);
  }
  // The real install uses the port, interrupt and DMA values of the INI, or of the environment
  // entry when one overrode them.
  DigitalDriver = AIL_install_DIG_driver_file(
      DigitalIni.driverPath.c_str(),
      {DigitalIni.io, DigitalIni.irq, DigitalIni.dma8, DigitalIni.dma16});
  if (DigitalDriver == nullptr) {
    EndDigitalSound();
    return;
  }
  // The effect table is sized for n channels even if fewer handles are allocated below.
  SizeChannelEffectTable(n);
  GameSamples.clear();
  for (int i = 0; i < n; ++i) {
    SAMPLE* sample = AIL_allocate_sample_handle(DigitalDriver);
    if (sample == nullptr) {
      // Allocation stops at the first failure, which leaves GameSamples with fewer than n handles.
      break;
    }
    // A handle's channel equals its index in GameSamples. Each fresh handle starts with no owner
    // and no HQ buffer or signature.
    sample->channel = i;
    sample->ownerKey = 0;
    sample->hqBuffer.clear();
    sample->hqSignatureLength = 0;
    sample->hqSource = nullptr;
    GameSamples.push_back(sample);
  }
  // Set only once the driver and handles exist; InitMusic and LogSoundStarted test it.
  FrontEndData.digitalReady = 1;
  SetDigitalVolume(DigitalVolume);
}

void InitMusic() {
  // Timbres and the GTL prefix come from the CD folder, while MDI.INI is read from the game
  // folder.
  MusicSoundFolder = ResolveDataPath(ResolvedCdFolder + "/SOUND");
  const std::string gameSoundFolder = ResolveDataPath(ResolvedGameFolder + "/SOUND");
  if (FrontEndData.musicDevice == 0) {
    return;
  }
  for (const auto& [index, value] :
       {std::pair{11, 120}, {12, 1}, {13, 127}, {14, 1}, {15, 0}, {16, 12}}) {
    AIL_set_preference(index, value);
  }
  // For example, a CD folder C gives the prefix C/SOUND/SAMPLE.
  AIL_set_GTL_filename_prefix((MusicSoundFolder + "/SAMPLE").c_str());
  // A missing CD sound folder ends digital sound as well. The library is shut down unless music is
  // already installed.
  if (!FolderExists(MusicSoundFolder)) {
    EndMusicDevice();
    if (FrontEndData.digitalReady != 0) {
      StopAllSamples();
      if (MusicInstalled == 0) {
        AIL_shutdown();
      }
      SoundBankSampleCount = 0;
      FrontEndData.digitalSound = 0;
      FrontEndData.soundOn = 0;
      FrontEndData.digitalReady = 0;
    } else {
      FrontEndData.digitalSound = 0;
      FrontEndData.soundOn = 0;
      AIL_shutdown();
    }
    return;
  }
  const std::string iniPath = gameSoundFolder + "/MDI.INI";
  const bool iniRead = AIL_API_read_INI(&MusicIni, iniPath.c_str());
  ApplyEnvironmentDriver("MDMUSIC", MusicIni);
  // The MDMUSIC environment entry overrides the INI's driver, as MDSOUND does for digital sound.
  if (!iniRead || DriverIsNone(MusicIni) ||
      AIL_install_MDI_INI(iniPath.c_str(), &MusicDriver) != 0) {
    EndMusicDevice();
    // The library stays up while digital sound still uses it.
    if (FrontEndData.digitalSound == 0) {
      AIL_shutdown();
    }
    return;
  }
  MusicSequence = AIL_allocate_sequence_handle(MusicDriver);
  MusicDriverLetter = ChooseDriverLetter(MusicIni.driverName);
  if (MusicDriverLetter == 0) {
    AIL_uninstall_MDI_driver(MusicDriver);
    EndMusicDevice();
    DebugPrintf("\nError driver not supported\n");
    return;
  }
  // LoadMusicBank returns false on success, and that marks music as installed.
  if (!LoadMusicBank(MusicBankNumber) || FrontEndData.musicDevice == 0) {
    MusicInstalled = 1;
    return;
  }
  // A failed bank load uninstalls the driver, and shuts the library down too when digital sound is
  // off.
  AIL_uninstall_MDI_driver(MusicDriver);
  if (FrontEndData.digitalSound == 0) {
    AIL_shutdown();
  }
  EndMusicDevice();
  DebugPrintf("\nError opening music files\n");
}

void InitSound() {
  if (SoundStarted) {
    return;
  }
  SoundStarted = true;
  // Bit 0x40 of mode word 0, or a packed data file, switches every sound flag off without touching
  // any driver.
  if ((GameModeFlags[0] & 0x40) != 0 || !PackedDataFile.empty()) {
    StartupText("Sound Disabled");
    FrontEndData.musicOn = 0;
    FrontEndData.soundOn = 0;
    FrontEndData.musicDevice = 0;
    FrontEndData.digitalSound = 0;
  } else {
    StartupText("Initialise Sound");
    InitDigitalSound();
    InitMusic();
    if (!SoundBankMemory) {
      DebugPrintf("ERROR: NOT ENOUGH MEMORY FOR SOUNDS\n");
    }
    // Bit 0x40 of mode word 3 loads music bank 1 after the bank InitMusic loaded.
    if ((GameModeFlags[3] & 0x40) != 0) {
      LoadMusicBank(1);
    }
  }
  LogSoundStarted();
  // The tick source starts in either case; its argument says whether any sound came up.
  const bool on = FrontEndData.digitalSound != 0 || FrontEndData.musicDevice != 0;
  StartTickSource(on);
  // With no sound at all, a CD track flagged by bit 0x40 of mode word 2 is stopped and the flag
  // cleared.
  if (!on && (GameModeFlags[2] & 0x40) != 0) {
    StopCdTrack();
    GameModeFlags[2] &= uint8_t(~0x40);
  }
}

void ShutdownMusic() {
  if (MusicInstalled == 0) {
    return;
  }
  // The sequence is ended only while it is playing.
  if (MusicSequence != nullptr && AIL_sequence_status(MusicSequence) == kAilPlaying) {
    AIL_end_sequence(MusicSequence);
  }
  Awe32BankLoaded = false;
  // The library is shut down here only when digital sound is not ready to use it.
  if (FrontEndData.digitalReady == 0) {
    AIL_shutdown();
  }
  ForgetMusicBank();
  EndMusicDevice();
  MusicInstalled = 0;
}

void ShutdownSound() {
  // The tick timer is released before music and samples are torn down.
  if (TickTimerActive) {
    ReleaseTickTimer();
  }
  ShutdownMusic();
  if (FrontEndData.digitalSound != 0) {
    StopAllSamples();
    // ShutdownMusic has left MusicInstalled at 0, so on this path the library is always shut down.
    if (MusicInstalled == 0) {
      AIL_shutdown();
    }
    FrontEndData.digitalSound = 0;
    FrontEndData.soundOn = 0;
  }
}

void CopySoundEnableFlagsToOptions() {
  // Each option follows its availability flag: on when the device is present, off when it is not.
  FrontEndData.soundOn = FrontEndData.digitalSound;
  FrontEndData.musicOn = FrontEndData.musicDevice;
}

SoundSwitches CurrentSoundSwitches() {
  SoundSwitches switches;
  switches.digitalSound = FrontEndData.digitalSound != 0;
  switches.musicDevice = FrontEndData.musicDevice != 0;
  switches.musicOn = FrontEndData.musicOn != 0;
  switches.musicInstalled = MusicInstalled != 0;
  return switches;
}

// Puts every global of the sound start-up back to its initial value, uninstalling drivers from the
// last slot down, so that InitSound runs again in full.
void ResetSoundForTests() {
  ResetGameSoundForTests();
  ReleaseTickTimer();
  StopTickThread();
  TickThreadActive = false;
  for (int slot = kAilDriverSlots - 1; slot >= 0; --slot) {
    AIL_uninstall_driver(AilDriverSlots[slot].get());
  }
  AIL_release_all_timers();
  mixer_detail::ResetChannelTables();
  GameSamples.clear();
  DigitalDriver = nullptr;
  MusicDriver = nullptr;
  MusicSequence = nullptr;
  DigitalIni = {};
  MusicIni = {};
  AilPreferences = {};
  AilGtlPrefix.clear();
  // Resets to 22050 Hz; the start-up itself sets the rate from the quality that loads.
  SoundOutputRate = 22050;
  SoundOutput16Bit = false;
  SoundFolder.clear();
  MusicSoundFolder.clear();
  Awe32BankLoaded = false;
  SoundBankData.clear();
  SoundBankData.shrink_to_fit();
  SoundBank = {};
  SoundBankSampleCount = 0;
  SoundBankMemory = true;
  FrontEndData = {};
  InGameSoundState = 0;
  SoundQualityCode = 1644;
  MusicDriverLetter = 0;
  MusicBankNumber = 0;
  MusicInstalled = 0;
  SoundStarted = false;
  PreferencesLoaded = false;
}
