#pragma once
// ThingWorld: a small, fully known world for tests of the world simulation. It zeroes the
// game-state block and every map plane (with a plane of its own behind MapLimitPlane),
// refills the free-thing stack as a level start does, builds the ring table from square
// rings and the first-tile table, sets the level's map type, and catches fatal stops.
//
// One ThingWorld at a time: the world is the engine's global state.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "tests/support/process_hooks.h"

enum class LevelKind { Day, Night, Cave };

class ThingWorld {
 public:
  explicit ThingWorld(LevelKind kind = LevelKind::Day, uint8_t caveCeiling = 200);
  ~ThingWorld();
  ThingWorld(const ThingWorld&) = delete;
  ThingWorld& operator=(const ThingWorld&) = delete;

  // A live thing from AllocThing with class, model and state, linked at `position`; null
  // when the table is full.
  Thing* Spawn(uint8_t thingClass, uint8_t model, uint8_t state, Axis3D position);

  // --- Terrain painting (cell coordinates wrap at 256) ---
  void FillTerrain(uint8_t height, uint8_t kind, uint8_t tile = 0);
  void SetHeight(int x, int y, uint8_t height);
  // Heights of a block of cells from (x, y), one inner list per row.
  void PaintHeights(int x, int y, std::initializer_list<std::initializer_list<int>> rows);
  void SetKind(int x, int y, uint8_t kind);  // terrain bits 0-2
  void SetTile(int x, int y, uint8_t tile);
  void SetLimit(int x, int y, uint8_t limit);
  uint8_t Height(int x, int y) const;
  uint8_t Terrain(int x, int y) const;
  uint8_t Tile(int x, int y) const;
  uint8_t Shade(int x, int y) const;
  uint8_t Limit(int x, int y) const;

  // --- Checks ---
  // The first broken invariant of the thing table, or "" when all hold: every thing with
  // the in-cell flag is in exactly the list of its position's cell and every listed thing
  // has the flag; back links agree; the stack and the expendable list have at most 999
  // distinct entries, never thing 0; the stack holds only class-0 things, the list only
  // things with the expendable flag.
  std::string CheckInvariants() const;
  // FNV-1a over the game-state block, every map plane and MapGenState. Pointers hash as
  // addresses, so compare hashes within one process only.
  uint64_t StateHash() const;
  // The things of class `thingClass` (and of model `model` unless it is -1), in index order.
  static std::vector<Thing*> ThingsOf(uint8_t thingClass, int model = -1);

  // --- Calls into other subsystems: fakes in a test record them here, in order ---
  static void RecordCall(const std::string& call);
  const std::vector<std::string>& Calls() const;
  // Process exits asked for (the hook throws FatalStop after recording) and waits asked for.
  const std::vector<int>& ExitCodes() const;
  const std::vector<unsigned>& Sleeps() const;

 private:
  ScopedProcessHooks hooks_;
  std::vector<uint8_t> limitPlane_;
  uint8_t* savedLimitPlane_;
};
