#pragma once
// Level things and features: turning the level record's 1,200 thing entries into things.
// At level start the feature entries (key 0xFFFF: the effects that shape the terrain and
// the village buildings) are made group by group, each group run until its effects have
// finished (GenerateFeatures, world.h); then the entries of key 0 are placed
// (PlaceLevelThings, world.h). Triggers and buildings place the entries of their key later.
#include <cstdint>

#include "engine/shell/core/level_record.h"

struct Thing;

inline constexpr int kLevelEntries = 1200;
inline constexpr uint16_t kFeatureKey = 0xFFFF;
// Passes after which SettleFeatureThings gives up on features that never end.
inline constexpr int kMaxSettlePasses = 100000;

Thing* CreateFeatureThing(LevelRecord& level, LevelThingEntry& entry);
void SettleFeatureThings();
Thing* CreateThingFromLevelEntry(LevelThingEntry& entry);
void CreateChainedFeature(LevelRecord& level, LevelThingEntry& entry);

// The segment builders of the chained models, from cell (x0, y0) to cell (x1, y1).
void BuildStaircaseSegment(int x0, int y0, int x1, int y1, uint8_t parameter);          // model 28
void BuildLineSegment(int x0, int y0, int x1, int y1, uint8_t parameter);               // model 29
void BuildAngledSegment(int model, int x0, int y0, int x1, int y1, uint8_t parameter);  // 31, 50
void BuildPointSegment(int x0, int y0, int x1, int y1, uint8_t parameter);              // model 80
