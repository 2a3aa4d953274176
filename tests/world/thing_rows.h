#pragma once
// The rows of the update tables whose ids no procedure answers (the program stops there)
// and the rows whose procedures do nothing, written out from the class descriptions rather
// than read from the tables, for the table and dispatch tests.
#include <set>
#include <utility>

using ClassState = std::pair<unsigned, unsigned>;

inline std::set<ClassState> StopRows() {
  std::set<ClassState> rows;
  for (unsigned state : {4u, 5u, 7u, 8u}) {
    rows.insert({2, state});
  }
  for (unsigned state : {20u, 21u, 24u, 95u, 97u}) {
    rows.insert({10, state});
  }
  for (unsigned state = 5; state <= 11; ++state) {
    rows.insert({11, state});
  }
  for (unsigned state = 0; state <= 9; ++state) {
    rows.insert({13, state});
  }
  // Substate 6 (flee) of every creature kind that never flees.
  for (unsigned kind :
       {0u, 2u, 3u, 4u, 9u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 25u, 26u, 27u, 28u}) {
    rows.insert({5, kind * 8 + 6});
  }
  return rows;
}

inline std::set<ClassState> NothingRows() {
  std::set<ClassState> rows;
  for (unsigned state = 10; state <= 17; ++state) {
    rows.insert({2, state});
  }
  for (unsigned state : {7u, 8u, 10u}) {
    rows.insert({3, state});
  }
  for (unsigned state : {4u, 56u, 57u, 61u, 66u, 67u}) {
    rows.insert({10, state});
  }
  for (unsigned state = 0; state <= 5; ++state) {
    rows.insert({14, state});
  }
  // Creature states that nothing enters and that run nothing.
  for (unsigned state : {168u, 171u, 203u, 227u}) {
    rows.insert({5, state});
  }
  return rows;
}

// Rows whose procedure is built: it runs for real, so the recording fakes see no call (the
// spell objects' flight, their lying and renewing states and the built cast procedures; the
// effects' timers, instant deaths and gate commands, the buildings and castle sites; the
// human wizard, the dying and dead wizards, the castles, the balloons and the flight out).
inline std::set<ClassState> BuiltRows() {
  std::set<ClassState> rows{{15, 78}, {3, 0}, {3, 1}, {3, 2},  {3, 3}, {3, 4},
                            {3, 5},   {3, 6}, {3, 9}, {3, 11}, {3, 12}};
  for (unsigned kind = 0; kind < 26; ++kind) {
    rows.insert({15, 3 * kind + 1});
    rows.insert({15, 3 * kind + 2});
    rows.insert({15, 3 * kind});
  }
  for (unsigned state : {2u,  3u,  7u,  8u,  30u, 31u, 33u, 35u, 43u, 44u, 45u,
                         48u, 51u, 52u, 53u, 54u, 60u, 68u, 69u, 75u, 80u, 87u}) {
    rows.insert({10, state});
  }
  // The effects that reshape the land.
  for (unsigned state : {0u,  1u,  5u,  6u,  9u,  10u, 11u, 13u, 14u, 15u, 16u, 17u, 18u, 19u,
                         22u, 23u, 25u, 26u, 27u, 28u, 29u, 32u, 34u, 55u, 58u, 64u, 65u, 70u,
                         71u, 72u, 73u, 74u, 78u, 88u, 89u, 90u, 91u, 92u, 93u, 94u, 96u}) {
    rows.insert({10, state});
  }
  // The gate, marker, summons, launcher, rally, satellite ring and turrets.
  for (unsigned state : {36u, 37u, 38u, 40u, 79u, 81u, 83u, 85u, 86u}) {
    rows.insert({10, state});
  }
  // The scenery.
  for (unsigned state : {0u, 1u, 2u, 3u, 6u, 9u, 18u, 19u, 20u, 21u}) {
    rows.insert({2, state});
  }
  // The triggers.
  for (unsigned state = 0; state <= 44; ++state) {
    if (state < 5 || state > 11) {
      rows.insert({11, state});
    }
  }
  // The ground gate, the cave door, the markers and the bonus.
  for (unsigned state : {6u, 7u, 8u, 9u, 10u}) {
    rows.insert({14, state});
  }
  // The missiles.
  for (unsigned state = 0; state <= 31; ++state) {
    rows.insert({9, state});
  }
  // The mana balls (63 carries 41's id), beams, banner, magnets and fountain.
  for (unsigned state : {12u, 41u, 42u, 59u, 62u, 63u, 76u, 77u, 98u}) {
    rows.insert({10, state});
  }
  return rows;
}
