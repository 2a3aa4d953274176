// The class-10 effects that act for their owner at a distance without spells: the teleport
// gate, the orbiting marker, the summoner and the summoning ring, the launcher, the rally
// and the ring of satellites that circles a target.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr int16_t kGateOpensSound = 21;
constexpr int16_t kGateClosesSound = 20;
constexpr int16_t kTeleportSound = 22;
constexpr int16_t kLaunchSound = 23;
constexpr int16_t kRallySound = 6;
constexpr int16_t kStrikeSound = 3;
// Facing accepts a wizard whose heading is within 170 angle units of the gate's direction, on
// either side.
constexpr int kFacingCone = 170;
constexpr uint8_t kTeleportTint = 6;
constexpr int kMaxPlayers = 8;
constexpr int kSummonRadius = 512;
constexpr int kMostSummons = 8;
constexpr int kSummonedKind = 9;
// At most 64 living kind-9 creatures per owner; a summoner adds only up to the difference.
constexpr int kSummonLimit = 64;
constexpr int32_t kSummonMana = 10000;
constexpr uint8_t kOrderSummoned = 13;
constexpr uint8_t kOrderRallied = 14;
constexpr int kLauncherHeight = 1024;
constexpr int kLauncherClimb = 64;

int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
bool IsCave() { return CaveLevel != 0; }

bool Facing(const Thing* wizard, const Thing* gate) {
  const int toward = HeadingTo(wizard->array_0x4C_76, gate->array_0x4C_76);
  // apart is the masked difference; the smaller of it and kAngleTurn minus it is the gap either
  // way, so an apart of kAngleTurn - 10 counts as 10.
  const int apart = (wizard->word_0x1C_28 - toward) & kAngleMask;
  return std::min(apart, kAngleTurn - apart) < kFacingCone;
}

void Teleport(Thing* gate, Thing* wizard) {
  // The destination is the gate's axis_0x9A_154x, and its z is rewritten into the gate on each
  // teleport as the terrain height plus the wizard's rest height.
  Axis3D& destination = gate->axis_0x9A_154x;
  destination.z =
      static_cast<uint16_t>(TerrainHeightAt(destination.x, destination.y) + RestHeightOf(*wizard));
  RequestThingSound(ThingIndex(wizard), -1, kTeleportSound);
  MoveThingTo(wizard, destination);
  if (wizard == FollowedThing(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240)) {
    PaletteEffect = kTeleportTint;
  }
}

int LivingSummonsOf(uint16_t owner) {
  int count = 0;
  ForEachInList(CreatureKindList(kSummonedKind), [&](Thing* creature) {
    count += IsLiving(creature) && creature->playerEntityIndex_0x94_148 == owner;
  });
  return count;
}

void Launch(Thing* launcher, bool withSound) {
  Axis3D at = launcher->array_0x4C_76;
  at.z = static_cast<uint16_t>(at.z + Signed(launcher->array_0x52_82.yaw));
  // The thrown thing comes from the launcher's own creation-row pair, at its position raised by
  // its yaw field; if creation fails nothing is thrown.
  Thing* thrown = CreateFromCreationRow(launcher->byte_0x43_67, launcher->byte_0x44_68, at);
  if (thrown == nullptr) {
    return;
  }
  thrown->word_0x1A_26 = launcher->word_0x1A_26;
  // It takes word_0x1A_26, heading, pitch and word_0x2A_42 from the launcher and a third of its
  // life, rounded down; its creation-row pair is then set to 10 and 23.
  thrown->dword_0x8 = launcher->dword_0x8 / 3;
  thrown->word_0x1C_28 = launcher->word_0x1C_28;
  thrown->word_0x1E_30 = launcher->word_0x1E_30;
  thrown->word_0x2A_42 = launcher->word_0x2A_42;
  thrown->byte_0x43_67 = 10;
  thrown->byte_0x44_68 = 23;
  if (withSound) {
    RequestThingSound(ThingIndex(thrown), -1, kLaunchSound);
  }
}

// True for creatures a rally passes over: subtypes 12 to 15, 22, 23, 26, 27, subtype 25 with
// byte_0x46_70 set, byte_0x45_69 equal to 232, or orders 13, 14, 16 and 17, so a creature already
// rallied is not rallied again.
bool RallySpares(const Thing* creature) {
  const uint8_t kind = creature->subtype_0x40_64;
  const uint8_t order = creature->byte_0x49_73;
  if ((kind >= 12 && kind <= 15) || kind == 22 || kind == 23 || kind == 26 || kind == 27 ||
      (kind == 25 && creature->byte_0x46_70 != 0)) {
    return true;
  }
  return creature->byte_0x45_69 == 232 || order == kOrderSummoned || order == kOrderRallied ||
         order == 16 || order == 17;
}

void Rally(Thing* rally, Thing* creature) {
  RequestThingSound(ThingIndex(rally), -1, kRallySound);
  creature->word_0x4A_74 = creature->byte_0x48_72;
  creature->byte_0x49_73 = kOrderRallied;
  creature->byte_0x48_72 = 0;
  creature->word_0x28_40 = rally->word_0x1A_26;
  creature->word_0x2E_46 = rally->word_0x2A_42;
  creature->word_0x30_48 = rally->word_0x2A_42;
  // Creatures whose byte_0x45_69 has low three bits equal to 2 keep that byte and have
  // word_0x96_150 cleared; others get subtype * 8 + 7.
  if ((creature->byte_0x45_69 & 7) == 2) {
    creature->word_0x96_150 = 0;
  } else {
    creature->byte_0x45_69 = static_cast<uint8_t>(creature->subtype_0x40_64 * 8 + 7);
  }
}

// --- The satellite ring ---

constexpr uint8_t kRingGrowing = 1;
constexpr uint8_t kRingCollapsing = 2;

int Radius(const Thing* head) { return Signed(head->word_0x2C_44); }

// Each call turns the head by 22 and 16 and each satellite by its own rates in word_0x20_32 and
// word_0x22_34, then places every satellite radius away from the head along the summed angles; at
// radius 0 the angles advance but nothing moves.
void RotateSatellites(Thing* head) {
  head->word_0x1C_28 = (head->word_0x1C_28 + 22) & kAngleMask;
  head->word_0x1E_30 = (head->word_0x1E_30 + 16) & kAngleMask;
  const int radius = Radius(head);
  ForEachChainMember(head, [&](Thing* satellite) {
    satellite->word_0x1C_28 = (satellite->word_0x1C_28 + satellite->word_0x20_32) & kAngleMask;
    satellite->word_0x1E_30 = (satellite->word_0x1E_30 + satellite->word_0x22_34) & kAngleMask;
    if (radius == 0) {
      return;
    }
    const int a1 = head->word_0x1C_28 + satellite->word_0x1C_28;
    const int a2 = head->word_0x1E_30 + satellite->word_0x1E_30;
    const Axis3D at = StepAlong(head->array_0x4C_76, a1, a2, radius);
    MoveThingTo(satellite, at);
  });
}

void SatellitesStrike(Thing* head) {
  int reached = 0;
  ForEachChainMember(head, [&](Thing* satellite) {
    // Only satellites with byte_0x44_68 zero strike; one sound plays if any of them reached
    // something.
    if (satellite->byte_0x44_68 == 0) {
      reached += ApplyAreaEffect(satellite, 0, head->word_0x2A_42);
    }
  });
  if (reached != 0) {
    RequestThingSound(ThingIndex(head), -1, kStrikeSound);
  }
}

void SatelliteRingFollow(Thing* head) {
  // mend: a target index past the table (a damaged save) was followed into memory past the
  // things; it ends the ring as a dead target does.
  const Thing* target = FollowedThing(head->word_0x96_150);
  if (!IsLiving(target)) {
    head->byte_0x46_70 = kRingCollapsing;
    return;
  }
  Axis3D to = target->array_0x4C_76;
  to.z = static_cast<uint16_t>(to.z + Signed(target->array_0x52_82.yaw));
  const int radius = Radius(head);
  // The head sits at least radius above the terrain: terrain 100 and radius 200 give z of at least
  // 300. In caves the limit height minus radius is applied after, so it wins where both bind.
  to.z = static_cast<uint16_t>(std::max<int>(Signed(to.z), TerrainHeightAt(to.x, to.y) + radius));
  if (IsCave()) {
    to.z = static_cast<uint16_t>(std::min<int>(Signed(to.z), LimitHeightAt(to.x, to.y) - radius));
  }
  MoveThingTo(head, to);
}

void CollapseRing(Thing* head) {
  Axis3D at = head->array_0x4C_76;
  // A creation-row 10/0 thing is left where the ring ends, then every satellite and the head are
  // marked dead.
  CreateFromCreationRow(10, 0, at);
  ForEachChainMember(head, [](Thing* satellite) { MarkThingDead(satellite); });
  MarkThingDead(head);
}

void SetRingBounds(Thing* head, const Thing* target) {
  // The bounds come from the target's pitch field: a value of 300 gives 150 to 450, and 1000 gives
  // 500 to 640.
  const int half = Signed(target->array_0x52_82.pitch);
  head->word_0x84_132 = static_cast<uint16_t>(std::max(half / 2, 128));
  head->word_0x86_134 = static_cast<uint16_t>(std::min(half * 6 / 4, 640));
}

void GrowRing(Thing* head) {
  // Following first can switch the phase to collapsing, yet the rest of this turn still grows,
  // rotates and strikes.
  SatelliteRingFollow(head);
  // The radius moves by the signed rate in byte_0x41_65; past a bound it is clamped and the rate's
  // sign flips, so bounds 128 to 450, radius 440 and rate 20 give 450 and rate -20.
  int radius = Radius(head) + static_cast<int8_t>(head->byte_0x41_65);
  const int lowest = Signed(head->word_0x84_132), highest = Signed(head->word_0x86_134);
  if (radius < lowest || radius > highest) {
    radius = radius < lowest ? lowest : highest;
    head->byte_0x41_65 = static_cast<uint8_t>(-static_cast<int8_t>(head->byte_0x41_65));
  }
  head->word_0x2C_44 = static_cast<uint16_t>(radius);
  RotateSatellites(head);
  SatellitesStrike(head);
  // Life counts down once per growing turn and the ring collapses once it drops below 1.
  head->dword_0x8 = WrappingAdd(head->dword_0x8, -1);
  if (head->dword_0x8 < 1) {
    head->byte_0x46_70 = kRingCollapsing;
  }
}

void ShrinkRing(Thing* head) {
  const int8_t change = static_cast<int8_t>(head->byte_0x41_65);
  // The rate is made positive so the radius only shrinks; rotation uses the old radius, then
  // radius 30 with rate 20 gives 10, and the next call gives -10 and collapses.
  head->byte_0x41_65 = static_cast<uint8_t>(change < 0 ? -change : change);
  RotateSatellites(head);
  const int radius = Radius(head) - static_cast<int8_t>(head->byte_0x41_65);
  head->word_0x2C_44 = static_cast<uint16_t>(radius);
  if (radius < 0) {
    CollapseRing(head);
  }
}

}  // namespace

void UpdateTeleportGate(Thing* gate) {
  if (FirstEffectTurn(gate)) {
    RequestThingSound(ThingIndex(gate), -1, kGateOpensSound);
  }
  // dword_0x8 is the gate's remaining life: 1 closes it this turn, larger values count down, and 0
  // never changes, so such a gate stays open; a life of 3 closes on the third call.
  if (gate->dword_0x8 == 1) {
    gate->dword_0x8 = 0;
    RequestThingSound(ThingIndex(gate), -1, kGateClosesSound);
    MarkThingDead(gate);
    return;
  }
  if (gate->dword_0x8 > 1) {
    --gate->dword_0x8;
  }
  // mend: the player count comes from saves too; more than eight read past the records.
  const int players = std::min<int>(D41A0_0.NumberOfPlayers_0xe, kMaxPlayers);
  for (int slot = 0; slot < players; ++slot) {
    const uint16_t index = D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240;
    Thing* wizard = FollowedThing(index);
    // Index 0 is an empty slot; a wizard is teleported only while its box overlaps the gate and it
    // faces the gate.
    if (index != 0 && wizard != nullptr && BoxesOverlap(wizard, gate) && Facing(wizard, gate)) {
      Teleport(gate, wizard);
    }
  }
  Axis3D& at = gate->array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
}

void OrbitingMarkerState_216530(Thing* marker) {
  // Index 0 means no parent, and the marker then stands still; a parent with life 1 takes the
  // marker with it.
  if (marker->word_0x28_40 == 0) {
    return;
  }
  const Thing& parent = ThingAtIndex(marker->word_0x28_40);
  if (parent.dword_0x8 == 1) {
    MarkThingDead(marker);
    return;
  }
  // The position uses this turn's angles before the heading advances by 45, and z is then set 256
  // above the terrain.
  Axis3D to = StepAlong(parent.array_0x4C_76, marker->word_0x1C_28, marker->word_0x1E_30,
                        Signed(marker->word_0x82_130));
  marker->word_0x1C_28 = (marker->word_0x1C_28 + 45) & kAngleMask;
  to.z = static_cast<uint16_t>(TerrainHeightAt(to.x, to.y) + 256);
  MoveThingTo(marker, to);
}

void UpdateSummoner(Thing* summoner) {
  summoner->word_0x2A_42 = static_cast<uint16_t>(kSummonMana);
  const uint16_t owner = summoner->word_0x1A_26;
  // n is the smallest of the free things, 8, and the owner's room under 64; when it is 0 or below
  // the loop is skipped, so kAngleTurn / n never divides by zero.
  const int n = std::min(
      {std::max(FreeThingCount(), 0), kMostSummons, kSummonLimit - LivingSummonsOf(owner)});
  for (int k = 0; k < n; ++k) {
    // Summons stand on a circle of radius 512 at angles k * (kAngleTurn / n), so four summons are
    // a quarter of kAngleTurn apart.
    const int angle = k * (kAngleTurn / n);
    Axis3D at = StepAlong(summoner->array_0x4C_76, angle, kSummonRadius);
    Thing* creature = CreateFromCreationRow(5, kSummonedKind, at);
    if (creature == nullptr) {
      continue;
    }
    // kept: the remainder of the division, not the share (0 for eight summons).
    creature->dword_0x90_144 = static_cast<uint32_t>(kSummonMana % (kSummonMana / n));
    creature->playerEntityIndex_0x94_148 = owner;
    creature->word_0x1A_26 = owner;
    // kept: the low byte of the angle only.
    creature->word_0x20_32 = static_cast<uint16_t>(angle & 0xFF);
    creature->word_0x1C_28 = static_cast<uint16_t>(angle & 0xFF);
  }
  MarkThingDead(summoner);
}

void SummoningRingMemberState_21B5B0(Thing* member) {
  // Life counts down once per call: the call that reaches 0 creates one creature of subtype
  // byte_0x46_70, and the next takes it below 0 and removes the member; a member starting at 0
  // dies without creating.
  member->dword_0x8 = WrappingAdd(member->dword_0x8, -1);
  if (member->dword_0x8 < 0) {
    MarkThingDead(member);
    return;
  }
  if (member->dword_0x8 != 0) {
    return;
  }
  Axis3D at = member->array_0x4C_76;
  Thing* creature = CreateFromCreationRow(5, member->byte_0x46_70, at);
  if (creature == nullptr) {
    return;
  }
  creature->byte_0x49_73 = kOrderSummoned;
  creature->byte_0x45_69 = static_cast<uint8_t>(creature->subtype_0x40_64 * 8 + 7);
  creature->word_0x28_40 = member->word_0x28_40;
  creature->word_0x96_150 = 0;
  creature->dword_0x90_144 = 0;
  creature->dword_0x8C_140 = 0;
  creature->word_0x2E_46 = 250;
  creature->word_0x1A_26 = member->word_0x1A_26;
}

void UpdateLauncher(Thing* launcher) {
  Axis3D& at = launcher->array_0x4C_76;
  // The launcher first climbs 64 per call until it is 1024 above the terrain, never overshooting,
  // and only then throws.
  const int top = TerrainHeightAt(at.x, at.y) + kLauncherHeight;
  if (Signed(at.z) < top) {
    at.z = static_cast<uint16_t>(std::min(Signed(at.z) + kLauncherClimb, top));
    return;
  }
  if (LifeRanOut(launcher)) {
    return;
  }
  launcher->word_0x1E_30 = 56;
  // Each throwing turn picks a heading from the thing's seed, less 1024, throws with sound, then
  // turns a further 1024 back and throws again silently; the launcher keeps the second heading.
  launcher->word_0x1C_28 = ((StepThingSeed(launcher) & kAngleMask) - 1024) & kAngleMask;
  Launch(launcher, true);
  launcher->word_0x1C_28 = (launcher->word_0x1C_28 - 1024) & kAngleMask;
  Launch(launcher, false);
}

void UpdateRally(Thing* rally) {
  // mend: a rally aimed at a wizard turned every wizard of the area into a creature order it
  // never leaves; only creatures follow a rally.
  Thing* target = FollowedThing(rally->word_0x96_150);
  if (IsLiving(target) && target->type_0x3F_63 == 5) {
    const int b = rally->byte_0x46_70;
    const Axis3D& at = target->array_0x4C_76;
    // Adding 128 before shifting by 8 picks the nearest 256-unit cell: x 400 gives cell 2. The
    // loops cover offsets from -b to b - 1 around it, a square 2b cells wide.
    const int cx = (at.x + 128) >> 8, cy = (at.y + 128) >> 8;
    const uint8_t kind = target->subtype_0x40_64;
    for (int dy = -b; dy < b; ++dy) {
      for (int dx = -b; dx < b; ++dx) {
        ForEachThingInCell(CellIndex(cx + dx, cy + dy), [&](Thing* creature) {
          if (creature->type_0x3F_63 == 5 && creature->subtype_0x40_64 == kind &&
              !RallySpares(creature)) {
            Rally(rally, creature);
          }
        });
      }
    }
  }
  MarkThingDead(rally);
}

void UpdateSatelliteRing(Thing* head) {
  // byte_0x46_70 is the phase: 0 picks the bounds or collapses at once, 1 grows and 2 shrinks; a
  // phase set here also runs in the same call.
  if (head->byte_0x46_70 == 0) {
    const Thing* target = FollowedThing(head->word_0x96_150);
    // mend: without a live target the ring waited in its first phase for ever (26 things).
    if (head->word_0x96_150 == 0 || !IsLiving(target)) {
      head->byte_0x46_70 = kRingCollapsing;
    } else {
      SetRingBounds(head, target);
      head->byte_0x46_70 = kRingGrowing;
    }
  }
  if (head->byte_0x46_70 == kRingGrowing) {
    GrowRing(head);
  } else if (head->byte_0x46_70 == kRingCollapsing) {
    ShrinkRing(head);
  }
}
