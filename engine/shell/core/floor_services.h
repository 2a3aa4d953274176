#pragma once
// The routines each floor offers the floors below it, one table per owner. The owner fills
// its table at start-up (Install...Services, all of them through InstallFloorServices of the
// game shell); until then a slot does nothing (engine/shell/core/floor_hook.h). Floors at
// or above the owner call the routines themselves, not through the table. Each slot is named
// "Table.slot"; a new one gets its installer with it (tests/shell/floor_services_test.cpp names
// any the start-up leaves empty).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/in_game_help.h"
#include "engine/shell/core/level_map_record_image.h"

struct Axis3D;
struct LevelThingEntry;
struct PlayerRecord;
struct SpellLevelValues;
struct Thing;

// Of the creatures, wizards, spells and players (engine/actors/), for the level loader and
// the world. The state procedures are not here: the world's dispatcher has its own table,
// which the actors fill (RegisterThingProcedures).
struct ActorServicesTable {
  // Level loading: recomputes the flag bytes of the spell definitions' level entries.
  FloorHook<void()> resetSpellFlags{"ActorServices.resetSpellFlags"};

  // The per-turn update: a creature's level order before its state procedure, the computer
  // wizards' record of who attacked whom, every wizard's maximum mana, and the removal of
  // certain missiles near a thing (1 when it removed any).
  FloorHook<void(Thing* creature)> creatureCheckLevelOrder{"ActorServices.creatureCheckLevelOrder"};
  FloorHook<void()> aiRecordHostility{"ActorServices.aiRecordHostility"};
  FloorHook<void()> tallyPlayerMana{"ActorServices.tallyPlayerMana"};
  FloorHook<uint8_t(Thing* thing)> destroyMissilesNear{"ActorServices.destroyMissilesNear"};

  // Creating things: the initialisers of the creature kinds that build themselves (kind 0,
  // 2, 3, 13, 19, 21, 25, 27), each the new creature or null; a class-15 spell object of kind
  // `kind` in `state`, or null.
  FloorHook<Thing*(Axis3D& position)> createSegmentedCreature{
      "ActorServices.createSegmentedCreature"};
  FloorHook<Thing*(Axis3D& position)> createBee{"ActorServices.createBee"};
  FloorHook<Thing*(Axis3D& position)> createWorm{"ActorServices.createWorm"};
  FloorHook<Thing*(Axis3D& position)> createTownie{"ActorServices.createTownie"};
  FloorHook<Thing*(Axis3D& position)> createFly{"ActorServices.createFly"};
  FloorHook<Thing*(Axis3D& position)> createCreatureKind21{"ActorServices.createCreatureKind21"};
  FloorHook<Thing*(Axis3D& position)> createCreatureKind25{"ActorServices.createCreatureKind25"};
  FloorHook<Thing*(Axis3D& position)> createCreatureKind27{"ActorServices.createCreatureKind27"};
  FloorHook<Thing*(Axis3D& position, uint8_t kind, uint8_t state)> createSpellObject{
      "ActorServices.createSpellObject"};

  // Placing the level's things: the winged mana carrier's parts, a creature's level order,
  // and the spell kind whose per-level values a class-10 model uses.
  FloorHook<void(Thing* head, Thing* part, Thing* previous, int16_t offset)> kind22LinkPart{
      "ActorServices.kind22LinkPart"};
  FloorHook<void(Thing* head)> kind22PlacePartA{"ActorServices.kind22PlacePartA"};
  FloorHook<void(Thing* head)> kind22PlacePartB{"ActorServices.kind22PlacePartB"};
  FloorHook<void(Thing* part)> kind22Swing{"ActorServices.kind22Swing"};
  FloorHook<void(LevelThingEntry* entry, Thing* creature, bool model9)> creatureAssignLevelOrder{
      "ActorServices.creatureAssignLevelOrder"};
  FloorHook<uint8_t(uint8_t model)> objectTypeToSpell{"ActorServices.objectTypeToSpell"};

  // The world's missiles and effects put off or apply a spell object's level change.
  FloorHook<void(Thing* spellThing, int level)> setSpellThingLevel{
      "ActorServices.setSpellThingLevel"};
  // A finished footprint on a castle: the castle starts its ground effect.
  FloorHook<void(Thing* castle)> castleAddPart{"ActorServices.castleAddPart"};
  // The effects' experience for their owner: `amount` of spell kind `kind` to the wizard
  // thing `thing` (nothing for a thing that is no wizard).
  FloorHook<int(uint16_t thing, uint8_t kind, int amount)> spellAwardExperience{
      "ActorServices.spellAwardExperience"};
  // The missile or effect a turret's spell of `kind` makes with level record `level` (null
  // when none is made); the sound with `withSound`.
  FloorHook<Thing*(Thing* caster, Axis3D& position, int kind, const SpellLevelValues& level,
                   int16_t speedAdd, bool withSound)>
      castSpellEffect{"ActorServices.castSpellEffect"};
  // The spell levels from the experience: every player's (multiplayer) or the local
  // wizard's (merge, message).
  FloorHook<void()> spellsRefreshAll{"ActorServices.spellsRefreshAll"};
  FloorHook<void(int merge, int message)> spellsRefreshLocal{"ActorServices.spellsRefreshLocal"};

  // The level's mana total of this turn's tally (1 + all owned mana), for the objectives.
  FloorHook<uint64_t()> levelManaTotal{"ActorServices.levelManaTotal"};
};
extern ActorServicesTable ActorServices;

// What creating a thing needs of the sprite of animation `animation`: its width and height
// in world units and its frame count.
struct ThingAnimationShape {
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t frames = 0;
};

// Of the renderer (engine/render/), for creating things.
struct RenderServicesTable {
  FloorHook<ThingAnimationShape(uint16_t animation)> thingAnimationShape{
      "RenderServices.thingAnimationShape"};
  // For creature behaviours: every animated tmap of tmap's group runs to its last frame
  // (fast forward) or restarts blank at its first.
  FloorHook<void(uint16_t tmap, bool fastForward)> resetTmapAnimation{
      "RenderServices.resetTmapAnimation"};
  // The guardian's poses: the group of the tmap that animation `animation` shows runs to its
  // last frame; the result is that tmap's frame count when it is loaded and animated, none
  // otherwise.
  FloorHook<std::optional<uint16_t>(uint16_t animation)> fastForwardThingAnimation{
      "RenderServices.fastForwardThingAnimation"};
  // The frame count of tmap's animation while the tmap is loaded; 0 when it is not loaded or
  // has no animation.
  FloorHook<int16_t(uint16_t tmap)> tmapAnimationFrames{"RenderServices.tmapAnimationFrames"};
};
extern RenderServicesTable RenderServices;

// Of the platform layer (engine/platform/), for loading a level: loads sound-effect bank
// `bank` (false when it is in memory, true when it could not be loaded).
struct PlatformServicesTable {
  FloorHook<bool(uint8_t bank)> loadSoundBank{"PlatformServices.loadSoundBank"};
};
extern PlatformServicesTable PlatformServices;

// Of the screens (engine/ui/), for the data loaders and the platform layer.
struct UiServicesTable {
  // A resource that could not be loaded shows its message in the day palette.
  FloorHook<void(const uint8_t* palette)> setPalette{"UiServices.setPalette"};
  // One pointer event in pointer space (the window's events).
  FloorHook<void(uint8_t flags, int x, int y)> handlePointerEvent{"UiServices.handlePointerEvent"};
  // Queues a command in the local player's packet (the sound layer's pause-menu switches).
  FloorHook<void(int16_t code, uint8_t arg)> postPlayerCommand{"UiServices.postPlayerCommand"};
  // The level palette handler, stepped while a CD track loads.
  FloorHook<void()> updateLevelPalette{"UiServices.updateLevelPalette"};
  // What the level's sound cues use of the in-game panels.
  FloorHook<bool()> announcementSwitchOn{"UiServices.announcementSwitchOn"};
  FloorHook<void(uint16_t message, uint8_t panelKind)> setGamePanelMessage{
      "UiServices.setGamePanelMessage"};
  FloorHook<void()> closeGamePanel{"UiServices.closeGamePanel"};
  FloorHook<void(uint8_t state)> setLevelEndDisplayState{"UiServices.setLevelEndDisplayState"};
  FloorHook<uint8_t()> objectiveDisplayMode{"UiServices.objectiveDisplayMode"};
  // What the objectives use: a text of the game's text table, and the step of the help's
  // objective pages when an objective was met (they come to the front while help is on).
  FloorHook<const char*(int index)> gameText{"UiServices.gameText"};
  FloorHook<void()> raiseObjectiveHelpEntries{"UiServices.raiseObjectiveHelpEntries"};
  // The colour number (0-7) of player slot `slot`, for a claimed building's look.
  FloorHook<uint8_t(int slot)> playerColourIndex{"UiServices.playerColourIndex"};
  // The renderer's thing markers: the help entries and flags while a frame is drawn.
  FloorHook<InGameHelpAccess()> inGameHelp{"UiServices.inGameHelp"};
  // The spells' level-up message on the local player's message line.
  FloorHook<void(const char* text, uint8_t kind, uint16_t duration)> showPlayerMessage{
      "UiServices.showPlayerMessage"};
  // A player's menu state (a dying wizard and the flight out close the menus).
  FloorHook<void(PlayerRecord& record, uint16_t state, bool withSound, uint8_t scale)>
      setPlayerMenuState{"UiServices.setPlayerMenuState"};
  // The help page shown next, whatever its priority (a castle that may not grow here).
  FloorHook<void(int16_t entry)> forceHelpEntry{"UiServices.forceHelpEntry"};
  // The language screen in the menu mode, without a calling button: the options step runs it
  // when CONFIG.DAT is missing or foreign (the screen writes a new one).
  FloorHook<void()> chooseLanguage{"UiServices.chooseLanguage"};
  // The front end's animation and pointer record as the state monitor watches it.
  FloorHook<LevelMapRecordImage()> levelMapRecordImage{"UiServices.levelMapRecordImage"};
};
extern UiServicesTable UiServices;

// Of the network layer (engine/net/), for the match rules: one line of the network message
// log (the line carries its own "\n").
struct NetServicesTable {
  FloorHook<void(const std::string& line)> networkLog{"NetServices.networkLog"};
};
extern NetServicesTable NetServices;

// Of the game shell (engine/shell/), for the screens and the regression harness.
struct ShellServicesTable {
  // The level palette step: saves the game to slot `slot` under level `level` with `suffix`
  // in the file names (false on failure).
  FloorHook<bool(int slot, int level, const std::string& suffix)> saveGame{
      "ShellServices.saveGame"};
  // The load menu: loads slot `slot` of `level` (`regression`: from the regression folder);
  // false when nothing was loaded.
  FloorHook<bool(int slot, int16_t level, uint8_t regression)> loadGame{"ShellServices.loadGame"};
  // Tells the event bus what the screen shows (a Scene: 1 flying, 2 a panel or dialog...).
  FloorHook<void(int scene)> publishScene{"ShellServices.publishScene"};
  // Tells the event bus's resolution handlers (type 2) the new screen size.
  FloorHook<void(unsigned width, unsigned height)> publishResolution{
      "ShellServices.publishResolution"};
  // The debug images: an 8-bit buffer as a 24-bit BMP through the 6-bit palette, and the
  // palette's 256 colours as a strip (false when the file could not be written).
  FloorHook<bool(const std::string& path, int width, int height, const uint8_t* palette,
                 const uint8_t* buffer)>
      writeBufferBmp{"ShellServices.writeBufferBmp"};
  FloorHook<bool(const std::string& path, const uint8_t* palette)> writePaletteBmp{
      "ShellServices.writePaletteBmp"};
  // The recorder: a recording is being played back, or being made.
  FloorHook<bool()> recordingIsPlaying{"ShellServices.recordingIsPlaying"};
  FloorHook<bool()> recordingIsRecording{"ShellServices.recordingIsRecording"};
};
extern ShellServicesTable ShellServices;
