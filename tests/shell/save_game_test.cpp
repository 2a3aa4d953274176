// Saves, loads and snapshots of the running level: the layout conversion of the block, the
// stored forms of its references, the slot files in a temporary game folder, the refusal of
// damaged files and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/players/players.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/shell/save_game.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "regression/harness.h"
#include "tests/support/child_digests.h"
#include "tests/support/forked_child.h"
#include "tests/support/key_latch.h"
#include "tests/support/save_slot_writer.h"
#include "tests/support/save_world.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLevel = 7;
constexpr uint32_t kLevelId = kSaveWorldLevelId;
constexpr std::size_t kBlockBytes = sizeof(GameStateBlock);

uint8_t* BlockBytes() { return reinterpret_cast<uint8_t*>(&D41A0_0); }

// The memory offset of packed byte p, by the block's layout description: plain regions
// move by a fixed amount; pointers keep their low four bytes; a thing's 168 bytes come from
// its 180, an objective's 10 from 14, a level order's 8 from 12, a light's 39 from 43.
std::size_t MemoryOffsetOf(std::size_t p) {
  const auto inArray = [](std::size_t p, std::size_t packedStart, std::size_t packedStride,
                          std::size_t memoryStart, std::size_t memoryStride,
                          auto inner) -> std::size_t {
    const std::size_t element = (p - packedStart) / packedStride;
    return memoryStart + element * memoryStride + inner((p - packedStart) % packedStride);
  };
  const auto same = [](std::size_t q) { return q; };
  const auto pointer = [](std::size_t q) { return q; };  // the low four bytes
  if (p < 582) {
    return p;
  }
  if (p < 4582) {
    return inArray(p, 582, 4, 582, 8, pointer);
  }
  if (p < 4586) {
    return p + 4000;
  }
  if (p < 8586) {
    return inArray(p, 4586, 4, 8586, 8, pointer);
  }
  if (p < 28302) {
    return p + 8000;
  }
  if (p < 196302) {
    return inArray(p, 28302, 168, 36302, 180, [](std::size_t q) -> std::size_t {
      if (q < 4) {
        return q;
      }
      if (q < 160) {
        return q + 4;
      }
      return q < 164 ? q + 4 : q + 8;
    });
  }
  if (p < 196302 + 26028) {
    return p + 20000;
  }
  if (p < 222418) {
    return inArray(p, 196302 + 26028, 8, 216302 + 26028, 12, same);
  }
  if (p < 222540) {
    return p + 20044;
  }
  if (p < 222620) {
    return inArray(p, 222540, 10, 242584, 14, same);
  }
  if (p < 222708) {
    return p + 20076;
  }
  if (p < 222796) {
    return inArray(p, 222708, 8, 242784, 12, same);
  }
  if (p < 224746) {
    return inArray(p, 222796, 39, 242916, 43,
                   [](std::size_t q) -> std::size_t { return q < 14 ? q : q + 4; });
  }
  if (p < 224762) {
    return p + 20320;
  }
  return p + 20324;
}

uint8_t OffsetHash(std::size_t m) {
  return static_cast<uint8_t>(m * 167 + (m >> 8) * 13 + (m >> 16) * 7 + 1);
}

// The packed offset of a member at memory offset `m`.
std::size_t PackedOffsetOf(const void* member) {
  const std::size_t m = static_cast<const uint8_t*>(member) - BlockBytes();
  for (std::size_t p = 0; p < kPackedGameStateBytes; ++p) {
    if (MemoryOffsetOf(p) == m) {
      return p;
    }
  }
  ADD_FAILURE() << "memory offset " << m << " is not packed";
  return 0;
}

uint32_t Load32(const std::vector<uint8_t>& bytes, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// A member of a packed record as a value (a reference to it may be misaligned).
template <typename T>
T Copy(T value) {
  return value;
}

template <typename T>
T* FakeAddress(uint64_t value) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(value));
}

// The whole block put back at the end of a test that scribbles over it.
class BlockKeeper {
 public:
  BlockKeeper() : copy_(std::make_unique<GameStateBlock>(D41A0_0)) {}
  ~BlockKeeper() { D41A0_0 = *copy_; }

 private:
  std::unique_ptr<GameStateBlock> copy_;
};

TEST(GameStateImage, EveryPackedByteComesFromTheMemoryOffsetOfTheLayout) {
  BlockKeeper keep;
  for (std::size_t m = 0; m < kBlockBytes; ++m) {
    BlockBytes()[m] = OffsetHash(m);
  }
  std::vector<uint8_t> packed(kPackedGameStateBytes, 0xCD);
  PackGameState(packed.data());
  for (std::size_t p = 0; p < kPackedGameStateBytes; ++p) {
    ASSERT_EQ(packed[p], OffsetHash(MemoryOffsetOf(p))) << "packed offset " << p;
  }
}

TEST(GameStateImage, UnpackingGivesEveryPackedByteBackAndZeroExtendsOnlyPointers) {
  BlockKeeper keep;
  std::vector<uint8_t> packed(kPackedGameStateBytes);
  for (std::size_t p = 0; p < packed.size(); ++p) {
    packed[p] = OffsetHash(p);
  }
  const std::size_t mapType = PackedOffsetOf(&D41A0_0.str_2FECE.MapType);
  packed[mapType] = 2;
  std::memset(BlockBytes(), 0xEE, kBlockBytes);
  UnpackGameState(packed.data());
  std::vector<bool> packedHere(kBlockBytes);
  for (std::size_t p = 0; p < packed.size(); ++p) {
    const std::size_t m = MemoryOffsetOf(p);
    packedHere[m] = true;
    ASSERT_EQ(BlockBytes()[m], packed[p]) << "packed offset " << p;
  }
  // The high halves: a ref keeps what the block held, a pointer is zero-extended.
  std::vector<bool> refHigh(kBlockBytes);
  const auto markRef = [&](const PointerOrNumber& ref) {
    const std::size_t m = reinterpret_cast<const uint8_t*>(&ref) - BlockBytes();
    for (std::size_t i = 4; i < 8; ++i) {
      refHigh[m + i] = true;
    }
  };
  for (const Objective& objective : D41A0_0.struct_0x3654C) {
    markRef(objective.str_36552_un);
  }
  for (const LevelOrderState& order : D41A0_0.array_0x365F4) {
    markRef(order.str_0x3647C_4);
  }
  for (const LevelOrderEntry& order : D41A0_0.str_2FECE.array_0x3647A) {
    markRef(order.str_0x3647C_4);
  }
  for (std::size_t m = 0; m < kBlockBytes; ++m) {
    if (!packedHere[m]) {
      ASSERT_EQ(BlockBytes()[m], refHigh[m] ? 0xEE : 0x00) << "memory offset " << m;
    }
  }
}

TEST(GameStateImage, OnlyNightAndCaveMapTypesSurviveAnUnpack) {
  BlockKeeper keep;
  std::vector<uint8_t> packed(kPackedGameStateBytes);
  const std::size_t mapType = PackedOffsetOf(&D41A0_0.str_2FECE.MapType);
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {7, 0}, {255, 0}};
  for (const auto& [stored, live] : cases) {
    packed[mapType] = stored;
    UnpackGameState(packed.data());
    EXPECT_EQ(D41A0_0.str_2FECE.MapType, live) << "stored " << int{stored};
  }
}

// --- Stored forms of the references ---

class StoredFormsTest : public testing::Test {
 protected:
  void SetUp() override { D41A0_0.dword_0x36DF6 = const_cast<ThingTypeRecord*>(ThingTypeTable); }
  // The live block through the to-stored pass and the portable pack, as a save writes it.
  std::vector<uint8_t> Store() {
    std::vector<uint8_t> image(kPackedGameStateBytes);
    ConvertRefsToStored();
    MakeSavePointersPortable(image.data());
    return image;
  }
  // The image read back over a scrambled block as a load does.
  void Load(const std::vector<uint8_t>& image) {
    UnpackGameState(image.data());
    ConvertRefsToLive();
    FixThingPointersAfterLoad();
  }

  ThingWorld world_;
};

TEST_F(StoredFormsTest, OwnersAndThingKindRecords) {
  Thing* plain = world_.Spawn(5, 1, 0, {0x1000, 0x1000, 0});
  Thing* wizard = world_.Spawn(3, 0, 0, {0x2000, 0x1000, 0});
  D41A0_0.NumberOfPlayers_0xe = 3;
  D41A0_0.array_0x2BDE[2].playerIndex_0x00a_2BE4_11240 = ThingIndex(wizard);
  plain->dword_0xA0_160x = ThingTypeRecordAt(5);
  const std::vector<uint8_t> image = Store();
  EXPECT_EQ(Load32(image, PackedOffsetOf(&plain->dword_0xA4_164x)), kUnownedOwnerMarker);
  EXPECT_EQ(Copy(plain->dword_0xA4_164x), &UnownedPlayerRecord) << "put back after the pack";
  plain->dword_0xA4_164x = nullptr;
  wizard->dword_0xA4_164x = FakeAddress<WizardRecord>(0x1234);
  Load(image);
  EXPECT_EQ(Copy(plain->dword_0xA4_164x), &UnownedPlayerRecord);
  EXPECT_EQ(Copy(wizard->dword_0xA4_164x), &D41A0_0.array_0x2BDE[2].dword_0x3E6_2BE4_12228);
  EXPECT_EQ(Copy(plain->dword_0xA0_160x), ThingTypeRecordAt(5));
}

TEST_F(StoredFormsTest, AThingKindRecordIsFoundWhereverTheTableLayWhenSaved) {
  Thing* thing = world_.Spawn(5, 1, 0, {0x1000, 0x1000, 0});
  Thing* freeThing = &ThingAt(900);
  const uint64_t bases[] = {0x00100000, 0xFFFFFFF0};  // the second wraps below 2^32
  for (const uint64_t base : bases) {
    SCOPED_TRACE(base);
    D41A0_0.dword_0x36DF6 = FakeAddress<ThingTypeRecord>(base);
    thing->dword_0xA0_160x = FakeAddress<ThingTypeRecord>((base + 5 * 34) & 0xFFFFFFFF);
    freeThing->dword_0xA0_160x = FakeAddress<ThingTypeRecord>(0x4242);
    FixThingPointersAfterLoad();
    EXPECT_EQ(Copy(thing->dword_0xA0_160x), ThingTypeRecordAt(5));
    EXPECT_EQ(Copy(freeThing->dword_0xA0_160x), ThingTypeRecordAt(0)) << "a free thing: record 0";
  }
  freeThing->dword_0xA0_160x = nullptr;
  thing->type_0x3F_63 = 0;
  FixThingPointersAfterLoad();
  EXPECT_EQ(Copy(freeThing->dword_0xA0_160x), nullptr) << "a stored 0 stays null";
}

// A damaged image as the fix-up may meet it when its caller did not check first: thing 0
// repaired as every other thing, and a stored record outside the table read as record 0.
TEST_F(StoredFormsTest, EveryThingsKindRecordIsInTheTableAfterTheFixUp) {
  struct Case {
    const char* name;
    int thing;
    uint8_t thingClass;
    int64_t stored;  // the pointer's distance from the saved table's base; kNull: null
    int record;      // -1: null
  };
  constexpr int64_t kNull = INT64_MIN;
  constexpr int64_t kRecord = sizeof(ThingTypeRecord);
  const Case cases[] = {
      {"thing 0, free, left pointing at a stored number", 0, 0, 0x4242, 0},
      {"thing 0, free, null", 0, 0, kNull, -1},
      {"thing 0 of a class", 0, 5, 7 * kRecord, 7},
      {"thing 0 of a class, below the table", 0, 5, -kRecord, 0},
      {"below the table", 7, 5, -kRecord, 0},
      {"far below the table", 7, 5, -1000 * kRecord, 0},
      {"one past the table", 7, 5, 48 * kRecord, 0},
      {"the table's last record", 7, 5, 47 * kRecord, 47},
  };
  const uint64_t base = 0x00100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D41A0_0.dword_0x36DF6 = FakeAddress<ThingTypeRecord>(base);
    Thing& thing = ThingAt(c.thing);
    thing.type_0x3F_63 = c.thingClass;
    thing.dword_0xA0_160x =
        c.stored == kNull
            ? nullptr
            : FakeAddress<ThingTypeRecord>(static_cast<uint64_t>(base + c.stored) & 0xFFFFFFFF);
    FixThingPointersAfterLoad();
    EXPECT_EQ(Copy(thing.dword_0xA0_160x), c.record < 0 ? nullptr : ThingTypeRecordAt(c.record));
  }
}

TEST_F(StoredFormsTest, ListLinksAreNoAddressesAfterALoad) {
  Thing* thing = world_.Spawn(5, 1, 0, {0x1000, 0x1000, 0});
  thing->next_0 = FakeAddress<Thing>(0x7000);
  ThingAt(3).next_0 = nullptr;
  FixThingPointersAfterLoad();
  EXPECT_EQ(Copy(thing->next_0), &ThingAt(0));
  EXPECT_EQ(Copy(ThingAt(3).next_0), nullptr);
}

TEST_F(StoredFormsTest, ObjectivesByKindAndBinding) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool bound;
    int target;       // thing or level entry; -1: a raw number in the ref
    uint32_t stored;  // the expected stored low half
    bool comesBack;   // the live ref after the load is the target's address again
  };
  const Case cases[] = {
      {"kind 1 bound", 1, true, 12, 12 * 168, true},
      {"kind 2 unbound", 2, false, 37, 740, true},
      {"kind 4 unbound", 4, false, 3, 60, true},
      {"kind 4 bound", 4, true, 999, 999 * 168, true},
      {"kind 6 unbound", 6, false, 37, 740, true},
      {"kind 3 unbound is a number", 3, false, -1, 0x9ABCDEF0, false},
      {"kind 6 with a raw address", 6, false, -1, 0x00401000, false},
  };
  D41A0_0.stageIndex_0x36E01 = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Objective& objective = D41A0_0.struct_0x3654C[0];
    objective.str_3654C_byte0 = c.kind;
    objective.str_3654D_byte1 = c.bound ? 1 : 0;
    PointerOrNumber live{};
    if (c.target < 0) {
      live.raw = 0x1234500000000ull | c.stored;
    } else if (c.bound) {
      live.thing = &ThingAt(c.target);
    } else {
      live.entry = &D41A0_0.str_2FECE.array_0x30311[c.target];
    }
    objective.str_36552_un = live;
    const std::vector<uint8_t> image = Store();
    EXPECT_EQ(Load32(image, PackedOffsetOf(&objective.str_36552_un)), c.stored);
    objective.str_36552_un.raw = 0x5555555555555555ull;
    Load(image);
    if (c.comesBack) {
      EXPECT_EQ(Copy(objective.str_36552_un.raw), live.raw);
    } else {
      EXPECT_EQ(Copy(objective.str_36552_un.raw), 0x5555555500000000ull | c.stored)
          << "the stored value stays, its high half is the block's";
    }
  }
}

TEST_F(StoredFormsTest, LevelOrderRefsComeBackOnlyWhenTheyNameAThing) {
  struct Case {
    uint32_t stored;
    int thing;  // -1: unchanged
  };
  const Case cases[] = {{168 * 999, 999}, {168, 1}, {168000, -1}, {100, -1}, {0, -1}};
  D41A0_0.countStageVars_0x36E00 = 1;
  LevelOrderState& order = D41A0_0.array_0x365F4[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    order.str_0x3647A_byte_0 = 3;
    order.str_0x3647A_byte_1 = 0;
    order.str_0x3647C_4.raw = 0xABCD000000000000ull | c.stored;
    ConvertRefsToLive();
    if (c.thing >= 0) {
      EXPECT_EQ(Copy(order.str_0x3647C_4.thing), &ThingAt(c.thing));
    } else {
      EXPECT_EQ(Copy(order.str_0x3647C_4.raw), 0xABCD000000000000ull | c.stored);
    }
  }
  order.str_0x3647A_byte_1 = 2;  // the ref holds a number
  order.str_0x3647C_4.raw = 168;
  ConvertRefsToLive();
  EXPECT_EQ(Copy(order.str_0x3647C_4.raw), 168u);
  order.str_0x3647A_byte_1 = 0;
  order.str_0x3647C_4.thing = &ThingAt(42);
  const std::vector<uint8_t> image = Store();
  EXPECT_EQ(Load32(image, PackedOffsetOf(&order.str_0x3647C_4)), 42u * 168);
}

TEST_F(StoredFormsTest, LightsNameTheirThingsByOffset) {
  DynamicLight& light = D41A0_0.str_0x3664C[3];
  light.byte_0 = 1;
  light.dword_A = &ThingAt(7);
  D41A0_0.str_0x3664C[0].dword_A = &ThingAt(9);
  const std::vector<uint8_t> image = Store();
  EXPECT_EQ(Load32(image, PackedOffsetOf(&light.dword_A)), 7u * 168);
  light.dword_A = nullptr;
  Load(image);
  EXPECT_EQ(Copy(light.dword_A), &ThingAt(7));
  EXPECT_EQ(Copy(D41A0_0.str_0x3664C[0].dword_A), nullptr);
}

// --- Slot files, loads and snapshots ---

class SaveGameTest : public testing::Test {
 protected:
  void SetUp() override {
    ConfigGlobals.gameFolder = dir_.str();
    fs::create_directories(SaveDir());
    ProcessBuffers.fileBuffer = fileBuffer_.data();
    UnderHarness = false;
    std::memcpy(modeFlags_, GameModeFlags, sizeof modeFlags_);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    checkpointEnabled_ = CheckpointEnabled;
    startClock_ = StartClock;
    turnCounter_ = GameTurnCounter;
    PopulateSaveWorld(world_);
  }
  void TearDown() override {
    ProcessBuffers.fileBuffer = nullptr;
    ConfigGlobals.gameFolder = ConfigGlobalsRecord().gameFolder;
    std::memcpy(GameModeFlags, modeFlags_, sizeof modeFlags_);
    CheckpointEnabled = checkpointEnabled_;
    StartClock = startClock_;
    GameTurnCounter = turnCounter_;
    ClearPerTurnThingLists();
  }

  fs::path SaveDir() const { return dir_.path() / "SAVE"; }
  std::vector<std::string> SaveFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(SaveDir())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<uint8_t> FileBytes(const std::string& name) const {
    std::ifstream in(SaveDir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ThingWorld world_;
  TempDir dir_;
  std::vector<uint8_t> fileBuffer_ = std::vector<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
  uint8_t modeFlags_[sizeof GameModeFlags] = {};
  uint8_t checkpointEnabled_ = 0;
  uint64_t startClock_ = 0;
  uint32_t turnCounter_ = 0;
};

TEST_F(SaveGameTest, ASaveWritesTheThreeFilesOfItsSlot) {
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  EXPECT_EQ(SaveFiles(), (std::vector<std::string>{"SLEV1.DAT", "SMAP1.DAT", "SVER1.DAT"}));
  EXPECT_EQ(FileBytes("SVER1.DAT"), (std::vector<uint8_t>{0x0F, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(FileBytes("SLEV1.DAT").size(), kPackedGameStateBytes);
  EXPECT_EQ(FileBytes("SMAP1.DAT"), MapBlocksOfState());

  ASSERT_TRUE(SaveGame(255, kLevel, "-12"));
  EXPECT_EQ(FileBytes("SVER256-12.DAT").size(), 8u);
  EXPECT_TRUE(fs::exists(SaveDir() / "SLEV256-12.DAT"));
  EXPECT_TRUE(fs::exists(SaveDir() / "SMAP256-12.DAT"));
  EXPECT_FALSE(LoadGame(255, kLevel, 0)) << "a load never reads a suffixed save";
}

TEST_F(SaveGameTest, AMultiplayerGameNeitherSavesNorLoads) {
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  GameModeFlags[0] = 0x10;
  fs::remove_all(SaveDir());
  fs::create_directories(SaveDir());
  CheckpointEnabled = 0;
  EXPECT_FALSE(SaveGame(0, kLevel, ""));
  EXPECT_TRUE(SaveFiles().empty());
  EXPECT_FALSE(LoadGame(0, kLevel, 0));
  EXPECT_EQ(CheckpointEnabled, 1) << "switched on before the refusal";
}

TEST_F(SaveGameTest, WithoutAGameFolderNothingIsWritten) {
  ConfigGlobals.gameFolder = (dir_.path() / "missing").string();
  EXPECT_FALSE(SaveGame(0, kLevel, ""));
  EXPECT_FALSE(fs::exists("/SLEV1.DAT"));
  EXPECT_FALSE(fs::exists("/SVER1.DAT"));
}

TEST_F(SaveGameTest, TheSavedLevelTimeIsTheElapsedTime) {
  StartClock = ProgramMillis() - 200000;  // the level runs for 2,000 s of this clock
  WizardRecord& wizard = D41A0_0.array_0x2BDE[1].dword_0x3E6_2BE4_12228;
  wizard.time_393 = 5000;  // the level started at 50 s
  const uint32_t before = static_cast<uint32_t>((ProgramMillis() - StartClock) / 10);
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  const uint32_t after = static_cast<uint32_t>((ProgramMillis() - StartClock) / 10);
  const uint32_t stored = Load32(FileBytes("SLEV1.DAT"), PackedOffsetOf(&wizard.time_393));
  EXPECT_GE(stored, before - 5000);
  EXPECT_LE(stored, after - 5000);
  EXPECT_EQ(Copy(wizard.time_393), 5000u) << "the live start time is back";
}

TEST_F(SaveGameTest, ASaveChangesTheRunningGameOnlyByTheFreeListRebuild) {
  Thing* dead = &ThingAt(10);
  dead->struct_byte_0xc_12_15 |= kThingDead;
  Thing* expendable = &ThingAt(11);
  expendable->struct_byte_0xc_12_15 |= kThingExpendable;
  RebuildThingFreeLists();
  ASSERT_EQ(Copy(D41A0_0.dword_0x11e6), 0);
  dead->struct_byte_0xc_12_15 |= kThingDead;
  const GameStateBlock before = D41A0_0;
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  const auto after = std::make_unique<GameStateBlock>(D41A0_0);
  EXPECT_EQ(dead->type_0x3F_63, 0) << "the dead thing is freed";
  EXPECT_EQ(Copy(D41A0_0.dword_0x11e6), -1) << "the expendable list is empty";
  D41A0_0 = before;
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
  EXPECT_EQ(std::memcmp(after.get(), &D41A0_0, kBlockBytes), 0);
}

// The digest of the state with the clock-made start time left out, and what a load leaves as
// stored numbers that nothing reads: the unused free-list entries and the table address of
// the last save.
uint64_t DigestWithoutStartTime() {
  const auto kept = std::make_unique<GameStateBlock>(D41A0_0);
  LocalPlayerRecord().dword_0x3E6_2BE4_12228.time_393 = 0;
  for (std::size_t i = D41A0_0.dword_0x35 + 1; i < kThingCount; ++i) {
    D41A0_0.pointers_0x246[i] = nullptr;
  }
  for (std::size_t i = D41A0_0.dword_0x11e6 + 1; i < kThingCount; ++i) {
    D41A0_0.dword_0x11EA[i] = nullptr;
  }
  D41A0_0.dword_0x36DF6 = nullptr;
  const uint64_t digest = LevelStateDigest();
  D41A0_0 = *kept;
  return digest;
}

TEST_F(SaveGameTest, ALoadGivesBackTheSavedStateButTheDisplayAndSpellSetUp) {
  SpellBook& book = LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611;
  const uint32_t beforeSave = ClockHundredths();
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  const uint64_t saved = DigestWithoutStartTime();
  const uint32_t startTime = LocalPlayerRecord().dword_0x3E6_2BE4_12228.time_393;
  const GameSettings displaySaved = D41A0_0.m_GameSettings;
  const SpellBook bookSaved = book;

  // The game goes on: things move and die, the terrain changes, the settings too.
  for (int i = 1; i < 40; ++i) {
    ThingAt(i).word_0x14_20 ^= 0x5A5A;
    ThingAt(i).array_0x4C_76.z += 3;
  }
  ThingAt(7).type_0x3F_63 = 0;
  D41A0_0.struct_0x3654C[1].str_36552_un.entry = &D41A0_0.str_2FECE.array_0x30311[1];
  std::memset(MapHeightPlane, 3, kMapCells);
  MapThingIndexPlane[77] = 13;
  std::memset(&D41A0_0.m_GameSettings, 0x21, sizeof D41A0_0.m_GameSettings);
  std::memset(&book.array_0x3B5_949x, 0x02, sizeof book.array_0x3B5_949x);
  std::memset(&book.array_0x41D_1053z, 0x03, sizeof book.array_0x41D_1053z);
  std::memset(&book.array_0x437_1079x, 0x04, sizeof book.array_0x437_1079x);
  const GameStateBlock changed = D41A0_0;
  CheckpointEnabled = 0;
  GameTurnCounter = 0x12345600;

  const ScopedKeyLatch latched({0, 0, 1}, 0x1C);
  ASSERT_TRUE(LoadGame(0, kLevel, 0));
  const uint32_t afterLoad = ClockHundredths();
  EXPECT_TRUE(KeyLatchRearmedOn(0x1C)) << "the key held through the load skips nothing";
  EXPECT_EQ(CheckpointEnabled, 1);
  EXPECT_EQ(std::memcmp(&D41A0_0.m_GameSettings, &changed.m_GameSettings, 48), 0)
      << "the display-settings span is that of before the load";
  const SpellBook& changedBook = changed.array_0x2BDE[1].dword_0x3E6_2BE4_12228.str_611;
  EXPECT_EQ(std::memcmp(&book.array_0x3B5_949x, &changedBook.array_0x3B5_949x, 26), 0);
  EXPECT_EQ(std::memcmp(&book.array_0x41D_1053z, &changedBook.array_0x41D_1053z, 26), 0);
  EXPECT_EQ(std::memcmp(&book.array_0x437_1079x, &changedBook.array_0x437_1079x, 26), 0);
  EXPECT_EQ(GameTurnCounter, 0x1234563Du) << "the load's turn byte";
  EXPECT_EQ(MapGenState.GeneratorLcg, 8685);
  EXPECT_EQ(TurnThingLists[0], &ThingAt(1));
  // The start time moves by the time between the save and the load (the save puts its files
  // on the disk, which a loaded machine may take a second or more for).
  EXPECT_LE(LocalPlayerRecord().dword_0x3E6_2BE4_12228.time_393 - startTime,
            afterLoad - beforeSave);
  EXPECT_EQ(world_.CheckInvariants(), "");

  D41A0_0.m_GameSettings = displaySaved;
  book = bookSaved;
  EXPECT_EQ(DigestWithoutStartTime(), saved);
}

// Everything a refused load must leave alone: the block, the planes and the globals the
// load sets.
uint64_t EverythingDigest() {
  uint64_t digest = DigestBytes(&D41A0_0, kBlockBytes);
  digest = DigestBytes(MapLimitPlane, kMapCells, digest);
  digest = DigestBytes(&MapGenState, sizeof MapGenState, digest);
  digest = DigestBytes(TurnThingLists, sizeof TurnThingLists, digest);
  return DigestBytes(&GameTurnCounter, sizeof GameTurnCounter, LevelStateDigest() ^ digest);
}

TEST_F(SaveGameTest, ADamagedForeignOrShortSlotIsRefusedBeforeAnythingChanges) {
  using Image = std::vector<uint8_t>;
  const auto put32 = [](Image& bytes, std::size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
  };
  struct Case {
    const char* name;
    // Writes the slot; the live state is as PopulateSaveWorld left it.
    std::function<void(const fs::path& folder)> write;
  };
  const auto slotOf = [](std::function<void(SaveSlotSpec&)> spoil) {
    return [spoil](const fs::path& folder) {
      SaveSlotSpec spec;
      spec.level = kLevel;
      spec.levelId = kLevelId;
      spoil(spec);
      WriteSaveSlot(folder, 0, spec);
    };
  };
  // A slot of the live state with one field of the image set through `set`.
  const auto imageWith = [&](std::function<void(Image & image)> set) {
    return [set](const fs::path& folder) {
      WriteSaveSlotOfState(folder, 0, kLevel, [&](Image& image, Image&) { set(image); });
    };
  };
  const auto field = [&](const void* member, uint32_t value, std::size_t width) {
    const std::size_t at = PackedOffsetOf(member);
    return imageWith(
        [at, value, width](Image& image) { std::memcpy(image.data() + at, &value, width); });
  };
  const GameStateBlock& b = D41A0_0;
  const Thing& creature = ThingAt(5);
  const std::size_t wizardIndex = PackedOffsetOf(&b.array_0x2BDE[2].playerIndex_0x00a_2BE4_11240);
  const std::size_t kindRecord = PackedOffsetOf(&creature.dword_0xA0_160x);
  const std::size_t tableBase = PackedOffsetOf(&b.dword_0x36DF6);
  const std::size_t flags = PackedOffsetOf(&creature.struct_byte_0xc_12_15);
  const Case cases[] = {
      {"no SVER", slotOf([](SaveSlotSpec& s) { s.writeVersion = false; })},
      {"SVER of version 14", slotOf([](SaveSlotSpec& s) { s.version = 14; })},
      {"SVER of another level", slotOf([](SaveSlotSpec& s) { s.level = kLevel + 1; })},
      {"SLEV one byte short", slotOf([](SaveSlotSpec& s) { s.stateBytes -= 1; })},
      {"SLEV of another level", slotOf([](SaveSlotSpec& s) { s.levelId = 1; })},
      {"SMAP one byte short", slotOf([](SaveSlotSpec& s) { s.mapBytes -= 1; })},
      {"LevelIndex_0xc 8", field(&b.LevelIndex_0xc, 8, 2)},
      {"NumberOfPlayers_0xe 9", field(&b.NumberOfPlayers_0xe, 9, 2)},
      {"stageIndex_0x36E01 9", field(&b.stageIndex_0x36E01, 9, 1)},
      {"countStageVars_0x36E00 11", field(&b.countStageVars_0x36E00, 11, 1)},
      {"dword_0x35 1000", field(&b.dword_0x35, 1000, 4)},
      {"dword_0x35 -2", field(&b.dword_0x35, uint32_t(-2), 4)},
      {"dword_0x11e6 1000", field(&b.dword_0x11e6, 1000, 4)},
      {"bound objective thing 1000", field(&b.struct_0x3654C[0].str_36552_un, 168000, 4)},
      {"unbound objective entry 1200", field(&b.struct_0x3654C[1].str_36552_un, 24000, 4)},
      {"light thing 1000", field(&b.str_0x3664C[2].dword_A, 168000, 4)},
      {"wizard index 1000", imageWith([&](Image& image) { put32(image, wizardIndex, 1000); })},
      {"thing kind record 48", imageWith([&](Image& image) {
         put32(image, tableBase, 0x10000);
         put32(image, kindRecord, 0x10000 + 48 * 34);
       })},
      {"cell link 1000", imageWith([&](Image& image) {
         image[flags] |= kThingInCell;
         const std::size_t link = PackedOffsetOf(&creature.word_0x16_22);
         image[link] = 1000 & 0xFF;
         image[link + 1] = 1000 >> 8;
       })},
      {"MapThingIndexPlane entry 1000",
       [](const fs::path& folder) {
         WriteSaveSlotOfState(folder, 0, kLevel, [](Image&, Image& map) {
           map[5 * kMapCells + 2 * 300] = 1000 & 0xFF;
           map[5 * kMapCells + 2 * 300 + 1] = 1000 >> 8;
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(SaveDir());
    c.write(SaveDir());
    const uint64_t before = EverythingDigest();
    EXPECT_FALSE(LoadGame(0, kLevel, 0));
    EXPECT_EQ(EverythingDigest(), before);
  }
  WriteSaveSlotOfState(SaveDir(), 0, kLevel);
  EXPECT_TRUE(LoadGame(0, kLevel, 0)) << "the same slot undamaged loads";
}

// A full disk, as a file-size limit: the save fails, and the slot keeps the files of its
// previous save byte for byte.
TEST_F(SaveGameTest, AFailedSaveKeepsTheSlotsPreviousSave) {
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  ASSERT_TRUE(LoadGame(0, kLevel, 0));  // the spell things as a load sets them
  const uint64_t firstSave = DigestWithoutStartTime();
  const std::vector<std::string> slotFiles = {"SLEV1.DAT", "SMAP1.DAT", "SVER1.DAT"};
  std::vector<std::vector<uint8_t>> firstFiles;
  for (const std::string& name : slotFiles) {
    firstFiles.push_back(FileBytes(name));
  }
  for (int i = 1; i < 30; ++i) {
    ThingAt(i).word_0x14_20 += 11;
  }
  // A limit inside SLEV, one inside SMAP, and one that SMAP crosses only with the last bytes
  // of its stream's buffer, which are written out once all three files have been written.
  for (const std::size_t limit : {100000u, 300000u, kSaveMapBytes - 1}) {
    SCOPED_TRACE(limit);
    for (const int slot : {0, 1}) {
      EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { return SaveGame(slot, kLevel, "") ? 0 : 1; }), 1)
          << "slot " << slot;
    }
    EXPECT_FALSE(fs::exists(SaveDir() / "SVER2.DAT")) << "a fresh slot has no SVER";
    for (const std::string& name : SaveFiles()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    for (std::size_t i = 0; i < slotFiles.size(); ++i) {
      EXPECT_EQ(FileBytes(slotFiles[i]), firstFiles[i]) << slotFiles[i] << " changed";
    }
    ASSERT_TRUE(LoadGame(0, kLevel, 0)) << "the previous save still loads";
    EXPECT_EQ(DigestWithoutStartTime(), firstSave);
    for (int i = 1; i < 30; ++i) {
      ThingAt(i).word_0x14_20 += 11;
    }
  }
}

// mend: two games saving one slot at once (two players on one installation) both wrote into
// "<name>.tmp" and renamed by turns: the slot could hold one game's SLEV beside the other's
// SMAP, a file both had written into, or no whole save at all. Each game's save is its own
// now, and the slot holds all three files of one of them.
TEST_F(SaveGameTest, GamesSavingOneSlotAtOnceLeaveTheWholeSlotOfOne) {
  constexpr int kGames = 4;
  constexpr int kRounds = 10;
  ASSERT_TRUE(SaveGame(1, kLevel, ""));  // what a save changes in the running game, done
  // Game g: its own terrain and creatures, saved as level kLevel + g.
  const auto play = [](int game) {
    std::memset(MapHeightPlane, 10 + game, sizeof MapHeightPlane);
    for (int i = 1; i < 30; ++i) {
      ThingAt(i).word_0x14_20 = static_cast<uint16_t>(1000 * game + i);
    }
  };
  // The slot's files, the saved level time (the clock at the save) cleared.
  const std::size_t time = PackedOffsetOf(&LocalPlayerRecord().dword_0x3E6_2BE4_12228.time_393);
  const auto slot = [&] {
    std::vector<uint8_t> slev = FileBytes("SLEV1.DAT");
    if (slev.size() == kPackedGameStateBytes) {
      std::memset(slev.data() + time, 0, 4);
    }
    return std::vector<std::vector<uint8_t>>{slev, FileBytes("SMAP1.DAT"), FileBytes("SVER1.DAT")};
  };
  std::vector<std::vector<std::vector<uint8_t>>> alone;
  for (int game = 0; game < kGames; ++game) {
    play(game);
    ASSERT_TRUE(SaveGame(0, kLevel + game, ""));
    alone.push_back(slot());
  }
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(SaveDir());
    fs::create_directories(SaveDir());
    const std::vector<int> statuses = RunInForkedChildrenAtOnce(kGames, [&](int game) {
      play(game);
      return SaveGame(0, kLevel + game, "") ? 0 : 1;
    });
    EXPECT_EQ(statuses, std::vector<int>(kGames, 0));
    EXPECT_NE(std::find(alone.begin(), alone.end(), slot()), alone.end())
        << "the slot holds files of several saves";
    EXPECT_TRUE(FileNamesEndingIn(SaveDir(), ".tmp").empty());
  }
}

TEST_F(SaveGameTest, ASnapshotRestoresTheBlockButTheListLinks) {
  ThingAt(4).next_0 = &ThingAt(9);
  const GameStateBlock before = D41A0_0;
  const std::vector<uint8_t> snapshot = SnapshotGameState();
  ASSERT_EQ(snapshot.size(), kSnapshotBytes);
  EXPECT_EQ(std::memcmp(&before, &D41A0_0, kBlockBytes), 0) << "taking it changes nothing";
  const std::vector<uint8_t> map = MapBlocksOfState();
  EXPECT_TRUE(std::equal(map.begin(), map.end(), snapshot.begin() + kPackedGameStateBytes));

  std::memset(MapTerrainPlane, 6, kMapCells);
  for (int i = 1; i < 60; ++i) {
    ThingAt(i).word_0x14_20 ^= 0x0F0F;
  }
  AllocThing();
  std::memset(&D41A0_0.m_GameSettings, 0x33, 16);
  const GameSettings display = D41A0_0.m_GameSettings;
  ASSERT_TRUE(RestoreGameState(snapshot));
  EXPECT_EQ(std::memcmp(&D41A0_0.m_GameSettings, &display, sizeof display), 0);
  D41A0_0.m_GameSettings = before.m_GameSettings;
  EXPECT_EQ(Copy(ThingAt(4).next_0), &ThingAt(0))
      << "a link is the end of a list until the rebuild";
  ThingAt(4).next_0 = &ThingAt(9);
  EXPECT_EQ(std::memcmp(&before, &D41A0_0, kBlockBytes), 0);
  EXPECT_EQ(MapBlocksOfState(), map);

  std::vector<uint8_t> short_(snapshot.begin(), snapshot.end() - 1);
  D41A0_0.word_0x31 = 77;
  const uint64_t digest = EverythingDigest();
  EXPECT_FALSE(RestoreGameState(short_));
  EXPECT_EQ(EverythingDigest(), digest);
}

TEST_F(SaveGameTest, ASnapshotWithAFreeListEntryOutsideTheThingsIsRefused) {
  std::vector<uint8_t> snapshot = SnapshotGameState();
  const std::size_t top = static_cast<std::size_t>(D41A0_0.dword_0x35);
  const uint32_t outside = 1000;
  std::memcpy(snapshot.data() + 582 + 4 * top, &outside, 4);
  const uint64_t digest = EverythingDigest();
  EXPECT_FALSE(RestoreGameState(snapshot));
  EXPECT_EQ(EverythingDigest(), digest);
}

}  // namespace

namespace {

// One scripted turn: the game seed steps and drives every change; living things move through
// their cells and step their own seeds, now and then a creature is created or dies, the dead
// are freed and the terrain changes under the seed. The turn counter is never read.
void ScriptedTurn(ThingWorld& world) {
  uint32_t& seed = D41A0_0.dword_0x8;
  const auto next = [&] {
    seed = seed * 9377 + 9439;
    return seed >> 8;
  };
  RebuildThingFreeLists();
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 0) {
      continue;
    }
    thing.word_0x14_20 = static_cast<uint16_t>(thing.word_0x14_20 * 9377 + 9439);
    Axis3D position = thing.array_0x4C_76;
    position.x = static_cast<uint16_t>(position.x + thing.word_0x14_20 % 97);
    position.y = static_cast<uint16_t>(position.y + next() % 53);
    UnlinkThingFromCell(&thing);
    LinkThingToCell(&thing, &position);
    // The wizards live on: a player's record names its wizard thing.
    if (next() % 61 == 0 && thing.type_0x3F_63 != 3) {
      thing.struct_byte_0xc_12_15 |= kThingDead;
    }
  }
  if (next() % 3 == 0) {
    world.Spawn(5, next() % 7, 2, {uint16_t(next()), uint16_t(next()), 0});
  }
  MapHeightPlane[next() % kMapCells] += 1;
}

}  // namespace

// A save at turn 100 and 100 more turns give the same states as the save's load in a new
// process and 100 turns there.
TEST_F(SaveGameTest, ALoadedGameGoesOnAsTheSavedOneDid) {
  constexpr const char* kDigests = "VELKOR_SAVE_DETERMINISM_DIGESTS";
  constexpr const char* kFolder = "VELKOR_SAVE_DETERMINISM_FOLDER";
  const auto hundredTurns = [this] {
    std::vector<uint64_t> digests;
    for (int turn = 1; turn <= 100; ++turn) {
      ScriptedTurn(world_);
      if (turn % 10 == 0) {
        digests.push_back(DigestWithoutStartTime());
      }
    }
    return digests;
  };
  if (WriteDigestsIfChild(kDigests, [&] {
        ConfigGlobals.gameFolder = std::getenv(kFolder);
        EXPECT_TRUE(LoadGame(0, kLevel, 0));
        return hundredTurns();
      })) {
    return;
  }
  D41A0_0.dword_0x8 = 0x5EED;
  hundredTurns();
  ASSERT_TRUE(SaveGame(0, kLevel, ""));
  const std::vector<uint64_t> saved = hundredTurns();
  ASSERT_EQ(saved.size(), 10u);
  ScopedEnv folder(kFolder, dir_.str().c_str());
  EXPECT_EQ(DigestsFromChild(kDigests, "SaveGameTest.ALoadedGameGoesOnAsTheSavedOneDid"), saved);
}
