#pragma once
// The map of the level being edited, rebuilt after every change that can touch the terrain
// by the game's own level-start road (BuildLevelTerrain), so the map planes are exactly the
// ones the game makes from the same record.
class EditorDocument;

// Copies the active entities into the record (an inactive one leaves what the record holds
// at its index), resets the level globals as a level start does, and builds the planes and
// the terrain features from the record. The record's feature entries are emptied as the
// game empties them; the next regeneration copies them again from the entity table.
void RegenerateTerrain(EditorDocument& document);
