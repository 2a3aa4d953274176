// The effects that reshape the land with every member from fuzz bytes (the cell links
// aside), on a day or a cave level, for 50 turns; then feature entries from fuzz bytes
// through GenerateFeatures: always finishes, reads nothing outside a table or the planes, and
// leaves the thing table's lists sound, whatever a save, a spell value or a level holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/game_state.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"
#include "tests/world/fuzz_bytes.h"

namespace {

// The states of the land's effects and a model each may carry.
struct EffectKind {
  uint8_t state;
  uint8_t model;
};
constexpr EffectKind kKinds[] = {
    {0, 0},   {1, 1},   {5, 5},   {6, 6},   {9, 9},   {10, 10}, {11, 11}, {13, 67}, {14, 9},
    {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {22, 22}, {23, 23}, {25, 25}, {26, 26},
    {27, 27}, {28, 27}, {29, 27}, {32, 30}, {34, 32}, {55, 51}, {58, 53}, {64, 59}, {65, 60},
    {70, 65}, {71, 66}, {72, 67}, {73, 67}, {74, 67}, {78, 71}, {88, 81}, {89, 82}, {90, 83},
    {91, 84}, {92, 85}, {93, 86}, {94, 67}, {96, 89}, {82, 75}};
// Feature models of the level entries.
constexpr uint8_t kFeatureModels[] = {9,  11, 15, 27, 28, 29, 30, 31, 32,
                                      50, 51, 80, 81, 82, 83, 84, 85, 88};

void FillMembers(Thing* thing, FuzzBytes& in) {
  thing->dword_0x4 = static_cast<int32_t>(in.Dword());
  thing->dword_0x8 = static_cast<int16_t>(in.Word()) % 200;
  thing->struct_byte_0xc_12_15 |= in.Dword() & ~0x404u;  // not the cell and dead flags
  thing->dword_0x10_16 = in.Dword();
  thing->word_0x14_20 = in.Word();
  thing->word_0x1A_26 = in.Word();
  thing->word_0x1C_28 = in.Word();
  thing->word_0x1E_30 = in.Word();
  thing->word_0x20_32 = in.Word();
  thing->word_0x26_38 = in.Word();
  thing->word_0x2A_42 = in.Word();
  thing->word_0x2C_44 = in.Word();
  thing->word_0x2E_46 = in.Word();
  thing->word_0x30_48 = in.Word();
  thing->word_0x34_52 = in.Word();
  thing->word_0x36_54 = in.Word();
  thing->byte_0x38_56 = in.Next();
  thing->byte_0x3E_62 = in.Next();
  thing->byte_0x43_67 = in.Next();
  thing->byte_0x44_68 = in.Next();
  thing->byte_0x46_70 = in.Next();
  thing->array_0x52_82 = {in.Word(), in.Word(), in.Word(), in.Word()};
  thing->word_0x5A_90 = in.Word();
  thing->word_0x82_130 = in.Word();
  thing->word_0x86_134 = in.Word();
  thing->word_0x96_150 = in.Word();
  thing->axis_0x9A_154x = {in.Word(), in.Word(), in.Word()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  FuzzBytes in(data, size);
  ThingWorld world(in.Next() & 1 ? LevelKind::Cave : LevelKind::Day, in.Next());
  ScopedThingSprites sprites;
  for (int i = 0; i < kMapCells; i += 23) {
    MapTilePlane[i] = in.Next();
    MapTerrainPlane[i] = in.Next();
    MapHeightPlane[i] = in.Next();
    MapLimitPlane[i] = in.Next();
  }
  D41A0_0.word_0x31 = in.Word();
  D41A0_0.word_0x33 = in.Word();
  D41A0_0.byte_0x36E03 = in.Next() & 1;
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = in.Word();
  const int count = 1 + in.Next() % 40;
  for (int i = 0; i < count; ++i) {
    const EffectKind& kind = kKinds[in.Next() % std::size(kKinds)];
    const bool wizard = in.Next() % 8 == 0;
    Thing* thing = world.Spawn(wizard ? 3 : 10, wizard ? in.Next() % 3 : kind.model,
                               wizard ? 0 : kind.state, {in.Word(), in.Word(), in.Word()});
    if (thing == nullptr) {
      break;
    }
    if (!wizard) {
      FillMembers(thing, in);
    }
  }
  for (int turn = 0; turn < 50; ++turn) {
    UpdateAllThings();
  }
  // Feature entries, then their settling.
  const int features = in.Next() % 12;
  for (int k = 1; k <= features; ++k) {
    LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[k];
    entry = {10,
             kFeatureModels[in.Next() % std::size(kFeatureModels)],
             {in.Word(), in.Word()},
             0xFFFF,
             in.Word(),
             in.Word(),
             in.Word(),
             in.Word(),
             in.Word()};
  }
  GenerateFeatures(D41A0_0.str_2FECE);
  if (!world.CheckInvariants().empty()) {
    std::abort();
  }
  return 0;
}
