/*
 * Declares each world state procedure that the dispatcher reaches by id, all from a single X-macro
 * list, so the prototypes and any placeholder bodies come from the same entries. Each entry
 * carries its parameters and its arguments as parenthesized groups, so commas inside them stay
 * within one macro argument. Expanding the list with VELKOR_DECLARE_THING_PROCEDURE gives one
 * prototype per entry. Expanding it with VELKOR_THING_PROCEDURE_PLACEHOLDER gives a body only for
 * entries whose status is pending, selected by pasting the status token onto a macro name. Every
 * entry shown is built, so that expansion currently yields no bodies. The two services at the end
 * are declared by hand, outside the list.
 */
#pragma once
// The state procedures of the world's own classes that the dispatcher reaches by id:
// scenery (class 2), missiles (class 9), effects (class 10), triggers (class 11) and
// terrain shapers (class 14). Each runs once per turn for one thing.
//
// VELKOR_WORLD_THING_PROCEDURES(X) lists them as X(result, name, status, (parameters),
// (arguments)). The list makes the declarations below, the placeholders in pending.cpp and
// the recording fakes of the test kit. A procedure that is still a placeholder has status
// `pending`; the change that builds one turns it to `built` (which drops its placeholder
// and its recording fake) and adds the real body. A procedure whose name ends in a
// procedure id serves only that state's record.
#include <cstdint>

// A forward declaration is enough because every prototype here, from the list and from the two
// direct services, takes Thing only by pointer. Including this header therefore does not require
// the thing record's layout.
struct Thing;

// Expansions of a procedure list entry: its declaration, and its placeholder body (only
// while its status is `pending`; needs engine/shell/core/pending.h).
#define VELKOR_DECLARE_THING_PROCEDURE(result, name, status, parameters, arguments) \
  result name parameters;
// Removes one pair of parentheses when it is placed in front of a parenthesized group. For
// example, VELKOR_UNPAREN (thing) becomes thing, so an entry's argument group (thing) reaches
// VELKOR_PENDING_BODY as a bare argument. A group such as (a, b) would arrive there as two
// separate arguments.
#define VELKOR_UNPAREN(...) __VA_ARGS__
// The placeholder passes the procedure's name and its unwrapped arguments to VELKOR_PENDING_BODY,
// then returns a value-initialised result. For the void entries listed here this is return
// void();, which is valid C++, so one body shape serves both void and value-returning procedures.
// The parameters group is pasted with its parentheses, so the header reads name(Thing* thing).
#define VELKOR_THING_PROCEDURE_PLACEHOLDER_pending(result, name, parameters, arguments) \
  VELKOR_PENDING result name parameters {                                               \
    VELKOR_PENDING_BODY(name, VELKOR_UNPAREN arguments);                                \
    return result();                                                                    \
  }
// A built procedure expands to nothing here. Its only definition is then its real body, as
// GroundGateState_23AF60 has in terrain_shapers.cpp. Leaving a placeholder in place as well would
// define the same function twice.
#define VELKOR_THING_PROCEDURE_PLACEHOLDER_built(result, name, parameters, arguments)
// The status token is glued onto the macro name. For example, X(void, CaveDoorState_23C100, built,
// ...) selects VELKOR_THING_PROCEDURE_PLACEHOLDER_built. Only pending and built have a macro
// behind them, so status must be one of those two bare words. Any other word, or a parenthesized
// status, would not expand into a definition.
#define VELKOR_THING_PROCEDURE_PLACEHOLDER(result, name, status, parameters, arguments) \
  VELKOR_THING_PROCEDURE_PLACEHOLDER_##status(result, name, parameters, arguments)

// clang-format off
#define VELKOR_WORLD_THING_PROCEDURES(X) \
  X(void, AreaBlastFlightState_2482E0, built, (Thing* thing), (thing)) \
  X(void, BannerState_217AE0, built, (Thing* thing), (thing)) \
  X(void, BarrelState_2462A0, built, (Thing* thing), (thing)) \
  X(void, BoltSegmentState_248410, built, (Thing* thing), (thing)) \
  X(void, BoltStrikeState_247750, built, (Thing* thing), (thing)) \
  X(void, BuildFootprintObject, built, (Thing* thing), (thing)) \
  X(void, CastleBlastState_214E20, built, (Thing* thing), (thing)) \
  X(void, CaveDoorState_23C100, built, (Thing* thing), (thing)) \
  X(void, CaveSceneryBrokenState_246240, built, (Thing* thing), (thing)) \
  X(void, CaveSceneryState_2461B0, built, (Thing* thing), (thing)) \
  X(void, CloseGateCommandState_2153C0, built, (Thing* thing), (thing)) \
  X(void, CollapseFootprintObject, built, (Thing* thing), (thing)) \
  X(void, CraterBlastState_212E90, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_212870, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_212920, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_215330, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_215350, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_215480, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_215520, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_2162A0, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_219E20, built, (Thing* thing), (thing)) \
  X(void, DieAtOnceState_219E40, built, (Thing* thing), (thing)) \
  X(void, EffectTimerState_212100, built, (Thing* thing), (thing)) \
  X(void, EffectTimerState_212890, built, (Thing* thing), (thing)) \
  X(void, EffectTimerState_21B630, built, (Thing* thing), (thing)) \
  X(void, EventBlastState_212120, built, (Thing* thing), (thing)) \
  X(void, FireballFlightState_246B30, built, (Thing* thing), (thing)) \
  X(void, FireballFlightState_246B50, built, (Thing* thing), (thing)) \
  X(void, GroundGateState_23AF60, built, (Thing* thing), (thing)) \
  X(void, HitOnlyFlightState_2484C0, built, (Thing* thing), (thing)) \
  X(void, ImpactAtOnceState_2486F0, built, (Thing* thing), (thing)) \
  X(void, LandLineState_2153F0, built, (Thing* thing), (thing)) \
  X(void, LavaTrailState_2154A0, built, (Thing* thing), (thing)) \
  X(void, LavaWalkerState_213530, built, (Thing* thing), (thing)) \
  X(void, LevelEndMarkerAState_23AC40, built, (Thing* thing), (thing)) \
  X(void, LevelEndMarkerBState_23AC60, built, (Thing* thing), (thing)) \
  X(void, LongFlightState_247FD0, built, (Thing* thing), (thing)) \
  X(void, ManaMagnetState_219D80, built, (Thing* thing), (thing)) \
  X(void, ManaSeekerFlightState_246F60, built, (Thing* thing), (thing)) \
  X(void, MarkedTimerState_216600, built, (Thing* thing), (thing)) \
  X(void, MarkerHunterFlightState_248960, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_247160, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_247250, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_247280, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_2472A0, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_247FB0, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248430, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248450, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248740, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248760, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248780, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_2487A0, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_2487D0, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248890, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_2488E0, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248910, built, (Thing* thing), (thing)) \
  X(void, MissileFlightState_248940, built, (Thing* thing), (thing)) \
  X(void, OneShotBlastState_214D80, built, (Thing* thing), (thing)) \
  X(void, OpenGateCommandState_215390, built, (Thing* thing), (thing)) \
  X(void, OrbitingMarkerState_216530, built, (Thing* thing), (thing)) \
  X(void, ReturnFlightState_247B30, built, (Thing* thing), (thing)) \
  X(void, RidgeTravellerState_2162C0, built, (Thing* thing), (thing)) \
  X(void, RingMissileFlightState_248800, built, (Thing* thing), (thing)) \
  X(void, SinkholeHoldState_21A6A0, built, (Thing* thing), (thing)) \
  X(void, SpellBonusState_23AC80, built, (Thing* thing), (thing)) \
  X(void, SplashState_2128B0, built, (Thing* thing), (thing)) \
  X(void, StandingObjectState_246040, built, (Thing* thing), (thing)) \
  X(void, StandingStoneState_246110, built, (Thing* thing), (thing)) \
  X(void, StoneCircleState_246080, built, (Thing* thing), (thing)) \
  X(void, StrongClaimBeamState_213120, built, (Thing* thing), (thing)) \
  X(void, SummoningRingMemberState_21B5B0, built, (Thing* thing), (thing)) \
  X(void, TrailMissileFlightState_247180, built, (Thing* thing), (thing)) \
  X(void, TrailMissileFlightState_248470, built, (Thing* thing), (thing)) \
  X(void, TreeBurningState_245F60, built, (Thing* thing), (thing)) \
  X(void, TreeBurntState_245FF0, built, (Thing* thing), (thing)) \
  X(void, TreeStandingState_245E20, built, (Thing* thing), (thing)) \
  X(void, TriggerCreaturesGoneState_2507C0, built, (Thing* thing), (thing)) \
  X(void, TriggerEndFlightBState_2507E0, built, (Thing* thing), (thing)) \
  X(void, TriggerEndFlightState_2502B0, built, (Thing* thing), (thing)) \
  X(void, TriggerInsideRepeatState_2500B0, built, (Thing* thing), (thing)) \
  X(void, TriggerInsideState_250030, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250420, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250440, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250460, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250480, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2504A0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2504C0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2504E0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250500, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250520, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250540, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250560, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250580, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2505A0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2505C0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2505E0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250600, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250620, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250640, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250660, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250680, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2506A0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2506C0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2506E0, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250700, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250720, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250740, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250760, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_250780, built, (Thing* thing), (thing)) \
  X(void, TriggerKindGoneState_2507A0, built, (Thing* thing), (thing)) \
  X(void, TriggerLevelEndState_250150, built, (Thing* thing), (thing)) \
  X(void, TriggerObjectiveState_2501C0, built, (Thing* thing), (thing)) \
  X(void, TriggerOutsideRepeatState_250100, built, (Thing* thing), (thing)) \
  X(void, TriggerOutsideState_250070, built, (Thing* thing), (thing)) \
  X(void, UpdateBuilding, built, (Thing* thing), (thing)) \
  X(void, UpdateCastleGround, built, (Thing* thing), (thing)) \
  X(void, UpdateCastleMarker, built, (Thing* thing), (thing)) \
  X(void, UpdateCaveFormation, built, (Thing* thing), (thing)) \
  X(void, UpdateCaveIn, built, (Thing* thing), (thing)) \
  X(void, UpdateCavePillar, built, (Thing* thing), (thing)) \
  X(void, UpdateCaveRoom, built, (Thing* thing), (thing)) \
  X(void, UpdateCaveTunnel, built, (Thing* thing), (thing)) \
  X(void, UpdateDebris, built, (Thing* thing), (thing)) \
  X(void, UpdateEarthquake, built, (Thing* thing), (thing)) \
  X(void, UpdateEruptingVent, built, (Thing* thing), (thing)) \
  X(void, UpdateEruptionBurst, built, (Thing* thing), (thing)) \
  X(void, UpdateFire, built, (Thing* thing), (thing)) \
  X(void, UpdateFireRing, built, (Thing* thing), (thing)) \
  X(void, UpdateGuardedManaBall, built, (Thing* thing), (thing)) \
  X(void, UpdateLauncher, built, (Thing* thing), (thing)) \
  X(void, UpdateLavaBall, built, (Thing* thing), (thing)) \
  X(void, UpdateLesserFireRing, built, (Thing* thing), (thing)) \
  X(void, UpdateManaBall, built, (Thing* thing), (thing)) \
  X(void, UpdateManaFountain, built, (Thing* thing), (thing)) \
  X(void, UpdateRally, built, (Thing* thing), (thing)) \
  X(void, UpdateSatelliteRing, built, (Thing* thing), (thing)) \
  X(void, UpdateScatterSpawner, built, (Thing* thing), (thing)) \
  X(void, UpdateSinkholeClose, built, (Thing* thing), (thing)) \
  X(void, UpdateSinkholeDig, built, (Thing* thing), (thing)) \
  X(void, UpdateSinkingPit, built, (Thing* thing), (thing)) \
  X(void, UpdateSiteLeveller, built, (Thing* thing), (thing)) \
  X(void, UpdateSmokeCloud, built, (Thing* thing), (thing)) \
  X(void, UpdateSmokeEmitter, built, (Thing* thing), (thing)) \
  X(void, UpdateSmokePuff, built, (Thing* thing), (thing)) \
  X(void, UpdateSpellTurret, built, (Thing* thing), (thing)) \
  X(void, UpdateSummoner, built, (Thing* thing), (thing)) \
  X(void, UpdateTeleportGate, built, (Thing* thing), (thing)) \
  X(void, UpdateTowerTurret, built, (Thing* thing), (thing)) \
  X(void, UpdateVolcano, built, (Thing* thing), (thing)) \
  X(void, VaseState_246280, built, (Thing* thing), (thing)) \
  X(void, WallState_215000, built, (Thing* thing), (thing)) \
  X(void, WallState_215110, built, (Thing* thing), (thing)) \
  X(void, WallState_215210, built, (Thing* thing), (thing)) \
  X(void, WeakClaimBeamState_2130E0, built, (Thing* thing), (thing)) \
  X(void, WhirlwindState_214110, built, (Thing* thing), (thing)) \
  X(void, WizardBlastState_214E80, built, (Thing* thing), (thing)) \
  X(void, WizardOnlyFlightState_2472C0, built, (Thing* thing), (thing)) \
  X(void, WizardOnlyFlightState_2472E0, built, (Thing* thing), (thing)) \
  X(void, WizardStrikeState_219E70, built, (Thing* thing), (thing)) \
  X(void, WizardStrikeState_219F70, built, (Thing* thing), (thing))
// clang-format on

VELKOR_WORLD_THING_PROCEDURES(VELKOR_DECLARE_THING_PROCEDURE)

// Services of the world that the per-turn update calls directly.

// Wakes a creature (and the things chained to it), or a mana thing, when the local
// player's wizard comes near.
void WakeGroupNearPlayer(Thing* thing);
// The random world event near a player on cave levels.
void SpawnNearPlayerEvent();
