// Kind 15, a shooter bound to the tiles of its kind: it walks the middles of the cells,
// choosing a free way every 8 turns, and stands still to shoot arrows at wizards of other
// owners.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kBase = 120;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;
constexpr uint8_t kDieState = kBase + kDie;
constexpr int kProbeReach = 256;
constexpr int kCrowdingBox = 256;
// The backward probe weighs little: it seldom wins unless the other three are blocked.
constexpr int kProbeWeights[4] = {7000, 7000, 10, 7000};

bool InState(const Thing& creature, uint8_t state) { return creature.byte_0x45_69 == state; }

bool OnForbiddenTile(const Thing& creature) {
  const Axis3D& at = creature.array_0x4C_76;
  const uint32_t mask = CellTileMoveMask(MapTilePlane[((at.y >> 8) << 8) | (at.x >> 8)]);
  return (mask & ~TypeOf(creature).allowedTiles) != 0;
}

// Of the four ways from the heading, the free one with the best weighted chance.
void ChooseWay(Thing& creature) {
  int16_t best = 1;
  const uint16_t heading = creature.word_0x1C_28;
  for (int probe = 0; probe < 4; ++probe) {
    const auto way = static_cast<uint16_t>((heading + probe * 512) & kAngleMask);
    Axis3D ahead = creature.array_0x4C_76;
    AdvanceAlongHeading(ahead, kProbeReach, way);
    const uint16_t v = StepCreatureRandom(creature);
    const auto score = static_cast<int16_t>(
        TestThingMove(&creature, ahead, 1) == 0 ? v % kProbeWeights[probe] + 2 : 0);
    if (score > best) {
      best = score;
      creature.word_0x1C_28 = way;
    }
  }
}

// The middle of the cell across the way of travel.
void KeepToCellMiddle(const Thing& creature, Axis3D& at) {
  const int quarter = ((static_cast<int16_t>(creature.word_0x1C_28) - 256) >> 9) & 3;
  if (quarter % 2 == 0) {
    at.y = static_cast<uint16_t>((at.y & 0xFF00) + 128);
  } else {
    at.x = static_cast<uint16_t>((at.x & 0xFF00) + 128);
  }
}

void Kind15SetSprite(Thing& creature) {
  const uint16_t r = StepCreatureRandom(creature);
  creature.word_0x82_130 = 0;
  SetThingAnimation(creature, r % 20 <= 10 ? 206 : 1);
}

}  // namespace

bool KindTerrainProbe(Thing& creature) {
  const uint8_t age = creature.byte_0x3E_62;
  if ((age & 7) == 0) {
    if (OnForbiddenTile(creature)) {
      creature.byte_0x45_69 = kDieState;
      return false;
    }
    ChooseWay(creature);
  }
  Axis3D scratch = creature.array_0x4C_76;
  if ((age & 15) == 0) {
    KeepToCellMiddle(creature, scratch);
  }
  SpreadStep(creature, kCrowdingBox);
  const bool hesitates =
      creature.word_0x20_32 != creature.word_0x1C_28 && StepCreatureRandom(creature) % 20 > 10;
  if (!hesitates) {
    const auto speed = static_cast<int16_t>(creature.word_0x82_130);
    if (speed != 0) {
      AdvanceAlongHeading(scratch, speed, creature.word_0x1C_28);
    }
    // kept: the walk makes no move test; the probes chose a free way.
    StoreCreaturePosition(creature, scratch);
  }
  CreatureKeepHeight(creature);
  return true;
}

void Kind15Roam(Thing* thing) {
  Thing& creature = *thing;
  const DamageOutcome outcome = CreatureTakeDamage(creature, kBase);
  if (outcome == DamageOutcome::Hurt) {
    const Thing& attacker = ThingAtIndex(creature.word_0x26_38);
    if (attacker.type_0x3F_63 == 3 && attacker.word_0x1A_26 != creature.word_0x1A_26) {
      creature.byte_0x45_69 = kAttackState;
    }
    CreatureKeepHeight(creature);
  } else if (outcome == DamageOutcome::None) {
    if (!KindTerrainProbe(creature)) {
      return;
    }
    if (ThinkTurn(creature) && creature.byte_0x39_57 != 0) {
      if (Thing* player = NearestPlayerInSight(creature, PlayerOwners::Others)) {
        creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(player));
        creature.byte_0x45_69 = kAttackState;
      }
    }
  }
  if (InState(creature, kAttackState)) {
    Kind15SetSprite(creature);
  }
}

// It stands while it shoots; a blow does not turn it from its target.
void Kind15Attack(Thing* thing) {
  Thing& creature = *thing;
  const uint16_t target = creature.word_0x96_150;
  const DamageOutcome outcome = CreatureTakeDamage(creature, kBase);
  if (outcome == DamageOutcome::Hurt) {
    creature.word_0x96_150 = target;
  }
  if (outcome != DamageOutcome::Killed) {
    Thing& aim = ThingAtIndex(creature.word_0x96_150);
    if ((creature.byte_0x3E_62 & 3) == 0) {
      creature.word_0x20_32 = DirectionTo(creature, aim);
    }
    if (!IsLiving(aim)) {
      creature.byte_0x45_69 = kRoamState;
    } else if (ThinkTurn(creature)) {
      if (Distance3D(creature.array_0x4C_76, aim.array_0x4C_76) >=
          static_cast<uint32_t>(TypeOf(creature).range)) {
        creature.byte_0x45_69 = kRoamState;
      } else {
        TerrainShooterShoot(creature, aim);
      }
    }
    if (InState(creature, kAttackState)) {
      CreatureKeepHeight(creature);
    }
  }
  if (!InState(creature, kAttackState)) {
    creature.word_0x82_130 = creature.word_0x84_132;
    SetThingAnimation(creature, 0);
  }
}
