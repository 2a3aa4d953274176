// The command-line words of the 1995 program: level choice, intro skipping, external
// controllers, the network role and a few 1995 modes. They share argv with the "--"
// options, which each parser ignores of the other.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/game_main.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

NetworkSettingsRecord NetworkSettings;
std::atomic<uint8_t> NetServerFlag{0};
uint8_t NetClientFlag = 0;
// Only the low byte of the level value is kept: "level 300" stores 44.
uint8_t LevelSelectionByte = 0;
uint32_t ExternalControlAddress = 0;

namespace {

constexpr const char* kLocalServerAddress = "127.0.0.1";

enum class Word {
  kNetwork,
  kEditor,
  kRegLevel,
  kLevel,
  kHardDrive,
  kSkipScreens,
  kNoCd,
  kShowVersion,
  kShowVersion2,
  kDetectOff,
  kLangCheck,
  kVio,
  kExtern,
  kVfx1,
  kCc,
  kSpellsEdit,
  kMusic2,
  kClient,
  kServer,
};

struct WordEntry {
  std::string_view text;
  Word word;
  int values;  // arguments the word takes after it
};

// In the 1995 order; the first match acts.
constexpr WordEntry kWords[] = {
    {"network", Word::kNetwork, 0},
    {"editor", Word::kEditor, 0},
    {"reglevel", Word::kRegLevel, 1},
    {"level", Word::kLevel, 1},
    {"harddrive", Word::kHardDrive, 1},
    {"skipscreens", Word::kSkipScreens, 0},
    {"nocd", Word::kNoCd, 0},
    {"showversion", Word::kShowVersion, 0},
    {"showversion2", Word::kShowVersion2, 0},
    {"detectoff", Word::kDetectOff, 0},
    {"langcheck", Word::kLangCheck, 0},
    {"vio", Word::kVio, 2},
    {"extern", Word::kExtern, 1},
    {"VFX1", Word::kVfx1, 0},
    {"cc", Word::kCc, 1},
    {"spellsedit", Word::kSpellsEdit, 0},
    {"music2", Word::kMusic2, 0},
    {"client", Word::kClient, 3},
    {"server", Word::kServer, 1},
};

// What the walk remembers for the steps after it.
struct WalkResult {
  bool noCd = false;
  bool showVersion = false;
  bool showVersion2 = false;
  bool langCheck = false;
  bool spellsEdit = false;
  bool music2 = false;
  bool levelGiven = false;
  int32_t level = 0;
  bool ccGiven = false;
  int32_t cc = 0;
};

// ASCII-only and independent of the C locale, so matching words never depends on the locale's case
// rules.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

// The table entry of an argument: one leading "-" or "/" is dropped, case is ignored.
const WordEntry* FindWord(std::string_view argument) {
  // Only one leading character goes: "/LEVEL" matches, while "--level" keeps a dash and matches
  // nothing. Because sizes must be equal, "showversion" never matches "showversion2", whatever
  // their order in the table.
  if (!argument.empty() && (argument.front() == '-' || argument.front() == '/')) {
    argument.remove_prefix(1);
  }
  for (const WordEntry& entry : kWords) {
    if (EqualIgnoringCase(argument, entry.text)) {
      return &entry;
    }
  }
  return nullptr;
}

// The argv slots that hold the value of a "--" option, found by the option parser's own
// walk; they are never read as 1995 words ("--record_file server" starts no server).
std::vector<bool> OptionValueSlots(int argc, char** argv) {
  std::vector<bool> slots(static_cast<std::size_t>(argc > 0 ? argc : 0), false);
  // Jumping over a value slot keeps it from being tested as an option itself. With argv "prog
  // --record_file server level 3", slot 2 is marked and the walk resumes at slot 3. An argc of 0
  // or less gives an empty vector and no loop.
  for (int i = 1; i + 1 < argc; ++i) {
    if (OptionTakesValue(argv[i])) {
      slots[static_cast<std::size_t>(++i)] = true;
    }
  }
  return slots;
}

int32_t Port(const char* text) {
  const int32_t value = AtoiSaturated(text);
  // Clamped into 0..kMaxPort: "70000" gives 65535 and "-5" gives 0, each with a warning; in-range
  // values pass silently.
  const int32_t port = value < 0 ? 0 : (value > kMaxPort ? kMaxPort : value);
  if (port != value) {
    Log().warn("Port {} is outside 0..{}; using {}", value, kMaxPort, port);
  }
  return port;
}

void SetServerAddress(std::string_view address) {
  // Expects at most kMaxServerAddressLength bytes, which ApplyClient checks and the local address
  // meets; the copy is then always terminated inside the buffer.
  char* target = NetworkSettings.serverAddress;
  std::memcpy(target, address.data(), address.size());
  target[address.size()] = '\0';
}

void ApplyClient(char** values) {
  const std::string_view address = values[0];
  if (address.size() > kMaxServerAddressLength) {
    Log().error("The server address of \"client\" is longer than {} characters; ignored",
                kMaxServerAddressLength);
    return;
  }
  // The flag and settings change only after the length check, so a too-long address leaves both
  // ports and the address as the reset left them.
  NetClientFlag = 1;
  SetServerAddress(address);
  NetworkSettings.controlPort = Port(values[1]);
  NetworkSettings.dataPort = Port(values[2]);
}

void ApplyServer(char** values) {
  NetServerFlag = 1;
  NetClientFlag = 1;
  // Server mode sets the client flag too, uses one port for both control and data, and points the
  // address at this machine.
  NetworkSettings.controlPort = NetworkSettings.dataPort = Port(values[0]);
  SetServerAddress(kLocalServerAddress);
}

void ApplyWord(Word word, char** values, WalkResult& walk) {
  switch (word) {
    // These words are recognized so their values are consumed, as with the one value of
    // "harddrive", but they change nothing.
    case Word::kNetwork:
    case Word::kEditor:
    case Word::kHardDrive:
    case Word::kDetectOff:
      break;
    case Word::kRegLevel:
      RegLevelNumber = AtoiSaturated(values[0]);
      break;
    case Word::kLevel:
      walk.level = AtoiSaturated(values[0]);
      walk.levelGiven = true;
      LevelSelectionByte = static_cast<uint8_t>(walk.level);
      break;
    case Word::kSkipScreens:
      SkipScreens = 1;
      break;
    case Word::kNoCd:
      walk.noCd = true;
      break;
    case Word::kShowVersion:
      walk.showVersion = true;
      break;
    case Word::kShowVersion2:
      walk.showVersion2 = true;
      break;
    case Word::kLangCheck:
      walk.langCheck = true;
      break;
    case Word::kVio:
      // Values are truncated to 16 bits: 70000 stores 4464.
      ExternalControlState.vioParameters[0] = static_cast<uint16_t>(AtoiSaturated(values[0]));
      ExternalControlState.vioParameters[1] = static_cast<uint16_t>(AtoiSaturated(values[1]));
      InitExternalControl(1);
      break;
    case Word::kExtern:
      ExternalControlAddress = static_cast<uint32_t>(AtoiSaturated(values[0]));
      // kept: "%ul" is "%u" followed by a letter l.
      DebugPrintf("External ctrl at %ul\n", ExternalControlAddress);
      InitExternalControl(6);
      break;
    case Word::kVfx1:
      InitExternalControl(2);
      break;
    case Word::kCc:
      walk.ccGiven = true;
      walk.cc = AtoiSaturated(values[0]);
      break;
    case Word::kSpellsEdit:
      walk.spellsEdit = true;
      break;
    case Word::kMusic2:
      walk.music2 = true;
      break;
    case Word::kClient:
      ApplyClient(values);
      break;
    case Word::kServer:
      ApplyServer(values);
      break;
  }
}

WalkResult WalkWords(int argc, char** argv) {
  WalkResult walk;
  const std::vector<bool> optionValues = OptionValueSlots(argc, argv);
  // Slot 0, the program name, is never a word. Later words overwrite earlier ones: "level 3 level
  // 5" leaves 5.
  for (int i = 1; i < argc; ++i) {
    if (optionValues[static_cast<std::size_t>(i)]) {
      continue;
    }
    const WordEntry* entry = FindWord(argv[i]);
    if (entry == nullptr) {
      continue;
    }
    // Too few slots remain for the word's values: for "prog level", i + 1 equals argc 2, so the
    // word is dropped.
    if (i + entry->values >= argc) {
      Log().warn("Command word \"{}\" needs {} value(s) after it; ignored", argv[i], entry->values);
      break;  // what follows are its incomplete values
    }
    // Values start right after the word and are skipped by the step below, so "level server" takes
    // "server" as the level's value and starts no server.
    ApplyWord(entry->word, argv + i + 1, walk);
    i += entry->values;
  }
  return walk;
}

void ApplyAfterWalk(const WalkResult& walk) {
  // The CD probe runs only without "nocd", and before the shared record is zeroed.
  const bool cdAudio = !walk.noCd && ProbeCdTracks();
  // Every parse zeroes the whole of D41A0_0 before the mode bits are set.
  std::memset(static_cast<void*>(&D41A0_0), 0, sizeof D41A0_0);
  if (walk.spellsEdit) {
    GameModeFlags[2] |= 0x10;
  }
  if (cdAudio) {
    GameModeFlags[2] |= 0x40;
  }
  if (walk.levelGiven) {
    GameModeFlags[2] |= 0x80;
  }
  if (walk.showVersion) {
    GameModeFlags[3] |= 0x08;
  }
  if (walk.langCheck) {
    GameModeFlags[3] |= 0x10;
  }
  if (walk.music2) {
    GameModeFlags[3] |= 0x40;
  }
  // kept: only the low byte counts, sign-extended ("level 200" gives -56).
  CurrentLevelNumber = walk.levelGiven ? static_cast<int8_t>(walk.level) : 0;
  // Only the low byte of the "cc" value decides: "cc 256" leaves the bit set, while "cc 1" clears
  // it.
  if (walk.ccGiven && static_cast<uint8_t>(walk.cc) != 0) {
    GameModeFlags[3] &= static_cast<uint8_t>(~0x02);
  }
  // Checked last, so the banner and exit come after every other word has taken effect.
  if (walk.showVersion2) {
    PrintStartupBanner();
    GameShutdown();
    ExitProcess(1);
  }
}

// What the words set, back to the start state of a process: the regression harness runs
// the game many times in one process, and each run must see only its own words.
void ResetWordResults() {
  // Only the bits the walk can set are cleared in GameModeFlags; the others keep whatever earlier
  // code put there.
  NetworkSettings = NetworkSettingsRecord{};
  NetServerFlag = NetClientFlag = 0;
  LevelSelectionByte = 0;
  RegLevelNumber = 0;
  ExternalControlAddress = 0;
  SkipScreens = 0;
  GameModeFlags[2] &= static_cast<uint8_t>(~(0x10 | 0x40 | 0x80));
  GameModeFlags[3] &= static_cast<uint8_t>(~(0x08 | 0x10 | 0x40));
}

}  // namespace

void ParseOriginalCommandLine(int argc, char** argv) {
  ResetWordResults();
  // Runs before the walk, so "vio", "extern" and "VFX1" call InitExternalControl again after it
  // with their own codes.
  InitExternalControl(7);
  ApplyAfterWalk(WalkWords(argc, argv));
}

// True after "client" or "server", or once the network layer sets the server flag itself.
bool NetworkWordsGiven() { return NetServerFlag != 0 || NetClientFlag != 0; }
