// Objective definitions, level entries, a saved light table, player records and building
// shapes from fuzz bytes, then the level start's objectives, binding and 50 frames of
// lights, turns, objectives and box scans: always finishes and reads nothing outside a
// table, whatever a level record, a save or the shape data holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "engine/world/collisions.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/thing_world.h"
#include "tests/world/fuzz_bytes.h"

namespace {

using Bytes = FuzzBytes;

// Builds the footprint shapes from the stream: a dat block of four times the next byte's value,
// filled from the bytes that follow, then up to 89 entries (a byte modulo 90), each with a first
// value below 1,200 and two values below 24.
SpriteSetWriter ShapesFrom(Bytes& in) {
  SpriteSetWriter shapes;
  std::vector<uint8_t> dat(in.Next() * 4u);
  in.Fill(dat.data(), dat.size());
  shapes.AppendDat(dat);
  const int count = in.Next() % 90;
  for (int s = 0; s < count; ++s) {
    shapes.AddEntry(in.Word() % 1200, in.Next() % 24, in.Next() % 24);
  }
  return shapes;
}

}  // namespace

// Things are taken in turn by frame modulo the list size, so with 5 things frame 7 uses things[2];
// the list must not be empty.
void RunFrames(Bytes& in, const std::vector<Thing*>& things) {
  for (int frame = 0; frame < 50; ++frame) {
    RemoveLightsFromShading();
    UpdateAllThings();
    Thing* thing = things[frame % things.size()];
    // A thing whose class byte is 0 by this frame is passed over, so the calls below get only
    // things that still hold a class.
    if (thing->type_0x3F_63 != 0) {
      ApplyAreaEffect(thing, in.Next() % 6, in.Word());
      ApplyDamage(thing, in.Word());
      FindSpecialOverlap(thing);
      TestThingMove(thing, {in.Word(), in.Word(), in.Word()}, in.Next() & 7);
      TestCastleGrowth(thing);
      FlySpellObject(thing);
      WakeGroupNearPlayer(thing);
      SpawnNearPlayerEvent();
      // Frames 0, 5, ..., 45: at most ten lights are added in a run.
      if (frame % 5 == 0) {
        AddDynamicLight(thing, in.Next(), in.Next(), in.Next());
      }
    }
    ApplyLightsToShading();
    // The cast wraps the tick from 255 back to 0.
    TurnTick = static_cast<uint8_t>(TurnTick + 1);
    UpdateObjectives();
  }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallFloorServices();
  return 0;
}

// The bytes are consumed in the order of the reads below, so moving or adding a read changes what
// every later byte means for existing inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) {
    return 0;
  }
  Bytes in(data, size);
  ThingWorld world(static_cast<LevelKind>(in.Next() % 3));
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  RecordingProcedures procedures;
  ScopedFootprintShapes shapes(ShapesFrom(in));
  std::vector<uint8_t> params(304);
  in.Fill(params.data(), params.size());
  ScopedBuildingParams buildingParams(params);
  const uint8_t savedModes = GameModeFlags[kMultiplayerFlagByte];
  // Only the multiplayer flag survives the mask, so during the run that byte holds either 0 or
  // kMultiplayerFlag.
  GameModeFlags[kMultiplayerFlagByte] = in.Next() & kMultiplayerFlag;
  D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 1;

  LevelRecord& level = D41A0_0.str_2FECE;
  in.Fill(level.str_0x36442, sizeof level.str_0x36442);
  // The binds later pick entries by a byte modulo 64, so they reach only the entries filled here.
  in.Fill(level.array_0x30311, 20 * 64);  // the first 64 entries
  for (int i = 0; i < kMapCells; i += 61) {
    MapTilePlane[i] = in.Next() % 3;
    MapTerrainPlane[i] = in.Next();
    MapHeightPlane[i] = in.Next();
    MapShadePlane[i] = in.Next();
  }
  // A saved light table: owners are things or null after a load, the rest is any byte.
  for (DynamicLight& light : D41A0_0.str_0x3664C) {
    const uint16_t owner = in.Word();
    in.Fill(&light, 10);
    in.Fill(light.array_E, sizeof light.array_E);
    // The owner word is read before the light's bytes and stored after them, so dword_A holds null
    // or a thing's address rather than raw bytes: owner 7 gives 7 % 3 = 1, so thing 7 modulo
    // kThingCount, while owner 9 gives null.
    light.dword_A = owner % 3 == 0 ? nullptr : &ThingAt(owner % kThingCount);
  }
  D41A0_0.word_0x36DFA = in.Word() % 64;
  D41A0_0.dword_0x36DF2 = in.Dword();
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(in.Word());
  D41A0_0.LevelIndex_0xc = in.Next() % 10;
  for (PlayerRecord& record : D41A0_0.array_0x2BDE) {
    record.playerIndex_0x00a_2BE4_11240 = in.Word() % 1100;
    record.byte_0x006_2BE4_11236 = in.Next() & 1;
    record.Turn_2BE0_11248 = in.Next();
    record.dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 = in.Word() % 1100;
    record.dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56 = in.Next() % 10;
  }
  // Things of the classes the code looks at, some chained, some castles and buildings.
  std::vector<Thing*> things;
  const int count = 8 + in.Next() % 40;
  for (int i = 0; i < count; ++i) {
    static constexpr uint8_t kClasses[] = {2, 3, 5, 10, 15};
    Thing* thing = world.Spawn(kClasses[in.Next() % 5], in.Next() % 60, in.Next(),
                               {in.Word(), in.Word(), in.Word()});
    if (thing == nullptr) {
      break;
    }
    thing->array_0x52_82 = {in.Word(), static_cast<uint16_t>(in.Word() % 2048),
                            static_cast<uint16_t>(in.Word() % 2048), in.Word()};
    thing->word_0x34_52 = in.Word() % 1100;
    thing->word_0x28_40 = in.Word() % 1100;
    thing->word_0x26_38 = in.Word() % 1100;
    thing->byte_0x46_70 = in.Next();
    thing->dword_0x10_16 = in.Next() % 12;
    thing->dword_0x8 = static_cast<int8_t>(in.Next());
    things.push_back(thing);
    // Each thing is bound before InitObjectives and again after it, so both orders of binding and
    // initialisation are driven; the second pass maps thing i to entry i % 64.
    BindObjectiveTargets(&level.array_0x30311[in.Next() % 64], thing);
  }

  InitObjectives();
  for (std::size_t i = 0; i < things.size(); ++i) {
    BindObjectiveTargets(&level.array_0x30311[i % 64], things[i]);
  }
  if (in.Next() & 1) {  // a save's counts
    D41A0_0.stageIndex_0x36E01 = in.Next();
  }
  // The tick and the mode byte are put back after the try, so they come back whether the frames
  // end normally or through FatalStop.
  const uint8_t savedTick = TurnTick;
  try {
    RunFrames(in, things);
  } catch (const FatalStop&) {
    // An update id without a procedure, through the recorded exit hook.
  }
  TurnTick = savedTick;
  GameModeFlags[kMultiplayerFlagByte] = savedModes;
  return 0;
}
