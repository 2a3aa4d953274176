// Building parameters and the building sprite set from fuzz bytes, then buildings placed
// from them, castle sites and 60 turns of rising, damage, claims, collapse and castle ground:
// always finishes and reads nothing outside a table or the shape data, whatever BLDGPRM.DAT,
// BUILD0-0, a level entry or a save holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/thing_world.h"
#include "tests/world/fuzz_bytes.h"

namespace {

using Bytes = FuzzBytes;

// Builds the shape set from input: a raw DAT block of up to 255 * 8 = 2,040 bytes, then up to 89
// entries, each with a first value below 2100 and two sizes below 40.
SpriteSetWriter ShapesFrom(Bytes& in) {
  SpriteSetWriter shapes;
  std::vector<uint8_t> dat(in.Next() * 8u);
  in.Fill(dat.data(), dat.size());
  shapes.AppendDat(dat);
  const int count = in.Next() % 90;
  for (int s = 0; s < count; ++s) {
    shapes.AddEntry(in.Word() % 2100, in.Next() % 40, in.Next() % 40);
  }
  return shapes;
}

}  // namespace

// Installs the floor services once, before any input is run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Inputs under 4 bytes are skipped. Longer ones are read through FuzzBytes, which wraps back to
  // the start, so every field below gets bytes whatever the size.
  if (size < 4) {
    return 0;
  }
  Bytes in(data, size);
  // Level kind 0 to 2 and any ceiling byte.
  ThingWorld world(static_cast<LevelKind>(in.Next() % 3), in.Next());
  ScopedThingSprites sprites;
  RecordingProcedures procedures;
  ScopedFootprintShapes shapes(ShapesFrom(in));
  // 304 bytes of building parameters, all taken from input.
  std::vector<uint8_t> params(304);
  in.Fill(params.data(), params.size());
  ScopedBuildingParams buildingParams(params);
  // ScreenMode and the multiplayer flag are globals; they are saved here and restored before
  // return, so every input starts from the same values.
  const uint16_t savedMode = ScreenMode;
  ScreenMode = in.Next() & 1;
  const uint8_t savedModes = GameModeFlags[kMultiplayerFlagByte];
  GameModeFlags[kMultiplayerFlagByte] = in.Next() & kMultiplayerFlag;
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(in.Word());
  D41A0_0.stageIndex_0x36E01 = in.Next();
  // Every 37th cell gets its four planes from input, so the footprints land on mixed ground.
  for (int i = 0; i < kMapCells; i += 37) {
    MapTilePlane[i] = in.Next();
    MapTerrainPlane[i] = in.Next();
    MapHeightPlane[i] = in.Next();
    MapLimitPlane[i] = in.Next();
  }
  // For each player record: entity indices up to 1,099 and colour indices up to 9.
  for (PlayerRecord& record : D41A0_0.array_0x2BDE) {
    record.playerIndex_0x00a_2BE4_11240 = in.Word() % 1100;
    record.dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 = in.Word() % 1100;
    record.dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56 = in.Next() % 10;
  }
  // Buildings from level entries and builders, with saved bytes; castles and their sites.
  std::vector<Thing*> things;
  // 4 to 27 things, stopping early if Spawn returns null.
  const int count = 4 + in.Next() % 24;
  for (int i = 0; i < count; ++i) {
    Axis3D at{in.Word(), in.Word(), in.Word()};
    static constexpr uint8_t kStates[] = {43, 44, 45, 48, 51, 52, 53};
    const uint8_t state = kStates[in.Next() % 7];
    // A quarter of the draws make class 3 and the rest class 10; state 44 uses creation index 42,
    // and every other state uses 45.
    Thing* thing = world.Spawn(in.Next() % 4 == 0 ? 3 : 10, state == 44 ? 42 : 45, state, at);
    if (thing == nullptr) {
      break;
    }
    // Only state-51 things get a footprint placed, with a shape index taken from input.
    if (state == 51) {
      PlaceFootprintObject(thing, in.Next());
    }
    thing->byte_0x46_70 = in.Next();
    thing->byte_0x3D_61 = in.Next();
    thing->byte_0x41_65 = in.Next() % 4;
    // A 16-bit word sign-extended into dword_0x8, giving -32,768 to 32,767; dword_0x10_16 likewise
    // takes -128 to 127 from a signed byte.
    thing->dword_0x8 = static_cast<int16_t>(in.Word());
    thing->dword_0x4 = in.Next() % 40;
    thing->dword_0x10_16 = static_cast<int8_t>(in.Next());
    thing->word_0x84_132 = in.Next();
    thing->word_0x28_40 = in.Word();
    thing->word_0x1A_26 = in.Word();
    thing->playerEntityIndex_0x94_148 = in.Word();
    thing->str_0x5E_94.word_0x62_98 = in.Word();
    thing->str_0x5E_94.dword_0x5E_94 = in.Word();
    thing->str_0x5E_94.word_0x68_104 = in.Word();
    thing->str_0x5E_94.dword_0x64_100 = in.Next() & 1;
    thing->array_0x52_82 = {in.Word(), in.Word(), in.Word(), in.Word()};
    things.push_back(thing);
  }
  for (int turn = 0; turn < 60; ++turn) {
    UpdateAllThings();
    // Each turn picks one thing in rotation. On every seventh turn, if that thing's type byte is
    // not 0, its footprint is stamped and the castles on it are notified.
    Thing* thing = things.empty() ? nullptr : things[turn % things.size()];
    if (thing != nullptr && thing->type_0x3F_63 != 0 && turn % 7 == 0) {
      StampFootprintShape(thing);
      NotifyCastlesOnFootprint(thing);
    }
  }
  ScreenMode = savedMode;
  GameModeFlags[kMultiplayerFlagByte] = savedModes;
  return 0;
}
