// The eight player records at a level start: identity, views and message state to their
// defaults, the join command for the first turn, the wizard names, and each spell book
// rebuilt from the level's wizard settings. A single-player campaign carries its spell
// progress from level to level; a network game starts every level from the settings.
#include <cstddef>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/core/wizard_names.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/shell_services.h"
#include "engine/world/update_all_things.h"

namespace {

// The count of spell kinds; every per-kind array that the loop in InitPlayerRecord walks is
// indexed 0 to 25.
constexpr int kSpellKinds = 26;
// The lobby's choice byte v (0-7) to the name index.
constexpr int kNetworkNameOrder[8] = {0, 2, 1, 4, 5, 6, 3, 7};

// A span of a PlayerRecord by offsets, end exclusive.
struct Span {
  std::size_t begin;
  std::size_t end;
};
// Every span below is measured from the start of PlayerRecord. That is the base Restore adds, so
// the WizardRecord and SpellBook offsets are summed onto it.
constexpr std::size_t kWizard = offsetof(PlayerRecord, dword_0x3E6_2BE4_12228);
constexpr std::size_t kBook = kWizard + offsetof(WizardRecord, str_611);
// The 26 owned-spell bytes (1999 to 2025), one per kind. These are kept across a level start in
// every game mode, though SpellEnabledFor reads them only outside a network game.
constexpr Span kOwnedSpells = {kBook + offsetof(SpellBook, array_0x3E9_1001x),
                               kBook + offsetof(SpellBook, array_0x403_1027x)};
// The four bytes of dword_0x018_2BDE_11254, carried over in every game mode.
constexpr Span kCarriedDword = {offsetof(PlayerRecord, dword_0x018_2BDE_11254),
                                offsetof(PlayerRecord, dword_0x018_2BDE_11254) + 4};
// Kept in a single-player game: experience, the spells of 0x3B5, the spell levels and the
// array after them.
constexpr Span kSinglePlayerSpans[] = {
    {kBook + offsetof(SpellBook, array_0x263_611x),
     kBook + offsetof(SpellBook, spellsExperience_0x2CB_715x)},
    {kBook + offsetof(SpellBook, array_0x3B5_949x), kBook + offsetof(SpellBook, array_0x3CF_975x)},
    {kBook + offsetof(SpellBook, array_0x41D_1053z),
     kBook + offsetof(SpellBook, SpellIndexLeft_0x451_1105)},
};
// These pin the layout: if a member moves, compilation stops instead of copying the wrong bytes.
// The spans are 26, 104, 26 and 52 bytes long.
static_assert(kOwnedSpells.begin == 1999 && kOwnedSpells.end == 2025);
static_assert(kSinglePlayerSpans[0].begin == 1609 && kSinglePlayerSpans[0].end == 1713);
static_assert(kSinglePlayerSpans[1].begin == 1947 && kSinglePlayerSpans[1].end == 1973);
static_assert(kSinglePlayerSpans[2].begin == 2051 && kSinglePlayerSpans[2].end == 2103);

// Both records share the layout, so the same offsets address the same members. The span must lie
// inside PlayerRecord.
void Restore(PlayerRecord& record, const PlayerRecord& copy, Span span) {
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + span.begin,
              reinterpret_cast<const uint8_t*>(&copy) + span.begin, span.end - span.begin);
}

// The experience threshold of level `level` of spell kind `kind` (the u32 at 18 + 26 x level
// of the kind's 80-byte record).
uint32_t SpellThreshold(int kind, int level) {
  // memcpy reads the u32 wherever it lies in the entry, with no alignment required, and in host
  // byte order.
  uint32_t value = 0;
  std::memcpy(&value, SpellLevelEntry(kind, level) + kSpellLevelThreshold, sizeof value);
  return value;
}

// The inverse of SpellBookSetup. The sizes come from the setup's arrays, so exactly the recorded
// bytes are overlaid.
void ApplySetup(SpellBook& book, const RecordedPlayerSetup& setup) {
  std::memcpy(book.array_0x333_819x.SpellEnabled, setup.spellEnabled, sizeof setup.spellEnabled);
  std::memcpy(book.array_0x39B_923x.SpellIndex, setup.quickSlots, sizeof setup.quickSlots);
  std::memcpy(book.array_0x41D_1053z.SpellIndex, setup.spellLevels, sizeof setup.spellLevels);
  std::memcpy(book.array_0x263_611x.dword, setup.experience, sizeof setup.experience);
}

// Rules in order. A computer wizard needs the spell to be starting and not blocked. For a human,
// blocked always wins. A network game uses only the starting flag. Single player uses ownership,
// plus the starting flag on level 0 or when GameModeFlags[2] bit 0x80 is set. For example, on
// single-player level 3 a starting but unowned kind stays off.
bool SpellEnabledFor(bool computer, const WizardMapSettings& settings, const SpellBook& book,
                     int kind) {
  const uint8_t blocked = settings.BlockedSpells_0x36115x[kind];
  const uint8_t starting = settings.StartingSpells_0x360E1x[kind];
  if (computer) {
    return starting != 0 && blocked == 0;
  }
  if (blocked != 0) {
    return false;
  }
  if (MultiplayerGame()) {
    return starting != 0;
  }
  // InitPlayerRecord calls this before it sets the kind's owned byte, so this reads the value kept
  // from the previous level. Ownership therefore only accumulates across a campaign.
  const bool owned = book.array_0x3E9_1001x.SpellIndex[kind] != 0;
  if ((GameModeFlags[2] & 0x80) || CurrentLevelNumber == 0) {
    return owned || starting != 0;
  }
  return owned;
}

}  // namespace

// Captures the four arrays that ApplySetup puts back, after InitPlayerRecord has built the book.
RecordedPlayerSetup SpellBookSetup(const SpellBook& book) {
  RecordedPlayerSetup setup{};
  std::memcpy(setup.spellEnabled, book.array_0x333_819x.SpellEnabled, sizeof setup.spellEnabled);
  std::memcpy(setup.quickSlots, book.array_0x39B_923x.SpellIndex, sizeof setup.quickSlots);
  std::memcpy(setup.spellLevels, book.array_0x41D_1053z.SpellIndex, sizeof setup.spellLevels);
  std::memcpy(setup.experience, book.array_0x263_611x.dword, sizeof setup.experience);
  return setup;
}

void ResetPlayerRecords() {
  const bool single = !MultiplayerGame();
  for (int i = 0; i < static_cast<int>(kPlayerSlots); ++i) {
    PlayerInput& input = D41A0_0.playerInputs_0x6E3E[i];
    input = PlayerInput{};
    PlayerRecord& record = D41A0_0.array_0x2BDE[i];
    // The whole record is copied before the memset, because Restore takes the kept bytes from this
    // copy.
    const PlayerRecord copy = record;
    std::memset(&record, 0, sizeof record);
    Restore(record, copy, kOwnedSpells);
    if (single) {
      for (const Span& span : kSinglePlayerSpans) {
        Restore(record, copy, span);
      }
    }
    Restore(record, copy, kCarriedDword);
    input.PlayerAction_byte0 = 1;  // join: the first turn respawns every wizard
    // Each record holds its own slot number.
    record.word_0x007_2BE4_11237 = static_cast<uint16_t>(i);
    // In single player, every slot but the one at LevelIndex_0xc becomes a computer wizard, which
    // InitPlayerRecord reads. In a network game the flag keeps the zero from the memset.
    if (single && i != D41A0_0.LevelIndex_0xc) {
      record.IsAiPlayer_0x009_2BE4_11239 = 1;
    }
    // This is the view index that FollowedView reads: 32 names the last of the 33 view records.
    // The loop below copies record 0's axis and fov into records 1 to 32.
    record.word_0x010_2BDE_11246 = 32;
    record.struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov = 128;
    record.byte_0x3E1_2BE4_12223 = 2;
    record.ActPlayerIndex_0x00e_2BDE_11244 = 31;
    for (int v = 1; v <= 32; ++v) {
      record.struct_0x1d1_2BDE_11695[v].axis_2BDE_11695 =
          record.struct_0x1d1_2BDE_11695[0].axis_2BDE_11695;
      record.struct_0x1d1_2BDE_11695[v].rotation__2BDE_11701.fov =
          record.struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov;
    }
    // The name index defaults to the slot. A lobby byte outside 0-7, including any negative one,
    // leaves it there.
    int nameIndex = i;
    if (!single) {
      const int8_t choice = LobbyChoiceByte(i);
      record.dword_0x3E6_2BE4_12228.byte_0x1C0_448 = static_cast<uint8_t>(choice);
      if (choice >= 0 && choice < 8) {
        nameIndex = kNetworkNameOrder[choice];
      }
    }
    // At most one byte less than the field is copied. The record was zeroed above, so the last
    // byte stays zero.
    std::strncpy(record.WizardName_0x39f_2BFA_12157, kWizardNames[nameIndex],
                 sizeof record.WizardName_0x39f_2BFA_12157 - 1);
    // At a level start the settings slot and the record slot are the same.
    InitPlayerRecord(i, i);
  }
}

// In a network game every record reads settings slot 0. In single player each record reads its
// settingsSlot entry.
void InitPlayerRecord(int32_t settingsSlot, int32_t recordSlot) {
  PlayerRecord& record = D41A0_0.array_0x2BDE[recordSlot];
  SpellBook& book = record.dword_0x3E6_2BE4_12228.str_611;
  WizardMapSettings& settings =
      D41A0_0.str_2FECE.WizardMapSettings_0x360D2[MultiplayerGame() ? 0 : settingsSlot];
  // These are cleared before a recorded setup is overlaid. The loop only sets enabled flags, so a
  // flag a playback sets for a kind the loop skips stays set.
  std::memset(book.array_0x333_819x.SpellEnabled, 0, sizeof book.array_0x333_819x.SpellEnabled);
  std::memset(book.array_0x403_1027x.SpellIndex, 0, sizeof book.array_0x403_1027x.SpellIndex);
  std::memset(book.array_0x437_1079x.SpellIndex, 0, sizeof book.array_0x437_1079x.SpellIndex);
  book.SpellIndexLeft_0x451_1105 = -1;
  book.SpellIndexRight_0x453_1107 = -1;
  if (RecordingIsPlaying()) {
    RecordedPlayerSetup recorded{};
    if (GetRecordedPlayer(CurrentLevelNumber, recordSlot, recorded)) {
      ApplySetup(book, recorded);
    }
  }
  // This is set by ResetPlayerRecords for single-player slots other than LevelIndex_0xc.
  const bool computer = record.IsAiPlayer_0x009_2BE4_11239 == 1;
  uint8_t enabledCount = 0;
  for (int k = 0; k < kSpellKinds; ++k) {
    uint8_t level = settings.byte_0x360FBx[k];
    // Levels above 2 are clamped, and the clamped value is written back into the level's settings.
    if (level > 2) {
      settings.byte_0x360FBx[k] = 2;
      level = 2;
    }
    uint8_t& spellLevel = book.array_0x41D_1053z.SpellIndex[k];
    if (computer) {
      spellLevel = level;
    } else if ((GameModeFlags[0] & 0x18) && spellLevel < level) {
      spellLevel = level;
      book.array_0x263_611x.dword[k] = SpellThreshold(k, level) + 1;
    }
    // enabledCount never exceeds k, so the quick slot written below has already had its 255 and
    // keeps its new value. The first n slots end up holding 0 to n-1.
    book.array_0x39B_923x.SpellIndex[k] = 255;
    if (computer) {
      book.array_0x3CF_975x.SpellIndex[k] = settings.BlockedSpells_0x36115x[k];
    }
    if (!SpellEnabledFor(computer, settings, book, k)) {
      continue;
    }
    book.array_0x333_819x.SpellEnabled[k] = 1;
    book.array_0x3E9_1001x.SpellIndex[k] = 1;
    // The first enabled kind goes to the left hand and the second to the right. A hand stays -1
    // when fewer kinds are enabled.
    if (book.SpellIndexLeft_0x451_1105 == -1) {
      book.SpellIndexLeft_0x451_1105 = static_cast<int16_t>(k);
    } else if (book.SpellIndexRight_0x453_1107 == -1) {
      book.SpellIndexRight_0x453_1107 = static_cast<int16_t>(k);
    }
    book.array_0x39B_923x.SpellIndex[enabledCount] = enabledCount;
    ++enabledCount;
  }
  // The book is stored as it stands after the loop, so a playback overlays exactly these values.
  if (RecordingIsRecording()) {
    RecordPlayerSetup(CurrentLevelNumber, recordSlot, SpellBookSetup(book));
  }
}
