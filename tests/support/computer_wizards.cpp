/*
 * Spawns computer wizards for tests. SpawnWizard makes the body. The wizard's own thing index,
 * type record, mana cap, speed, skills and goal are then set, hostility toward the eight player
 * slots is put at rest, and an optional castle and held spells follow. SpawnCastle and
 * GiveHeldSpell can also be called alone, and each links its new thing to the owner.
 * ScopedAiRandom swaps the AI seed for one scope.
 */
#include "tests/support/computer_wizards.h"

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "tests/support/thing_world.h"

namespace {

inline constexpr int kComputerWizardType = 8;

// Both values are cleared for each of the eight slots, the wizard's own slot included.
void RestAllHostility(WizardRecord& record) {
  for (int player = 0; player < 8; ++player) {
    SetHostility(record, player, kHostilityRest);
    SetAtWar(record, player, 0);
  }
}

}  // namespace

Thing* SpawnComputerWizard(ThingWorld& world, const ComputerWizardSetup& setup) {
  Thing* wizard = SpawnWizard(world, {setup.slot, 1, setup.at, setup.life, setup.mana});
  if (wizard == nullptr) {
    return nullptr;
  }
  // This must come before SpawnCastle, which copies this field from the wizard to the castle.
  wizard->word_0x1A_26 = static_cast<uint16_t>(ThingIndex(wizard));
  wizard->dword_0xA0_160x = ThingTypeRecordAt(kComputerWizardType);
  wizard->dword_0x8C_140 = static_cast<uint32_t>(setup.maxMana);
  wizard->word_0x84_132 = setup.speedUnit;
  WizardRecord& record = RecordOf(wizard);
  record.word_0x242_578 = setup.aggression;
  record.word_0x244_580 = setup.perception;
  record.word_0x246_582 = setup.reflexes;
  record.byte_0x1C1_449 = setup.goal;
  RestAllHostility(record);
  if (setup.castle) {
    // The x sum is cut to 16 bits, so x 0xFE00 plus an offset of 0x400 gives 0x0200. A failed
    // castle spawn is ignored and the wizard is still returned.
    SpawnCastle(world, wizard,
                {static_cast<uint16_t>(setup.at.x + setup.castleOffset), setup.at.y, setup.at.z});
  }
  for (const auto& [kind, level] : setup.spells) {
    GiveHeldSpell(wizard, kind, level);
  }
  return wizard;
}

Thing* SpawnCastle(ThingWorld& world, Thing* owner, Axis3D at) {
  Thing* castle = world.Spawn(3, 2, 4, at);
  if (castle == nullptr) {
    return nullptr;
  }
  castle->word_0x1A_26 = owner->word_0x1A_26;
  castle->array_0x52_82.pitch = castle->array_0x52_82.roll = 256;
  castle->array_0x52_82.fov = 256;
  castle->dword_0x8C_140 = 2000000;
  RecordOf(owner).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
  return castle;
}

Thing* GiveHeldSpell(Thing* wizard, int kind, int level) {
  Thing* object = CreateSpellObject(wizard->array_0x4C_76, static_cast<uint8_t>(kind),
                                    static_cast<uint8_t>(3 * kind));
  if (object == nullptr) {
    return nullptr;
  }
  object->word_0x28_40 = static_cast<uint16_t>(ThingIndex(wizard));
  object->struct_byte_0xc_12_15 |= 1;
  SpellBook& book = BookOf(wizard);
  // kind indexes both book arrays, so it must fit their size. The third argument to
  // CreateSpellObject is 3 * kind cut to 8 bits, for example 15 for kind 5.
  book.array_0x333_819x.SpellEnabled[kind] = static_cast<uint16_t>(ThingIndex(object));
  book.array_0x41D_1053z.SpellIndex[kind] = static_cast<uint8_t>(level);
  SetSpellThingLevel(object, level);
  return object;
}

// previous_ is read before the new seed is set, so the destructor restores the seed that was in
// place on entry.
ScopedAiRandom::ScopedAiRandom(uint32_t seed) : previous_(AiRandomSeed()) { SetAiRandomSeed(seed); }

ScopedAiRandom::~ScopedAiRandom() { SetAiRandomSeed(previous_); }
