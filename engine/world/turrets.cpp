// The turrets that fire spells for their owner: a wizard's spell turret, which fires its
// salvos at the nearest rival wizard and falls, and a castle tower's turret, which scans,
// rises, fires and rests for as long as it lives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "regression/harness.h"

namespace {

constexpr uint32_t kHidden = 0x1;               // flag byte 0 bit 0
constexpr uint32_t kCollidable = 0x8;           // flag byte 0 bit 3
constexpr uint32_t kTurretDrawHint = 0x800000;  // flag byte 2 bit 7
// Checkpoint identifier that UpdateSpellTurret passes to RegressionCheckpoint when debug_sequences
// is 1.
constexpr uint32_t kSpellTurretCheckpoint = 0x21B8B4;
// The recoil phase runs from 1 out to 6, then from -5 back to 0. Its absolute value indexes the
// seven-entry offset tables below, so a kick from rest reads indices 1,2,3,4,5,6,5,4,3,2,1 over
// eleven turns before the phase is 0 again.
constexpr int kRecoilSteps = 6;
constexpr int kMostRecoil = 5;
// Distances a spell turret is pushed from its home point at each index; the eleven turns of one
// kick give 0, 153, 307, 445, 491, 512, 491, 445, 307, 153, 0.
constexpr int kSpellTurretRecoil[kRecoilSteps + 1] = {0, 0, 153, 307, 445, 491, 512};
// The tower turret's offsets for the same indices; UpdateTowerTurret negates them when stepping
// from its home point.
constexpr int kTowerTurretRecoil[kRecoilSteps + 1] = {0, 0, 115, 230, 334, 368, 384};
// Spell kind whose level record sets a spell turret's life and salvo count, and the kind credited
// as the maker's experience on each salvo step.
constexpr int kTurretKind = 23;
// Index into the local player's SpellEnabled entries whose value KeepSpellTurretVisible reads as a
// thing index.
constexpr int kWatchingSpell = 12;
// A spell turret drifts toward this height above the terrain under it.
constexpr int kHoverHeight = 1024;
// Only wizards strictly nearer than this Distance3D value can become a spell turret's target.
constexpr uint32_t kTurretReach = 0xE00;
// Heading turn given, with opposite signs, to the two missiles of a twin shot.
constexpr int kPairTurn = 113;

int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
bool IsCave() { return CaveLevel != 0; }

// The phase lives in byte_0x44_68 and is read signed, so the returning half of the cycle can hold
// -5..-1.
int8_t Recoil(const Thing* turret) { return static_cast<int8_t>(turret->byte_0x44_68); }
void SetRecoil(Thing* turret, int c) { turret->byte_0x44_68 = static_cast<uint8_t>(c); }

// A shot starts the recoil or pushes it further back.
void Kick(Thing* turret) {
  const int c = Recoil(turret);
  // From rest a kick starts the phase at 1; otherwise it rises by one, capped at kMostRecoil, so 3
  // becomes 4 and 5 or 6 becomes 5.
  SetRecoil(turret, c == 0 ? 1 : std::min(c + 1, kMostRecoil));
}

// One step of a running recoil: the next offset's step, back to rest after -1.
int AdvanceRecoil(Thing* turret) {
  const int c = Recoil(turret);
  // mend: a phase outside -6..6 (creation leaves the byte to the maker, saves hold anything)
  // read past the six offsets; it stands at rest.
  if (std::abs(c) > kRecoilSteps) {
    SetRecoil(turret, 0);
    return 0;
  }
  // The index returned is the phase before the step. A phase of 6 steps to -5, so the way back
  // reads indices 5 down to 1, and -1 steps to 0. Both callers only advance a nonzero phase, so 0
  // ends the recoil.
  SetRecoil(turret, c + 1 > kRecoilSteps ? -(kRecoilSteps - 1) : c + 1);
  return std::abs(c);
}

// Turn counter for the spell turret's delay, pause and fall and for the tower turret's wait and
// rise; each state that reads it has it set by the state before.
int32_t Counter(const Thing* thing) { return static_cast<int32_t>(thing->dword_0x10_16); }
void SetCounter(Thing* thing, int32_t value) {
  thing->dword_0x10_16 = static_cast<uint32_t>(value);
}
// Counter - 1; true when it reached 0.
bool CountDown(Thing* thing) {
  // A counter of 3 reports done on the third call; a counter already at 0 becomes -1 and does not
  // report done.
  SetCounter(thing, WrappingAdd(Counter(thing), -1));
  return Counter(thing) == 0;
}

// Used by the firing and ending states; KeepSpellTurretVisible runs earlier in the same turn, so
// these states override its choice for that turn.
void ShowTurret(Thing* turret) { turret->struct_byte_0xc_12_15 &= ~(kHidden | kTurretDrawHint); }

Thing* Cast(Thing* caster, int kind, int level, bool withSound) {
  // The spell starts at the caster's position with the kind's record at the requested level. The
  // result is the new missile, or null when none was made, and each caller checks for null.
  Axis3D at = caster->array_0x4C_76;
  return ActorServices.castSpellEffect(caster, at, kind, SpellLevel(kind, level), 0, withSound);
}

// The missile flies at the target from the turret's box centre.
void SendAt(Thing* missile, const Thing* turret, uint16_t owner, Thing& target) {
  // The owner is the maker's index for a spell turret and the tower's own owner field for a tower
  // turret; the target's index is stored on the missile.
  missile->word_0x1A_26 = owner;
  missile->word_0x96_150 = static_cast<uint16_t>(ThingIndex(&target));
  AimAt(missile, &target);
  // After aiming, the launch height is offset by the turret's box yaw field, read signed.
  missile->array_0x4C_76.z =
      static_cast<uint16_t>(missile->array_0x4C_76.z + Signed(turret->array_0x52_82.yaw));
}

// --- The spell turret ---

constexpr uint8_t kSpellTurretFalling = 9;

// mend: a spell kind past 25 (a damaged save) read outside the spell table; it reads as
// unset. The level is limited to the kind's levels by SpellLevel.
int SpellKind(const Thing* turret) {
  const int kind = Signed(turret->word_0x36_54);
  return kind >= 0 && kind < kSpellKinds ? kind : -1;
}
int SpellLevelOf(const Thing* turret) { return Signed(turret->word_0x34_52); }

int SalvoShots(const Thing* turret) {
  // Bit 0 of the level record's flags makes each salvo six shots, otherwise one; an unset kind of
  // -1 is passed to SpellLevel as it is.
  return (SpellLevel(SpellKind(turret), SpellLevelOf(turret)).flags & 1) ? 6 : 1;
}

void SetUpSpellTurret(Thing* turret) {
  // Runs once, in state 0. The level in word_0x2A_42 picks a kTurretKind record whose duration
  // fills the remaining life (dword_0x8) and dword_0x4. The current position becomes the home
  // point that recoil steps out from. byte_0x43_67 gets the salvo count 1 << parameter, so
  // parameter 2 gives 4 salvos.
  const SpellLevelValues record = SpellLevel(kTurretKind, turret->word_0x2A_42);
  turret->dword_0x8 = record.duration;
  turret->dword_0x4 = record.duration;
  turret->axis_0x9A_154x = turret->array_0x4C_76;
  // mend: a salvo code past 3 (a damaged spell file) read past the four salvo counts.
  turret->byte_0x43_67 = static_cast<uint8_t>(1 << std::min<int>(record.parameter, 3));
}

void StartSalvo(Thing* turret) {
  // Before each salvo, collision is switched off and the owner field takes the maker's index. The
  // shot count is refilled, and state 3 then waits 16 to 65 turns (seed % 50 + 16).
  turret->struct_byte_0xc_12_15 &= ~kCollidable;
  turret->word_0x1A_26 = turret->word_0x32_50;
  turret->byte_0x3D_61 = static_cast<uint8_t>(SalvoShots(turret));
  SetCounter(turret, StepThingSeed(turret) % 50 + 16);
}

void PickRival(Thing* turret) {
  // Among the living players' things with model 0 or 1, other than the maker, the nearest under
  // kTurretReach becomes the target; on a tie the earlier one in list order is kept. With none in
  // reach the field keeps its value, which EndSalvo cleared to 0 after any earlier salvo.
  const uint16_t maker = turret->word_0x32_50;
  uint32_t nearest = kTurretReach;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    if (wizard->subtype_0x40_64 > 1 || ThingIndex(wizard) == maker || !IsLiving(wizard)) {
      return;
    }
    const uint32_t distance = Distance3D(turret->array_0x4C_76, wizard->array_0x4C_76);
    if (distance < nearest) {
      nearest = distance;
      turret->word_0x96_150 = static_cast<uint16_t>(ThingIndex(wizard));
    }
  });
}

// One step of a salvo; true when the salvo is over.
bool FireSalvoShot(Thing* turret) {
  Thing& target = ThingAtIndex(turret->word_0x96_150);
  // A missing or dead target ends the salvo without a shot, and EndSalvo still uses up one salvo
  // for it.
  if (turret->word_0x96_150 == 0 || !IsLiving(&target)) {
    return true;
  }
  const uint16_t maker = turret->word_0x32_50;
  // Experience goes to the owner field of the maker's thing, once per shot step, before any
  // missile is made.
  ActorServices.spellAwardExperience(ThingAtIndex(maker).word_0x1A_26, kTurretKind, 1);
  const int kind = SpellKind(turret);
  const SpellLevelValues record = SpellLevel(kind, SpellLevelOf(turret));
  // Kind 7 with level parameter 2 fires a twin pair each step; every other case fires one missile.
  const int missiles = kind == 7 && record.parameter == 2 ? 2 : 1;
  // Only a salvo's first shot plays the cast sound, since the shot count is still full then.
  const bool firstShot = turret->byte_0x3D_61 == SalvoShots(turret);
  for (int i = 0; i < missiles; ++i) {
    // mend: a cast that made nothing wrote the aim into thing 0; the shot still counts.
    Thing* missile = Cast(turret, kind, SpellLevelOf(turret), firstShot);
    if (missile == nullptr) {
      continue;
    }
    SendAt(missile, turret, maker, target);
    // The turret's heading becomes the missile's heading less 1024, taken before the twin turn;
    // the recoil steps along it. Each missile kicks once, so a twin pair kicks twice.
    turret->word_0x1C_28 = static_cast<uint16_t>(missile->word_0x1C_28 - 1024);
    Kick(turret);
    if (missiles == 2) {
      const int turn = i == 0 ? kPairTurn : -kPairTurn;
      // The first twin is turned by +113 and the second by -113, on both word_0x1C_28 and
      // word_0x20_32.
      missile->word_0x1C_28 = static_cast<uint16_t>(missile->word_0x1C_28 + turn);
      missile->word_0x20_32 = static_cast<uint16_t>(missile->word_0x20_32 + turn);
    }
  }
  // The count drops even when no missile was made, so a salvo lasts at most its shot count of
  // steps.
  --turret->byte_0x3D_61;
  return turret->byte_0x3D_61 == 0;
}

void EndSalvo(Thing* turret) {
  // With salvos left the turret goes back to state 2 for the next one; otherwise state 6 waits for
  // the recoil to settle before the fall.
  --turret->byte_0x43_67;
  turret->word_0x96_150 = 0;
  turret->byte_0x46_70 = turret->byte_0x43_67 != 0 ? 2 : 6;
}

void Fall(Thing* turret, int ground) {
  Axis3D& at = turret->array_0x4C_76;
  // The turret sinks by counter * 32 each turn while the counter grows. From the 3 set on entry it
  // sinks 96, then 128, then 160. At or above the ground it keeps falling.
  at.z = static_cast<uint16_t>(Signed(at.z) - Counter(turret) * 32);
  SetCounter(turret, Counter(turret) + 1);
  if (Signed(at.z) >= ground) {
    return;
  }
  // Once below the ground it is set on it, dies and leaves a creation-row 10 thing: variant 5 on a
  // water cell, 0 elsewhere. For example, ground+200 drops to ground+104, then to ground-24, and
  // lands.
  at.z = static_cast<uint16_t>(ground);
  MarkThingDead(turret);
  Axis3D where = at;
  const bool water = OnWaterCell(at);
  CreateFromCreationRow(10, water ? 5 : 0, where);
}

void KeepSpellTurretVisible(Thing* turret) {
  PlayerRecord& local = LocalPlayerRecord();
  uint32_t flags = turret->struct_byte_0xc_12_15;
  // The local player's own turret is always unhidden, and it carries the draw hint while it has a
  // spell kind.
  if (turret->word_0x32_50 == local.playerIndex_0x00a_2BE4_11240) {
    flags &= ~kHidden;
    if (SpellKind(turret) != -1) {
      flags |= kTurretDrawHint;
    }
    turret->struct_byte_0xc_12_15 = flags;
    return;
  }
  // Other players' turrets are re-evaluated only on turns whose counter has its low three bits
  // clear, one in eight; in between the flags stay as they were.
  if (turret->byte_0x3E_62 & 7) {
    return;
  }
  // The turret is shown while the named thing has word_0x2E_46 nonzero and a state above 1, and
  // hidden otherwise; the draw hint is left untouched.
  const uint16_t watcher =
      local.dword_0x3E6_2BE4_12228.str_611.array_0x333_819x.SpellEnabled[kWatchingSpell];
  const Thing& watching = ThingAtIndex(watcher);
  if (watching.word_0x2E_46 != 0 && watching.byte_0x46_70 > 1) {
    flags &= ~kHidden;
  } else {
    flags |= kHidden;
  }
  turret->struct_byte_0xc_12_15 = flags;
}

void HoverSpellTurret(Thing* turret, int ground) {
  Axis3D& at = turret->array_0x4C_76;
  // The turret is never below ground. When not recoiling and more than 96 from ground + 1024, it
  // moves 48 toward that height: at ground 500 and z 500 the hover is 1524 and z becomes 548.
  int z = std::max<int>(Signed(at.z), ground);
  const int hover = ground + kHoverHeight;
  if (Recoil(turret) == 0 && std::abs(z - hover) > 96) {
    z += z < hover ? 48 : -48;
  }
  if (IsCave()) {
    // In a cave the turret is kept below the ceiling by its box fov field.
    z = std::min(z, LimitHeightAt(at.x, at.y) - Signed(turret->array_0x52_82.fov));
  }
  at.z = static_cast<uint16_t>(z);
}

// --- The tower turret ---

enum TowerWeapon : uint16_t { kFireball1, kBolt0, kBolt1, kFireball2, kWeapon4 };
// A spell kind and level that a tower turret fires.
struct WeaponSpell {
  int kind, level;
};
// Indexed by TowerWeapon: kind 0 at levels 1 and 2, kind 7 at levels 0 and 1, and kind 9 at level
// 0.
constexpr WeaponSpell kTowerWeapons[] = {{0, 1}, {7, 0}, {7, 1}, {0, 2}, {9, 0}};
// Written into word_0x5A_90 of kind-0 missiles fired by the local player's tower turrets.
constexpr uint16_t kLocalFireballLook = 42;

bool IsHostile(const Thing* thing, uint16_t owner) {
  // A thing is hostile to owner only if it has another owner and is either class 3 with model 0, 1
  // or 3, or class 5 with any model but 22. A class-5 thing whose byte_0x49_73 is 14 and whose
  // word_0x28_40 names owner is not hostile.
  if (thing->word_0x1A_26 == owner) {
    return false;
  }
  if (thing->type_0x3F_63 == 3) {
    return thing->subtype_0x40_64 <= 1 || thing->subtype_0x40_64 == 3;
  }
  if (thing->type_0x3F_63 != 5 || thing->subtype_0x40_64 == 22) {
    return false;
  }
  return !(thing->byte_0x49_73 == 14 && thing->word_0x28_40 == owner);
}

void ScanForHostile(Thing* turret) {
  // A slot of 0 means no scan was started; the turret stays in state 3 and tries again on a later
  // scan turn.
  const int slot = BeginRingScan(3, 12);
  if (slot == 0) {
    return;
  }
  const Axis3D& at = turret->array_0x4C_76;
  // The centre is the nearest cell: x = 0x1280 gives (4736 + 128) >> 8 = 19.
  const int cx = (at.x + 128) >> 8, cy = (at.y + 128) >> 8;
  RingOffsetEntry offset{};
  // Rings are stepped out from the centre and the first cell holding a hostile wins. The slot is
  // ended, the target is stored and state 4 starts the rise. If the rings run out, the turret
  // stays in state 3.
  while (StepRingScan(slot, offset)) {
    Thing* hostile = FindThingInCell(RingScanCell(cx, cy, offset), [&](const Thing* thing) {
      return IsHostile(thing, turret->word_0x1A_26);
    });
    if (hostile != nullptr) {
      EndRingScan(slot);
      turret->word_0x96_150 = static_cast<uint16_t>(ThingIndex(hostile));
      turret->byte_0x46_70 = 4;
      return;
    }
  }
}

void ChooseWeapon(Thing* turret) {
  // The home height follows the turret's current height, so this weapon's recoil steps from where
  // the turret now floats.
  turret->axis_0x9A_154x.z = turret->array_0x4C_76.z;
  // Out of 100, a roll of 0 picks weapon 4, 1 to 5 picks the stronger of the pair and the rest the
  // weaker. byte_0x43_67 equal to 1 selects the kind-0 pair, any other value the kind-7 pair. The
  // two weaker weapons fire six shots and the others one.
  const int roll = StepThingSeed(turret) % 100;
  const bool alternative = turret->byte_0x43_67 == 1;
  uint16_t weapon = alternative ? kFireball1 : kBolt0;
  if (roll == 0) {
    weapon = kWeapon4;
  } else if (roll <= 5) {
    weapon = alternative ? kFireball2 : kBolt1;
  }
  turret->word_0x2C_44 = weapon;
  turret->byte_0x3D_61 = weapon <= kBolt0 ? 6 : 1;
}

void FireTowerShot(Thing* turret) {
  Thing& target = ThingAtIndex(turret->word_0x96_150);
  // Without a living target the tower clears it and returns to state 1 to wait and scan again.
  if (turret->word_0x96_150 == 0 || !IsLiving(&target)) {
    turret->word_0x96_150 = 0;
    turret->byte_0x46_70 = 1;
    return;
  }
  // kept: the weapon number is only ever 0-4 from ChooseWeapon; a saved one reads as 4.
  const WeaponSpell spell = kTowerWeapons[std::min<int>(turret->word_0x2C_44, kWeapon4)];
  // Only the first shot, made in state 7, plays the cast sound; later shots come from state 8.
  Thing* missile = Cast(turret, spell.kind, spell.level, turret->byte_0x46_70 == 7);
  if (missile != nullptr) {
    SendAt(missile, turret, turret->word_0x1A_26, target);
    if (spell.kind == 0 &&
        turret->word_0x1A_26 == LocalPlayerRecord().playerIndex_0x00a_2BE4_11240) {
      missile->word_0x5A_90 = kLocalFireballLook;
    }
    // Both missile headings are copied, and the tower's recoil steps back along them.
    turret->word_0x1C_28 = missile->word_0x1C_28;
    turret->word_0x1E_30 = missile->word_0x1E_30;
  }
  // The recoil is kicked even when no missile was made.
  Kick(turret);
  // With shots left the tower fires again next turn from state 8; otherwise it drops its target
  // and returns to state 1.
  if (--turret->byte_0x3D_61 == 0) {
    turret->word_0x96_150 = 0;
    turret->byte_0x46_70 = 1;
  } else {
    turret->byte_0x46_70 = 8;
  }
}

void SettleTower(Thing* turret) {
  Axis3D& at = turret->array_0x4C_76;
  // The rest height above the terrain is 224 when word_0x4A_74 is above 1, otherwise 384, and the
  // turret never sits below it.
  const int rest = turret->word_0x4A_74 > 1 ? 224 : 384;
  const int base = TerrainHeightAt(at.x, at.y) + rest;
  int z = std::max<int>(Signed(at.z), base);
  const int lift = Signed(turret->word_0x36_54);
  // While rising, the height is exactly base plus the lift that state 5 adds: 160, 320, 480. On
  // the fourth turn the lift is reset to 0 before this runs, so the turret starts from base + 480
  // and eases down.
  if (lift != 0) {
    z = base + lift;
  } else if (Recoil(turret) == 0) {
    // At rest it moves 16 toward the base when more than 32 away. It then bobs 6 up for eight
    // turns and 6 down for eight, by bit 3 of the turn counter.
    if (std::abs(z - base) > 32) {
      z += z < base ? 16 : -16;
    }
    z += (turret->byte_0x3E_62 & 8) ? 6 : -6;
  }
  at.z = static_cast<uint16_t>(z);
}

}  // namespace

void UpdateSpellTurret(Thing* turret) {
  if (CommandLineOptions.debug_sequences == 1) {
    RegressionCheckpoint(kSpellTurretCheckpoint, CommandLineOptions.debugafterload != 0, -1, 0,
                         1000000);
  }
  // The turret dies with its maker: when the maker's life is negative or the maker is flagged
  // dead.
  const Thing& maker = ThingAtIndex(turret->word_0x32_50);
  if (maker.dword_0x8 < 0 || (maker.struct_byte_0xc_12_15 & kThingDead)) {
    MarkThingDead(turret);
    return;
  }
  // A running recoil sets the turret at home plus the phase's offset along its heading, keeping
  // its current height, which HoverSpellTurret then adjusts.
  if (Recoil(turret) != 0) {
    const int offset = kSpellTurretRecoil[AdvanceRecoil(turret)];
    Axis3D to = StepAlong(turret->axis_0x9A_154x, turret->word_0x1C_28, offset);
    to.z = turret->array_0x4C_76.z;
    MoveThingTo(turret, to);
  }
  const int ground = TerrainHeightAt(turret->array_0x4C_76.x, turret->array_0x4C_76.y);
  // Life runs down each turn outside states 7 and falling. Once it is below 1, the state is forced
  // to 6 on every turn until state 6 itself moves on to 7.
  if (turret->byte_0x46_70 != 7 && turret->byte_0x46_70 != kSpellTurretFalling) {
    turret->dword_0x8 = WrappingAdd(turret->dword_0x8, -1);
    if (turret->dword_0x8 < 1) {
      turret->byte_0x46_70 = 6;
    }
  }
  // Visibility and hover run on every turn in every state, before the state step.
  KeepSpellTurretVisible(turret);
  HoverSpellTurret(turret, ground);
  switch (turret->byte_0x46_70) {
    case 0:
      // State 0 fills in life, salvos and the home point, then falls through, so a turret that
      // already has a spell kind reaches state 2 on its first turn.
      SetUpSpellTurret(turret);
      turret->byte_0x46_70 = 1;
      [[fallthrough]];
    case 1:
      // State 1 waits until the turret has a valid spell kind.
      if (SpellKind(turret) != -1) {
        turret->byte_0x46_70 = 2;
      }
      break;
    case 2:
      StartSalvo(turret);
      turret->byte_0x46_70 = 3;
      break;
    case 3:
      if (CountDown(turret)) {
        turret->byte_0x46_70 = 4;
      }
      break;
    case 4:
      // A rival is picked only on turns whose counter has its low four bits clear, so state 4 can
      // wait up to 15 turns.
      if ((turret->byte_0x3E_62 & 15) == 0) {
        PickRival(turret);
        turret->byte_0x46_70 = 5;
      }
      break;
    case 5:
      ShowTurret(turret);
      // State 5 fires one shot step each turn until the salvo ends.
      if (FireSalvoShot(turret)) {
        EndSalvo(turret);
      }
      break;
    case 6:
      ShowTurret(turret);
      // State 6 waits for the recoil to come to rest, then pauses ten turns in state 7.
      if (Recoil(turret) == 0) {
        turret->byte_0x46_70 = 7;
        SetCounter(turret, 10);
      }
      break;
    case 7:
      if (CountDown(turret)) {
        // The fall starts with a counter of 3, which Fall uses as its sink speed.
        turret->byte_0x46_70 = kSpellTurretFalling;
        SetCounter(turret, 3);
      }
      break;
    case 8:
      ShowTurret(turret);
      // State 8 skips the pause and falls at once.
      turret->byte_0x46_70 = kSpellTurretFalling;
      SetCounter(turret, 3);
      break;
    case kSpellTurretFalling:
      Fall(turret, ground);
      break;
    default:
      break;
  }
}

void UpdateTowerTurret(Thing* turret) {
  // The tower turret dies once its life is negative or its owner field is 0.
  if (turret->dword_0x8 < 0 || turret->word_0x1A_26 == 0) {
    MarkThingDead(turret);
    return;
  }
  switch (turret->byte_0x46_70) {
    case 0:
      // The first turn's position becomes the home point for recoil.
      turret->axis_0x9A_154x = turret->array_0x4C_76;
      turret->byte_0x46_70 = 1;
      break;
    case 1:
      turret->byte_0x46_70 = 2;
      // State 1 sets a wait of 16 to 63 turns (seed % 48 + 16) and falls through, so the first
      // turn of the wait is counted at once.
      SetCounter(turret, StepThingSeed(turret) % 48 + 16);
      [[fallthrough]];
    case 2:
      if (CountDown(turret)) {
        turret->byte_0x46_70 = 3;
      }
      break;
    case 3:
      // While waiting for a target the tower scans on one turn in 64.
      if ((turret->byte_0x3E_62 & 63) == 0) {
        ScanForHostile(turret);
      }
      break;
    case 4:
      turret->byte_0x46_70 = 5;
      // The rise lasts four turns, adding 160 to the lift on each, after which state 6 chooses a
      // weapon.
      SetCounter(turret, 4);
      [[fallthrough]];
    case 5:
      turret->word_0x36_54 = static_cast<uint16_t>(turret->word_0x36_54 + 160);
      if (CountDown(turret)) {
        turret->byte_0x46_70 = 6;
        turret->word_0x36_54 = 0;
      }
      break;
    case 6:
      ChooseWeapon(turret);
      turret->byte_0x46_70 = 7;
      break;
    case 7:
    case 8:
      FireTowerShot(turret);
      break;
    case 9:
      // FreeThing releases the turret now, so the function returns before the recoil and settle
      // steps could touch it.
      FreeThing(turret);
      return;
    case 10: {
      Axis3D at = turret->array_0x4C_76;
      // State 10 leaves a creation-row 10, variant 1 thing owned by the tower's owner, if one is
      // made, and then frees the turret.
      if (Thing* blast = CreateFromCreationRow(10, 1, at)) {
        blast->word_0x1A_26 = turret->word_0x1A_26;
      }
      FreeThing(turret);
      return;
    }
    default:
      break;
  }
  if (Recoil(turret) != 0) {
    // The tower's recoil runs after the state step and moves back from home: the offset is negated
    // and both headings are used.
    const int offset = kTowerTurretRecoil[AdvanceRecoil(turret)];
    const Axis3D to =
        StepAlong(turret->axis_0x9A_154x, turret->word_0x1C_28, turret->word_0x1E_30, -offset);
    MoveThingTo(turret, to);
  }
  // The height is settled last, after any recoil move.
  SettleTower(turret);
}
