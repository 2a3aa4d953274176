// What a creature does to its target once it strikes: launch a class-9 missile, or deal a
// blow within reach.
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr int kKeep = -1;  // the member keeps what the creation gave it

struct MissileShot {
  unsigned entry;  // class-9 creation entry
  int damage;
  int markA, markB;  // byte_0x43_67, byte_0x44_68
  int typeRecord;
  bool shooterMarks = false;  // byte_0x41_65/byte_0x42_66 from the shooter, not the target
};

int16_t HalfHeight(const Thing& attacker) {
  return static_cast<int16_t>(attacker.array_0x52_82.fov);
}

// The missile of `shot` from `from` (its z raised by `rise`), aimed at the target as seen
// from `aim`; null when the entry is disabled or no thing is free.
Thing* Launch(const MissileShot& shot, Thing& attacker, Thing& target, const Axis3D& aim, int rise,
              int headingOffset = 0) {
  Axis3D at = attacker.array_0x4C_76;
  Thing* missile = CreateFromCreationRow(9, shot.entry, at);
  if (missile == nullptr) {
    return nullptr;
  }
  const Axis3D& goal = target.array_0x4C_76;
  missile->word_0x1A_26 = attacker.word_0x1A_26;
  missile->word_0x1C_28 = static_cast<uint16_t>(
      VectorAngle(static_cast<int16_t>(goal.x - aim.x), static_cast<int16_t>(goal.y - aim.y)) +
      headingOffset);
  missile->word_0x1E_30 = PitchAngle(aim, goal);
  missile->array_0x4C_76.z = static_cast<uint16_t>(missile->array_0x4C_76.z + rise);
  missile->word_0x96_150 = attacker.word_0x96_150;
  if (shot.damage != kKeep) {
    missile->word_0x2A_42 = static_cast<uint16_t>(shot.damage);
  }
  if (shot.shooterMarks) {
    missile->byte_0x41_65 = attacker.byte_0x41_65;
    missile->byte_0x42_66 = attacker.byte_0x42_66;
  } else {
    missile->byte_0x41_65 = target.type_0x3F_63;
    missile->byte_0x42_66 = target.subtype_0x40_64;
  }
  if (shot.markA != kKeep) {
    missile->byte_0x43_67 = static_cast<uint8_t>(shot.markA);
    missile->byte_0x44_68 = static_cast<uint8_t>(shot.markB);
  }
  if (shot.typeRecord != kKeep) {
    missile->dword_0xA0_160x = ThingTypeRecordAt(shot.typeRecord);
  }
  return missile;
}

// A launch from the attacker's position with the wizard marker.
int Shoot(const MissileShot& shot, Thing& attacker, Thing& target, int rise) {
  if (Launch(shot, attacker, target, attacker.array_0x4C_76, rise) == nullptr) {
    return 0;
  }
  MarkWizardTarget(target);
  return 1;
}

// The thrown projectiles carry their own picture with a box twice its halves.
int Throw(const MissileShot& shot, uint16_t animation, Thing& attacker, Thing& target, int rise) {
  Thing* missile = Launch(shot, attacker, target, attacker.array_0x4C_76, rise);
  if (missile == nullptr) {
    return 0;
  }
  SetThingAnimation(*missile, animation);
  ViewAngles& box = missile->array_0x52_82;
  box.pitch = static_cast<uint16_t>(box.pitch * 2);
  box.roll = static_cast<uint16_t>(box.roll * 2);
  box.fov = static_cast<uint16_t>(box.fov * 2);
  MarkWizardTarget(target);
  return 1;
}

int Blow(Thing& attacker, Thing& target, uint32_t reach) {
  if (Distance3D(attacker.array_0x4C_76, target.array_0x4C_76) >= reach) {
    return 0;
  }
  ThingInteractionSlots& pending = target.str_0x5E_94;
  // kept: a blow adds to the amount left from earlier damage unless another one is pending.
  if (pending.word_0x62_98 != 0) {
    pending.dword_0x5E_94 = attacker.word_0x2A_42;
  } else {
    pending.dword_0x5E_94 += attacker.word_0x2A_42;
  }
  // kept: the blow is credited to the attacker's owner index.
  pending.word_0x62_98 = attacker.word_0x1A_26;
  return 1;
}

}  // namespace

void MarkWizardTarget(const Thing& target) {
  WizardRecord* record = WizardRecordOf(&target);
  if (record != nullptr && target.subtype_0x40_64 == 0) {
    record->word_0x36_54 = 100;
  }
}

int CreatureShootFireMissile(Thing& attacker, Thing& target) {
  return Shoot({0, 500, 10, 0, 6}, attacker, target, HalfHeight(attacker));
}

int ArcherShoot(Thing& attacker, Thing& target) {
  return Throw({13, 250, kKeep, kKeep, kKeep}, 195, attacker, target, HalfHeight(attacker) / 2);
}

int TerrainShooterShoot(Thing& attacker, Thing& target) {
  return Shoot({13, kKeep, kKeep, kKeep, kKeep, true}, attacker, target, HalfHeight(attacker) / 2);
}

int SkeletonThrow(Thing& attacker, Thing& target) {
  const int damage = attacker.playerEntityIndex_0x94_148 != 0 ? 600 : 400;
  return Throw({13, damage, kKeep, kKeep, kKeep}, 203, attacker, target, HalfHeight(attacker));
}

int CreatureShootBolt(Thing& attacker, Thing& target) {
  return Shoot({20, 780, 10, 65, 6}, attacker, target, HalfHeight(attacker));
}

int CreatureShootHeavyBolt(Thing& attacker, Thing& target) {
  return Shoot({21, 780, 10, 66, 6}, attacker, target, 128);
}

int CreatureShootLightning(Thing& attacker, Thing& target) {
  Axis3D raised = attacker.array_0x4C_76;
  raised.z = static_cast<uint16_t>(raised.z + HalfHeight(attacker));
  if (Launch({9, 4000, 10, 23, 5}, attacker, target, raised, HalfHeight(attacker)) == nullptr) {
    return 0;
  }
  MarkWizardTarget(target);
  return 1;
}

int CreatureShootFan(Thing& attacker, Thing& target) {
  // kept: the headings are stored unreduced, and the fan sets no wizard marker.
  for (const int offset : {-226, -113, 0, 113, 226}) {
    Launch({0, 800, 10, 0, 2}, attacker, target, attacker.array_0x4C_76, 200, offset);
  }
  return 1;
}

int CreatureShootBurstMissile(Thing& attacker, Thing& target) {
  const int rise = 6 * HalfHeight(attacker);
  Thing* missile = Launch({0, 1600, 10, 0, 2}, attacker, target, attacker.array_0x4C_76, rise);
  if (missile == nullptr) {
    return 0;
  }
  missile->dword_0x90_144 = 50000;
  return 1;
}

int CreatureStingHit(Thing& attacker, Thing& target) { return Blow(attacker, target, 1024); }
int CreatureBiteHit(Thing& attacker, Thing& target) { return Blow(attacker, target, 768); }
int CreatureClawHit(Thing& attacker, Thing& target) { return Blow(attacker, target, 1536); }

int Kind27ArmShoot(Thing& root, Thing& target, bool heavy) {
  const MissileShot shot = heavy ? MissileShot{9, 850, 10, 23, 47} : MissileShot{0, 850, 10, 0, 47};
  return Launch(shot, root, target, root.array_0x4C_76, HalfHeight(root) / 2) != nullptr ? 1 : 0;
}
