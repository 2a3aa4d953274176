// The spell book of a wizard's record: the kind bits of the spell table, experience and
// levels, the level values a spell object takes, and the objects the book holds.
#include <algorithm>
#include <string>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "regression/harness.h"

namespace {

// Bit set in a held spell object's struct_byte_0xc_12_15 by CreateHeldSpellObject and
// GiveAllSpells; GiveAllSpells clears it again on every thing of type 11.
constexpr uint32_t kSpellObjectHidden = 0x1;
// Bit of LevelRunFlags that makes SpellAwardExperience return 0 before it touches any book.
constexpr uint8_t kRunFlagNoExperience = 0x04;
constexpr int kLevelUpText = 159;
// A spell's name text is this number plus its kind, so kind 3 reads text 163.
constexpr int kFirstSpellNameText = 160;
// Creation id of kind 0 for GiveAllSpells; each kind adds 32, so kind 2 uses 0x2321A0 + 64 =
// 0x2321E0.
constexpr uint32_t kFirstSpellCreationId = 0x2321A0;
// Thing type of spell objects, the creation class passed to CreateFromCreationRow, and the marker
// type counted in CountPlacedSpellObjects.
constexpr int kSpellClass = 15;

// CheatsAllowed lifts the cap of 7 on kind 2's earned experience; FreeSpells makes
// SetSpellThingLevel write upkeep 0 and a per-duration cost of 1.
bool CheatsAllowed() { return (GameModeFlags[1] & 0x80) != 0; }
bool FreeSpells() { return (GameModeFlags[2] & 0x20) != 0; }

// Experience is stored unsigned, so sums wrap modulo 2^32 and are read back signed: 0xFFFFFFFF + 2
// gives 1, and 0x7FFFFFFF + 1 reads as -2^31.
int32_t AsSigned(uint32_t value) { return static_cast<int32_t>(value); }
uint32_t WrappingSum(uint32_t a, uint32_t b) { return a + b; }

// A spell counts as known when its byte in array_0x3E9_1001x is nonzero, or when its slot names a
// live object of that kind.
bool KnowsOrHolds(const SpellBook& book, int kind) {
  return book.array_0x3E9_1001x.SpellIndex[kind] != 0 || HeldSpellObject(book, kind) != nullptr;
}

// The level-up text: text 159 with the spell's name where its first "%s" stands.
std::string LevelUpText(int kind) {
  // gameText may return null; both pointers are checked before use, and a missing format gives
  // empty text.
  const char* format = UiServices.gameText(kLevelUpText);
  const char* name = UiServices.gameText(kFirstSpellNameText + kind);
  std::string text;
  bool nameUsed = false;
  // mend: the text went to printf as its format, so any other conversion read arguments that
  // were never passed. Only the first "%s" and "%%" mean anything now.
  for (const char* p = format ? format : ""; *p != '\0'; ++p) {
    // Trace: with the format Level %s! 100%% and the name Fire, the result is Level Fire! 100%,
    // and any second %s is copied as it stands.
    if (p[0] == '%' && p[1] == '%') {
      text += '%';
      // This skips the second character of the pair, and the loop's ++p then moves past it.
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !nameUsed) {
      text += name ? name : "";
      nameUsed = true;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

void AnnounceLevel(const WizardRecord& wizard, int kind) {
  UiServices.showPlayerMessage(LevelUpText(kind).c_str(), 5, 200);
  // Sound 61 is requested for the wizard's colour index, narrowed to 16 bits.
  RequestThingSound(0, static_cast<int16_t>(wizard.playerColorIndex_0x38_56), 61);
}

// The level the notify rule of SpellUpdateLevel allows a message for.
bool MayAnnounce(const SpellBook& book, int kind) {
  // Kind 25 is announced only while CaveLevel is nonzero; every other kind only has to be known or
  // held.
  return KnowsOrHolds(book, kind) && (CaveLevel != 0 || kind != 25);
}

void LimitCastleExperience(SpellBook& book) {
  // The signed read leaves a wrapped, negative count alone; only values above 7 are lowered.
  if (!CheatsAllowed() && AsSigned(book.spellsExperience_0x2CB_715x[2]) > 7) {
    book.spellsExperience_0x2CB_715x[2] = 7;
  }
}

// The total is the base in array_0x263_611x, which a merge writes, plus the earned count in
// spellsExperience_0x2CB_715x. The sum wraps and is then read signed.
int32_t TotalExperience(const SpellBook& book, int kind) {
  return AsSigned(
      WrappingSum(book.array_0x263_611x.dword[kind], book.spellsExperience_0x2CB_715x[kind]));
}

// The castle ladder of spell 2's cost by the castle's level.
int32_t CastleLadder(uint32_t castleLevel) {
  constexpr int32_t kLadder[] = {1000, 10000, 20000, 40000, 80000, 160000, 320000};
  // Castle levels 0 to 6 pick a value, so level 3 gives 40000. Level 7 or more gives -1, which
  // SpellValueByLevel turns into 300000000.
  return castleLevel < std::size(kLadder) ? kLadder[castleLevel] : -1;
}

// The object is created at the wizard's array_0x4C_76 and hidden. The wizard's thing index goes in
// word_0x28_40, so SetSpellThingLevel can find the owner. The result is null when creation fails.
Thing* CreateHeldSpellObject(int kind, Thing& wizard) {
  Thing* object =
      CreateFromCreationRow(kSpellClass, static_cast<unsigned>(kind), wizard.array_0x4C_76);
  if (object) {
    object->struct_byte_0xc_12_15 |= kSpellObjectHidden;
    object->word_0x28_40 = static_cast<uint16_t>(ThingIndex(&wizard));
  }
  return object;
}

// The book's slot of `kind` names the object (0: none).
void SetSpellSlot(SpellBook& book, int kind, const Thing* object) {
  // Index 0 means an empty slot. HeldSpellObject also treats a slot as empty when its thing is no
  // longer a spell object of this kind.
  book.array_0x333_819x.SpellEnabled[kind] = object ? static_cast<uint16_t>(ThingIndex(object)) : 0;
}

uint8_t HandSubLevel(const SpellBook& book, int16_t hand) {
  const int kind = HandSpell(hand);
  // kept: an empty hand reads the byte before the chosen levels: spell 25's current level.
  return kind < 0 ? book.array_0x41D_1053z.SpellIndex[25] : book.array_0x437_1079x.SpellIndex[kind];
}

// Rebuilds the per-kind counts in D41A0_0.str_0x364D2. A spell marker in the level's thing list is
// counted only when the book neither holds its kind in a slot nor marks it in array_0x3E9_1001x.
void CountPlacedSpellObjects(const SpellBook& book) {
  auto& counts = D41A0_0.str_0x364D2;
  // All counters are zeroed first, so calling again recomputes the counts instead of adding to
  // them.
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    counts.dword_0x364D6[kind] = 0;
  }
  for (const LevelThingEntry& entry : D41A0_0.str_2FECE.array_0x30311) {
    const int kind = entry.subtype_0x30311;
    // mend: a marker of model 26 or more counted past the 26 counters.
    if (entry.type_0x30311 == kSpellClass && IsSpellKind(kind) &&
        book.array_0x333_819x.SpellEnabled[kind] == 0 &&
        book.array_0x3E9_1001x.SpellIndex[kind] == 0) {
      ++counts.dword_0x364D6[kind];
    }
  }
}

}  // namespace

// --- Lookups ---

Thing* WizardAt(uint32_t index) {
  Thing& thing = ThingAtIndex(index);
  // Index 0 is never a wizard; any other index whose thing has type 3 is returned.
  return index != 0 && thing.type_0x3F_63 == 3 ? &thing : nullptr;
}

Thing* HeldSpellObject(const SpellBook& book, int kind) {
  const uint16_t index = book.array_0x333_819x.SpellEnabled[kind];
  Thing& object = ThingAtIndex(index);
  // A slot counts only while its thing is still a spell object of the same kind, so a reused index
  // gives null.
  return index != 0 && object.type_0x3F_63 == kSpellClass && object.subtype_0x40_64 == kind
             ? &object
             : nullptr;
}

// Any hand value that is not a spell kind maps to -1.
int HandSpell(int16_t hand) { return IsSpellKind(hand) ? hand : -1; }

bool IsLocalWizard(const WizardRecord& record) {
  // The local wizard is the one whose colour index equals D41A0_0.LevelIndex_0xc.
  return record.playerColorIndex_0x38_56 == D41A0_0.LevelIndex_0xc;
}

bool IsHumanWizard(const Thing& thing) {
  // Type 3 is the type WizardAt accepts; subtype 0 is the only one counted as human here.
  return thing.type_0x3F_63 == 3 && thing.subtype_0x40_64 == 0;
}

Thing* WizardCastle(const WizardRecord& record) {
  // A castle is a type-3 thing of subtype 2 at the record's castle index. Index 0, or any other
  // thing, gives null.
  Thing* castle = WizardAt(record.CastleEntityIndex_0x3A_58);
  return castle && castle->subtype_0x40_64 == 2 ? castle : nullptr;
}

uint16_t WizardReflexes(const WizardRecord& record) {
  // Values above 255 read as 255.
  return std::min<uint16_t>(record.word_0x246_582, 255);
}

// --- Kind bits ---

void ResetSpellFlags() {
  // For each kind and levels 0 to 2, flag bit 0 is cleared, then set only on kind 0 level 1 and
  // kind 7 level 0. Kind 23's upkeep becomes 50000, 70000 and 90000.
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    for (int level = 0; level < 3; ++level) {
      SpellLevelValues values = SpellLevel(kind, level);
      values.flags &= static_cast<uint8_t>(~1);
      if ((kind == 0 && level == 1) || (kind == 7 && level == 0)) {
        values.flags |= 1;
      }
      if (kind == 23) {
        values.upkeep = 50000 + 20000 * level;
      }
      SetSpellLevel(kind, level, values);
    }
    // q(L): 1000 / cost > 0, a cost of 1..1000 (the 1995 division; no other cost passes).
    const auto cheap = [kind](int level) {
      const int32_t cost = SpellLevel(kind, level).cost;
      return cost >= 1 && cost <= 1000;
    };
    // The bits are computed after SetSpellLevel, so kind 23's new upkeep is what the test sees.
    // Level 2 is tried first: level 2 with upkeep 0 and cost 800 gives the cheap-level-2 bit even
    // when level 1 is also cheap.
    uint8_t bits = 0;
    if (kind == 3 || kind == 4 || kind == 6 || kind == 8 || kind == 11 || kind == 12 ||
        kind == 14) {
      bits = kSpellKindSustained;
    }
    if (SpellLevel(kind, 2).upkeep <= 0 && cheap(2)) {
      bits |= kSpellKindCheapLevel2;
    } else if (SpellLevel(kind, 1).upkeep <= 0 && cheap(1)) {
      bits |= kSpellKindCheapLevel1;
    } else {
      bits |= kSpellKindPlain;
    }
    // This replaces every kind bit that was there before.
    SpellDefinitionTable[kind][kSpellKindBitsByte] = bits;
  }
}

// --- Experience and levels ---

void SpellUpdateLevel(WizardRecord* wizard, int kind, int merge, int message) {
  // Null wizards and non-spell kinds are ignored.
  if (!wizard || !IsSpellKind(kind)) {
    return;
  }
  SpellBook& book = wizard->str_611;
  // Whether to announce and merge is decided once, before any level changes.
  const bool notify = MayAnnounce(book, kind);
  // The cap is applied before the total is read, so kind 2 never counts more than 7 earned points
  // without cheats.
  LimitCastleExperience(book);
  const int32_t experience = TotalExperience(book, kind);
  int level = 0;
  // This picks the highest level whose single-player threshold the total reaches, and stays at 0
  // if none does. With thresholds 0, 500 and 2000 and a total of 700, candidate 2 fails and 1
  // passes.
  for (int candidate = SpellLevelCount(kind) - 1; candidate >= 0; --candidate) {
    if (SpellLevel(kind, candidate).singlePlayerThreshold <= experience) {
      level = candidate;
      break;
    }
  }
  uint8_t& current = book.array_0x41D_1053z.SpellIndex[kind];
  // Only a change is announced, and the level can go down as well as up.
  if (level != current) {
    current = static_cast<uint8_t>(level);
    if (notify && message) {
      AnnounceLevel(*wizard, kind);
    }
  }
  uint8_t& chosen = book.array_0x437_1079x.SpellIndex[kind];
  // The chosen level is kept at or below the current one.
  chosen = std::min(chosen, current);
  // A merge writes the total into the base, capped at level 2's single-player threshold;
  // spellsExperience_0x2CB_715x is not changed here.
  if (notify && merge) {
    book.array_0x263_611x.dword[kind] =
        static_cast<uint32_t>(std::min(experience, SpellLevel(kind, 2).singlePlayerThreshold));
  }
}

void SpellRefreshLevel(WizardRecord* wizard, int kind) {
  if (!wizard || !IsSpellKind(kind)) {
    return;
  }
  SpellBook& book = wizard->str_611;
  uint8_t& current = book.array_0x41D_1053z.SpellIndex[kind];
  // The stored level is clamped first. Nothing happens without a held object or at the last level.
  const int level = ClampSpellLevel(kind, current);
  if (HeldSpellObject(book, kind) == nullptr || level >= SpellLevelCount(kind) - 1) {
    return;
  }
  // Negative totals count as 0. The total is capped at two above level 2's multiplayer threshold
  // before the comparison.
  const int32_t experience = std::max(0, TotalExperience(book, kind));
  const int32_t top = SpellLevel(kind, 2).multiplayerThreshold;
  const int32_t capped = std::min<int64_t>(experience, int64_t{top} + 2);
  // The level rises by at most one per call: from level 0 with a total past level 2's threshold,
  // only level 1 is set, and a later call may go on.
  if (capped >= SpellLevel(kind, level + 1).multiplayerThreshold) {
    current = static_cast<uint8_t>(level + 1);
    if (MayAnnounce(book, kind)) {
      AnnounceLevel(*wizard, kind);
    }
  }
}

void SpellsRefreshLocal(int merge, int message) {
  // Single player only: SpellUpdateLevel runs for every kind of the local player's record.
  if (MultiplayerGame()) {
    return;
  }
  WizardRecord& wizard = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    SpellUpdateLevel(&wizard, kind, merge, message);
  }
}

void SpellsRefreshAll() {
  // Multiplayer only: each kind of the local record is stepped with SpellRefreshLevel.
  if (!MultiplayerGame()) {
    return;
  }
  WizardRecord& wizard = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    SpellRefreshLevel(&wizard, kind);
  }
}

int SpellAwardExperience(uint16_t index, uint8_t kind, int amount) {
  // The function returns 0 on every path.
  if ((LevelRunFlags & kRunFlagNoExperience) || index == 0) {
    return 0;
  }
  Thing& thing = ThingAtIndex(index);
  WizardRecord* record = WizardRecordOf(&thing);
  // Only human wizards that have a record earn experience.
  if (!IsHumanWizard(thing) || record == nullptr) {
    return 0;
  }
  if (!IsSpellKind(kind)) {
    // mend: a kind past the 26 spells threw out of the turn.
    Log().warn("experience for spell kind {}: no such spell", kind);
    return 0;
  }
  WizardRecord& wizard = *record;
  SpellBook& book = wizard.str_611;
  // Adds to the earned count with wrapping, so a negative amount lowers it.
  book.spellsExperience_0x2CB_715x[kind] += static_cast<uint32_t>(amount);
  if (kind == 2) {
    // kept: without a castle-spell object the level goes to thing 0.
    Thing* object = HeldSpellObject(book, 2);
    // Kind 2's object takes its values again at the chosen level, because its cost comes from the
    // castle ladder.
    SetSpellThingLevel(object ? object : &ThingAt(0), book.array_0x437_1079x.SpellIndex[2]);
  }
  // Single player recomputes the level and announces a change; multiplayer steps only the local
  // wizard's book.
  if (!MultiplayerGame()) {
    SpellUpdateLevel(&wizard, kind, 0, 1);
  } else if (IsLocalWizard(wizard)) {
    SpellRefreshLevel(&wizard, kind);
  }
  return 0;
}

// --- Level values of a spell object ---

int32_t SpellValueByLevel(Thing* owner, int kind, int level) {
  const int32_t cost = SpellLevel(kind, level).cost;
  WizardRecord* wizard = WizardRecordOf(owner);
  // Every kind but 2, or an owner without a record, uses the table's cost.
  if (kind != 2 || wizard == nullptr) {
    return cost;
  }
  // byte_0x1BE_446 adds 3000 when there is no castle, or when the castle is at level 0.
  const int32_t noCastleExtra = wizard->byte_0x1BE_446 ? 3000 : 0;
  if (wizard->CastleEntityIndex_0x3A_58 == 0) {
    return static_cast<int32_t>(static_cast<uint32_t>(cost) + static_cast<uint32_t>(noCastleExtra));
  }
  const uint32_t castleLevel = ThingAtIndex(wizard->CastleEntityIndex_0x3A_58).dword_0x10_16;
  // The castle value is then scaled by spell level: level 1 by 320/256 and level 2 by 384/256. A
  // castle at level 2 gives 20000, then 25000 at spell level 1 and 30000 at spell level 2.
  int32_t value = CastleLadder(castleLevel);
  if (value < 0) {
    return 300000000;
  }
  const int clamped = ClampSpellLevel(kind, level);
  if (clamped == 1) {
    value = value * 320 / 256;
  } else if (clamped == 2) {
    value = value * 384 / 256;
  }
  return castleLevel == 0 ? value + noCastleExtra : value;
}

void SetSpellThingLevel(Thing* object, int level) {
  const int kind = object->subtype_0x40_64;
  if (!IsSpellKind(kind)) {
    // mend: a marker of model 26 or more read a record past the table; it is only marked.
    ThingCompareMask[ThingIndex(object)] = 1;
    return;
  }
  const int clamped = ClampSpellLevel(kind, level);
  // An object with word_0x2E_46 set only records the clamped level plus one in word_0x2C_44; its
  // other values are left as they were.
  if (object->word_0x2E_46 != 0) {
    object->word_0x2C_44 = static_cast<uint16_t>(clamped + 1);
    return;
  }
  const SpellLevelValues values = SpellLevel(kind, clamped);
  object->byte_0x46_70 = static_cast<uint8_t>(clamped);
  object->word_0x2A_42 = static_cast<uint16_t>(values.strength);
  object->word_0x30_48 = static_cast<uint16_t>(values.duration);
  object->byte_0x3C_60 = object->byte_0x3D_61 = 0;
  // byte_0x3B_59 is 0 only when the level's flag bit 0 is set, which ResetSpellFlags does for two
  // entries.
  object->byte_0x3B_59 = (values.flags & 1) ? 0 : 1;
  object->dword_0x88_136 = static_cast<uint32_t>(values.upkeep);
  // The owner is the thing named by word_0x28_40, which is set when the object is created. A zero
  // duration stores the full cost in dword_0x90_144.
  const int32_t cost = SpellValueByLevel(&ThingAtIndex(object->word_0x28_40), kind, clamped);
  object->dword_0x8C_140 = static_cast<uint32_t>(cost);
  // The quotient in 64 bits: a cost of -2^31 over a duration of -1 does not fit 32.
  object->dword_0x90_144 =
      static_cast<uint32_t>(values.duration != 0 ? int64_t{cost} / values.duration : int64_t{cost});
  // Free spells overwrite the upkeep and per-duration values written above, so this check has to
  // come last.
  if (FreeSpells()) {
    object->dword_0x88_136 = 0;
    object->dword_0x90_144 = 1;
  }
}

// --- The book's objects ---

void WizardSetupSpells(Thing* wizardThing, bool resetChosenLevels) {
  WizardRecord* wizard = WizardRecordOf(wizardThing);
  if (!wizard) {
    return;
  }
  SpellBook& book = wizard->str_611;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (book.array_0x333_819x.SpellEnabled[kind] != 0) {
      // Each filled slot is given a newly created object. The old index is overwritten, and a
      // failed creation leaves the slot at 0.
      SetSpellSlot(book, kind, CreateHeldSpellObject(kind, *wizardThing));
    }
  }
  if (resetChosenLevels) {
    // Chosen levels are dropped to 0 here, before the refresh below clamps them to the current
    // levels.
    std::fill(std::begin(book.array_0x437_1079x.SpellIndex),
              std::end(book.array_0x437_1079x.SpellIndex), 0);
  }
  // Levels are recomputed with no merge and no message, then each held object takes its chosen
  // level.
  SpellsRefreshLocal(0, 0);
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (Thing* object = HeldSpellObject(book, kind)) {
      SetSpellThingLevel(object, book.array_0x437_1079x.SpellIndex[kind]);
    }
  }
  // Hand sub-levels are read only after the levels are set, because they come from the current and
  // chosen levels.
  book.SubSpellIndexLeft_1109 = HandSubLevel(book, book.SpellIndexLeft_0x451_1105);
  book.SubSpellIndexRight_1110 = HandSubLevel(book, book.SpellIndexRight_0x453_1107);
  if (!MultiplayerGame()) {
    // The counts use the local player's book, which need not be the book just set up.
    CountPlacedSpellObjects(LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611);
  }
}

void GiveAllSpells(Thing* wizardThing) {
  WizardRecord* wizard = WizardRecordOf(wizardThing);
  if (!wizard) {
    return;
  }
  SpellBook& book = wizard->str_611;
  // Only empty slots are filled, with objects created by id, upkeep 0 and the wizard as owner;
  // filled slots keep their objects.
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (book.array_0x333_819x.SpellEnabled[kind] != 0) {
      continue;
    }
    Thing* object = CreateThing(kFirstSpellCreationId + 32 * static_cast<uint32_t>(kind),
                                wizardThing->array_0x4C_76);
    if (object) {
      object->struct_byte_0xc_12_15 |= kSpellObjectHidden;
      object->dword_0x88_136 = 0;
      object->word_0x28_40 = static_cast<uint16_t>(ThingIndex(wizardThing));
      SetSpellSlot(book, kind, object);
    }
  }
  // Every thing of type 11 from index 1 up is then unhidden, whoever owns it.
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == 11) {
      thing.struct_byte_0xc_12_15 &= ~kSpellObjectHidden;
    }
  }
}

void SpellsMaxExperience() {
  WizardRecord& wizard = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  SpellBook& book = wizard.str_611;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    // Marks every kind known and sets its base one past level 2's single-player threshold. In
    // single player the levels are then recomputed with a merge and without messages.
    book.array_0x3E9_1001x.SpellIndex[kind] = 1;
    book.array_0x263_611x.dword[kind] =
        static_cast<uint32_t>(SpellLevel(kind, 2).singlePlayerThreshold) + 1;
  }
  if (!MultiplayerGame()) {
    for (int kind = 0; kind < kSpellKinds; ++kind) {
      SpellUpdateLevel(&wizard, kind, 1, 0);
    }
  }
}

void RestoreSpellThingsAfterLoad(PlayerRecord& player) {
  SpellBook& book = player.dword_0x3E6_2BE4_12228.str_611;
  Thing& wizard = ThingAtIndex(player.playerIndex_0x00a_2BE4_11240);
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    Thing* held = HeldSpellObject(book, kind);
    // A kind that is neither marked known nor set in array_0x403_1027x loses its object and its
    // slot. A marked kind with no live object gets a new one at its chosen level.
    if (book.array_0x3E9_1001x.SpellIndex[kind] == 0 &&
        book.array_0x403_1027x.SpellIndex[kind] == 0) {
      if (held) {
        FreeThing(held);
      }
      SetSpellSlot(book, kind, nullptr);
    } else if (held == nullptr) {
      Thing* object = CreateHeldSpellObject(kind, wizard);
      SetSpellSlot(book, kind, object);
      if (object) {
        SetSpellThingLevel(object, book.array_0x437_1079x.SpellIndex[kind]);
      }
    }
  }
  // A hand whose spell has no held object after this pass is emptied to -1.
  const auto emptied = [&book](int16_t hand) -> int16_t {
    const int kind = HandSpell(hand);
    return kind < 0 || HeldSpellObject(book, kind) == nullptr ? int16_t{-1} : hand;
  };
  book.SpellIndexLeft_0x451_1105 = emptied(book.SpellIndexLeft_0x451_1105);
  book.SpellIndexRight_0x453_1107 = emptied(book.SpellIndexRight_0x453_1107);
}

// --- Placed objects ---

uint8_t ObjectTypeToSpell(uint8_t type) {
  // Placed object types map to spell kinds here; unlisted types give 0.
  switch (type) {
    case 9:
      return 18;
    case 11:
      return 16;
    case 15:
      return 17;
    case 17:
      return 9;
    case 22:
      return 21;
    case 67:
      return 20;
    case 71:
      return 15;
    default:
      return 0;
  }
}
