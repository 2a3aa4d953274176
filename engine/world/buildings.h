#pragma once
// Buildings (class 10, model 45): they rise on their footprint, then stand, take damage and
// claims, house villagers, and fall to their next shape or to a ruin.
struct Thing;

// Makes one villager at SpawnPosition, its kind chosen by a seed step of `building`; null
// when no thing could be made.
Thing* SpawnVillager(Thing* building);
