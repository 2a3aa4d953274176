/*
 * Maps thing procedure ids to functions through one dense table, with a slot for every multiple of
 * 16 from kFirstId to kLastId. The world's own entries are placed during compilation, and
 * RegisterThingProcedures adds or overwrites entries at start-up. CallThingProcedure optionally
 * records each id the first time it is seen, then runs the slot's function. An id with no function
 * logs what was running and ends the process. The tracer's count table and flag are file state
 * that ResetProcedureTracer and TraceProcedureCall share.
 */
#include "engine/world/procedure_dispatch.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"

namespace {

// One count per id value below this bound; every id of the tables lies below it.
constexpr ProcedureId kTracedIds = 0x260000;
// Counts saturate here, so the one-byte count never wraps back to 0. A wrap would report an id as
// new a second time.
constexpr uint8_t kMostCounted = 255;
// Ten seconds pass between logging the stop and ending the process.
constexpr unsigned kStopWaitMs = 10000;
constexpr int kStopExitCode = 1;

// One byte per id below kTracedIds, 2,490,368 bytes in all. It is cleared lazily on the first
// trace after a reset, not at each reset.
uint8_t tracedCounts[kTracedIds];
// Grows only while an id's count is below the cap, so it counts traced calls, not all calls. Each
// new id is printed with the current value.
int32_t tracedTotal = 0;
bool tracerUntouched = true;

}  // namespace

// Defers the clearing of the large count table to the next trace, so resetting without tracing
// costs nothing.
void ResetProcedureTracer() {
  tracerUntouched = true;
  tracedTotal = 0;
}

// The order matters: clear if needed, reject ids beyond the table, stop at the cap, print on the
// first sighting, then count. For example, the first call ever with 0x212100 prints "0 - new
// procedure:00212100".
void TraceProcedureCall(ProcedureId id) {
  if (tracerUntouched) {
    std::memset(tracedCounts, 0, sizeof tracedCounts);
    tracerUntouched = false;
  }
  if (id >= kTracedIds) {
    return;  // mend: the count table ends here; a larger id would count outside it
  }
  if (tracedCounts[id] == kMostCounted) {
    return;
  }
  if (tracedCounts[id] == 0) {
    DebugPrintf("%d - new procedure:%08X\n", tracedTotal, id);
  }
  ++tracedCounts[id];
  ++tracedTotal;
}

// Writes a critical log line naming the id, the thing's class, its state and its index. It then
// sleeps kStopWaitMs and calls ExitProcess with kStopExitCode.
void StopOnUnknownProcedure(ProcedureId id, unsigned thingClass, unsigned state, int thingIndex) {
  // mend: the stop used to say nothing but the tracer's line (and nothing at all with the
  // tracer off); the log now names what stopped the game.
  Log().critical("no procedure for id {:08X} (class {}, state {}, thing {}): stopping", id,
                 thingClass, state, thingIndex);
  SleepMs(kStopWaitMs);
  ExitProcess(kStopExitCode);
}

// Tracing happens before the lookup, so an unknown id is also printed as new. `thing` must not be
// null, because the failure path reads its class, its state and its index.
void CallThingProcedure(ProcedureId id, Thing* thing) {
  if (CommandLineOptions.no_show_new_procedures == 0) {
    TraceProcedureCall(id);
  }
  if (!RunThingProcedure(id, thing)) {
    StopOnUnknownProcedure(id, thing->type_0x3F_63, thing->byte_0x45_69, ThingIndex(thing));
  }
}

namespace {

// Holds the slot of an id that exists but has nothing to do. A null slot would instead stop the
// game.
void RunNothing(Thing*) {}

// What the world's own ids run: scenery, missiles, effects, triggers and terrain shapers.
// The ids of the stop records are not here, nor is id 0.
// clang-format off
constexpr ThingProcedureEntry kWorldProcedures[] = {
    {0x211D50, [](Thing* thing) { UpdateDebris(thing); }},
    {0x211F60, [](Thing* thing) { UpdateScatterSpawner(thing); }},
    {0x212100, [](Thing* thing) { EffectTimerState_212100(thing); }},
    {0x212120, [](Thing* thing) { EventBlastState_212120(thing); }},
    {0x2121E0, [](Thing* thing) { UpdateCaveIn(thing); }},
    {0x212760, [](Thing* thing) { UpdateFire(thing); }},
    {0x212870, [](Thing* thing) { DieAtOnceState_212870(thing); }},
    {0x212890, [](Thing* thing) { EffectTimerState_212890(thing); }},
    {0x2128B0, [](Thing* thing) { SplashState_2128B0(thing); }},
    {0x212920, [](Thing* thing) { DieAtOnceState_212920(thing); }},
    {0x212940, [](Thing* thing) { UpdateVolcano(thing); }},
    {0x212E90, [](Thing* thing) { CraterBlastState_212E90(thing); }},
    {0x212FB0, [](Thing* thing) { UpdateSinkingPit(thing); }},
    {0x2130E0, [](Thing* thing) { WeakClaimBeamState_2130E0(thing); }},
    {0x213120, [](Thing* thing) { StrongClaimBeamState_213120(thing); }},
    {0x213160, [](Thing* thing) { UpdateSmokePuff(thing); }},
    {0x2132A0, [](Thing* thing) { UpdateSmokeCloud(thing); }},
    {0x2133E0, [](Thing* thing) { UpdateSmokeEmitter(thing); }},
    {0x213400, [](Thing* thing) { UpdateSmokeEmitter(thing); }},
    {0x213520, RunNothing},
    {0x213530, [](Thing* thing) { LavaWalkerState_213530(thing); }},
    {0x213600, [](Thing* thing) { UpdateLavaBall(thing); }},
    {0x213880, [](Thing* thing) { UpdateFireRing(thing); }},
    {0x213A70, [](Thing* thing) { UpdateEruptingVent(thing); }},
    {0x213CF0, [](Thing* thing) { UpdateManaFountain(thing); }},
    {0x213F40, [](Thing* thing) { UpdateEruptionBurst(thing); }},
    {0x214110, [](Thing* thing) { WhirlwindState_214110(thing); }},
    {0x2149B0, [](Thing* thing) { UpdateSatelliteRing(thing); }},
    {0x214D80, [](Thing* thing) { OneShotBlastState_214D80(thing); }},
    {0x214E20, [](Thing* thing) { CastleBlastState_214E20(thing); }},
    {0x214E80, [](Thing* thing) { WizardBlastState_214E80(thing); }},
    {0x215000, [](Thing* thing) { WallState_215000(thing); }},
    {0x215110, [](Thing* thing) { WallState_215110(thing); }},
    {0x215210, [](Thing* thing) { WallState_215210(thing); }},
    {0x215330, [](Thing* thing) { DieAtOnceState_215330(thing); }},
    {0x215350, [](Thing* thing) { DieAtOnceState_215350(thing); }},
    {0x215370, RunNothing},
    {0x215380, RunNothing},
    {0x215390, [](Thing* thing) { OpenGateCommandState_215390(thing); }},
    {0x2153C0, [](Thing* thing) { CloseGateCommandState_2153C0(thing); }},
    {0x2153F0, [](Thing* thing) { LandLineState_2153F0(thing); }},
    {0x215480, [](Thing* thing) { DieAtOnceState_215480(thing); }},
    {0x2154A0, [](Thing* thing) { LavaTrailState_2154A0(thing); }},
    {0x215520, [](Thing* thing) { DieAtOnceState_215520(thing); }},
    {0x215540, [](Thing* thing) { UpdateCaveTunnel(thing); }},
    {0x215910, [](Thing* thing) { UpdateCaveRoom(thing); }},
    {0x215C40, [](Thing* thing) { UpdateCavePillar(thing); }},
    {0x215EE0, [](Thing* thing) { UpdateCaveFormation(thing); }},
    {0x2162A0, [](Thing* thing) { DieAtOnceState_2162A0(thing); }},
    {0x2162C0, [](Thing* thing) { RidgeTravellerState_2162C0(thing); }},
    {0x216390, [](Thing* thing) { UpdateTeleportGate(thing); }},
    {0x216530, [](Thing* thing) { OrbitingMarkerState_216530(thing); }},
    {0x216600, [](Thing* thing) { MarkedTimerState_216600(thing); }},
    {0x216640, [](Thing* thing) { UpdateLauncher(thing); }},
    {0x2167C0, [](Thing* thing) { UpdateSummoner(thing); }},
    {0x216940, [](Thing* thing) { UpdateManaBall(thing); }},
    {0x216FB0, [](Thing* thing) { UpdateGuardedManaBall(thing); }},
    {0x217AE0, [](Thing* thing) { BannerState_217AE0(thing); }},
    {0x218240, [](Thing* thing) { BuildFootprintObject(thing); }},
    {0x2187F0, [](Thing* thing) { UpdateSiteLeveller(thing); }},
    {0x218BC0, [](Thing* thing) { UpdateCastleGround(thing); }},
    {0x219330, [](Thing* thing) { UpdateBuilding(thing); }},
    {0x2195C0, [](Thing* thing) { CollapseFootprintObject(thing); }},
    {0x2199F0, [](Thing* thing) { UpdateCastleMarker(thing); }},
    {0x219B70, RunNothing},
    {0x219B80, RunNothing},
    {0x219B90, [](Thing* thing) { UpdateLesserFireRing(thing); }},
    {0x219D80, [](Thing* thing) { ManaMagnetState_219D80(thing); }},
    {0x219E20, [](Thing* thing) { DieAtOnceState_219E20(thing); }},
    {0x219E40, [](Thing* thing) { DieAtOnceState_219E40(thing); }},
    {0x219E60, RunNothing},
    {0x219E70, [](Thing* thing) { WizardStrikeState_219E70(thing); }},
    {0x219F70, [](Thing* thing) { WizardStrikeState_219F70(thing); }},
    {0x21A040, [](Thing* thing) { UpdateSinkholeDig(thing); }},
    {0x21A6A0, [](Thing* thing) { SinkholeHoldState_21A6A0(thing); }},
    {0x21A6D0, [](Thing* thing) { UpdateSinkholeClose(thing); }},
    {0x21B2D0, [](Thing* thing) { UpdateEarthquake(thing); }},
    {0x21B5B0, [](Thing* thing) { SummoningRingMemberState_21B5B0(thing); }},
    {0x21B630, [](Thing* thing) { EffectTimerState_21B630(thing); }},
    {0x21B650, [](Thing* thing) { UpdateRally(thing); }},
    {0x21B8B0, [](Thing* thing) { UpdateSpellTurret(thing); }},
    {0x21BF00, [](Thing* thing) { UpdateTowerTurret(thing); }},
    {0x23AC40, [](Thing* thing) { LevelEndMarkerAState_23AC40(thing); }},
    {0x23AC60, [](Thing* thing) { LevelEndMarkerBState_23AC60(thing); }},
    {0x23AC80, [](Thing* thing) { SpellBonusState_23AC80(thing); }},
    {0x23AD90, RunNothing},
    {0x23AF60, [](Thing* thing) { GroundGateState_23AF60(thing); }},
    {0x23C100, [](Thing* thing) { CaveDoorState_23C100(thing); }},
    {0x245E20, [](Thing* thing) { TreeStandingState_245E20(thing); }},
    {0x245F60, [](Thing* thing) { TreeBurningState_245F60(thing); }},
    {0x245FF0, [](Thing* thing) { TreeBurntState_245FF0(thing); }},
    {0x246040, [](Thing* thing) { StandingObjectState_246040(thing); }},
    {0x246080, [](Thing* thing) { StoneCircleState_246080(thing); }},
    {0x246110, [](Thing* thing) { StandingStoneState_246110(thing); }},
    {0x246130, RunNothing},
    {0x246140, RunNothing},
    {0x246150, RunNothing},
    {0x246160, RunNothing},
    {0x246170, RunNothing},
    {0x246180, RunNothing},
    {0x246190, RunNothing},
    {0x2461A0, RunNothing},
    {0x2461B0, [](Thing* thing) { CaveSceneryState_2461B0(thing); }},
    {0x246240, [](Thing* thing) { CaveSceneryBrokenState_246240(thing); }},
    {0x246280, [](Thing* thing) { VaseState_246280(thing); }},
    {0x2462A0, [](Thing* thing) { BarrelState_2462A0(thing); }},
    {0x246B30, [](Thing* thing) { FireballFlightState_246B30(thing); }},
    {0x246B50, [](Thing* thing) { FireballFlightState_246B50(thing); }},
    {0x246F60, [](Thing* thing) { ManaSeekerFlightState_246F60(thing); }},
    {0x247160, [](Thing* thing) { MissileFlightState_247160(thing); }},
    {0x247180, [](Thing* thing) { TrailMissileFlightState_247180(thing); }},
    {0x247250, [](Thing* thing) { MissileFlightState_247250(thing); }},
    {0x247280, [](Thing* thing) { MissileFlightState_247280(thing); }},
    {0x2472A0, [](Thing* thing) { MissileFlightState_2472A0(thing); }},
    {0x2472C0, [](Thing* thing) { WizardOnlyFlightState_2472C0(thing); }},
    {0x2472E0, [](Thing* thing) { WizardOnlyFlightState_2472E0(thing); }},
    {0x247750, [](Thing* thing) { BoltStrikeState_247750(thing); }},
    {0x247B30, [](Thing* thing) { ReturnFlightState_247B30(thing); }},
    {0x247FB0, [](Thing* thing) { MissileFlightState_247FB0(thing); }},
    {0x247FD0, [](Thing* thing) { LongFlightState_247FD0(thing); }},
    {0x2482E0, [](Thing* thing) { AreaBlastFlightState_2482E0(thing); }},
    {0x248410, [](Thing* thing) { BoltSegmentState_248410(thing); }},
    {0x248430, [](Thing* thing) { MissileFlightState_248430(thing); }},
    {0x248450, [](Thing* thing) { MissileFlightState_248450(thing); }},
    {0x248470, [](Thing* thing) { TrailMissileFlightState_248470(thing); }},
    {0x2484C0, [](Thing* thing) { HitOnlyFlightState_2484C0(thing); }},
    {0x2486F0, [](Thing* thing) { ImpactAtOnceState_2486F0(thing); }},
    {0x248740, [](Thing* thing) { MissileFlightState_248740(thing); }},
    {0x248760, [](Thing* thing) { MissileFlightState_248760(thing); }},
    {0x248780, [](Thing* thing) { MissileFlightState_248780(thing); }},
    {0x2487A0, [](Thing* thing) { MissileFlightState_2487A0(thing); }},
    {0x2487D0, [](Thing* thing) { MissileFlightState_2487D0(thing); }},
    {0x248800, [](Thing* thing) { RingMissileFlightState_248800(thing); }},
    {0x248890, [](Thing* thing) { MissileFlightState_248890(thing); }},
    {0x2488E0, [](Thing* thing) { MissileFlightState_2488E0(thing); }},
    {0x248910, [](Thing* thing) { MissileFlightState_248910(thing); }},
    {0x248940, [](Thing* thing) { MissileFlightState_248940(thing); }},
    {0x248960, [](Thing* thing) { MarkerHunterFlightState_248960(thing); }},
    {0x250030, [](Thing* thing) { TriggerInsideState_250030(thing); }},
    {0x250070, [](Thing* thing) { TriggerOutsideState_250070(thing); }},
    {0x2500B0, [](Thing* thing) { TriggerInsideRepeatState_2500B0(thing); }},
    {0x250100, [](Thing* thing) { TriggerOutsideRepeatState_250100(thing); }},
    {0x250150, [](Thing* thing) { TriggerLevelEndState_250150(thing); }},
    {0x2501C0, [](Thing* thing) { TriggerObjectiveState_2501C0(thing); }},
    {0x2502B0, [](Thing* thing) { TriggerEndFlightState_2502B0(thing); }},
    {0x250420, [](Thing* thing) { TriggerKindGoneState_250420(thing); }},
    {0x250440, [](Thing* thing) { TriggerKindGoneState_250440(thing); }},
    {0x250460, [](Thing* thing) { TriggerKindGoneState_250460(thing); }},
    {0x250480, [](Thing* thing) { TriggerKindGoneState_250480(thing); }},
    {0x2504A0, [](Thing* thing) { TriggerKindGoneState_2504A0(thing); }},
    {0x2504C0, [](Thing* thing) { TriggerKindGoneState_2504C0(thing); }},
    {0x2504E0, [](Thing* thing) { TriggerKindGoneState_2504E0(thing); }},
    {0x250500, [](Thing* thing) { TriggerKindGoneState_250500(thing); }},
    {0x250520, [](Thing* thing) { TriggerKindGoneState_250520(thing); }},
    {0x250540, [](Thing* thing) { TriggerKindGoneState_250540(thing); }},
    {0x250560, [](Thing* thing) { TriggerKindGoneState_250560(thing); }},
    {0x250580, [](Thing* thing) { TriggerKindGoneState_250580(thing); }},
    {0x2505A0, [](Thing* thing) { TriggerKindGoneState_2505A0(thing); }},
    {0x2505C0, [](Thing* thing) { TriggerKindGoneState_2505C0(thing); }},
    {0x2505E0, [](Thing* thing) { TriggerKindGoneState_2505E0(thing); }},
    {0x250600, [](Thing* thing) { TriggerKindGoneState_250600(thing); }},
    {0x250620, [](Thing* thing) { TriggerKindGoneState_250620(thing); }},
    {0x250640, [](Thing* thing) { TriggerKindGoneState_250640(thing); }},
    {0x250660, [](Thing* thing) { TriggerKindGoneState_250660(thing); }},
    {0x250680, [](Thing* thing) { TriggerKindGoneState_250680(thing); }},
    {0x2506A0, [](Thing* thing) { TriggerKindGoneState_2506A0(thing); }},
    {0x2506C0, [](Thing* thing) { TriggerKindGoneState_2506C0(thing); }},
    {0x2506E0, [](Thing* thing) { TriggerKindGoneState_2506E0(thing); }},
    {0x250700, [](Thing* thing) { TriggerKindGoneState_250700(thing); }},
    {0x250720, [](Thing* thing) { TriggerKindGoneState_250720(thing); }},
    {0x250740, [](Thing* thing) { TriggerKindGoneState_250740(thing); }},
    {0x250760, [](Thing* thing) { TriggerKindGoneState_250760(thing); }},
    {0x250780, [](Thing* thing) { TriggerKindGoneState_250780(thing); }},
    {0x2507A0, [](Thing* thing) { TriggerKindGoneState_2507A0(thing); }},
    {0x2507C0, [](Thing* thing) { TriggerCreaturesGoneState_2507C0(thing); }},
    {0x2507E0, [](Thing* thing) { TriggerEndFlightBState_2507E0(thing); }},
};
// clang-format on

// Every id of the update tables lies on a multiple of 16 in this range (the dispatch tests
// check each record): a slot per multiple holds the id's procedure (null: none), so a
// dispatch is one load and one call.
constexpr ProcedureId kFirstId = 0x1F3910;
// Equals the last id of the world's table.
constexpr ProcedureId kLastId = 0x2507E0;
constexpr ProcedureId kIdStep = 16;
// (0x2507E0 - 0x1F3910) / 16 + 1 = 380,624 / 16 + 1 = 23,790 slots, one function pointer each.
constexpr std::size_t kSlotCount = (kLastId - kFirstId) / kIdStep + 1;

// An id needs a slot in range and on a 16-step from kFirstId. For example, 0x211D50 is 123,968
// past kFirstId, which is exactly slot 7,748. 0x211D58 is rejected by the remainder.
constexpr bool HasSlot(ProcedureId id) {
  return id >= kFirstId && id <= kLastId && (id - kFirstId) % kIdStep == 0;
}
// Meaningful only for ids that pass HasSlot. Every call here either checks HasSlot first or uses
// an id of the world's table.
constexpr std::size_t SlotOf(ProcedureId id) { return (id - kFirstId) / kIdStep; }

// The world's procedures are in place before any code runs; the actors add theirs at
// start-up.
constinit std::array<ThingProcedure, kSlotCount> procedureSlots = [] {
  // Slots start null, meaning no procedure. Two ids may share a function, as 0x2133E0 and 0x213400
  // both run UpdateSmokeEmitter. If an id were listed twice, the later entry would win.
  std::array<ThingProcedure, kSlotCount> slots{};
  for (const ThingProcedureEntry& entry : kWorldProcedures) {
    slots[SlotOf(entry.id)] = entry.run;
  }
  return slots;
}();

}  // namespace

// An id outside the table, or off the 16-step, is logged and skipped, and the rest of the span is
// still registered. A valid id overwrites whatever its slot held, even a world entry. Registering
// a null function empties the slot, so that id then stops the game.
void RegisterThingProcedures(std::span<const ThingProcedureEntry> entries) {
  for (const ThingProcedureEntry& entry : entries) {
    if (!HasSlot(entry.id)) {
      Log().critical("procedure id {:08X} lies outside the update tables' ids: not registered",
                     entry.id);
      continue;
    }
    procedureSlots[SlotOf(entry.id)] = entry.run;
  }
}

// Gives null both for an id without a slot and for an empty slot, and runs nothing.
ThingProcedure RegisteredThingProcedure(ProcedureId id) {
  return HasSlot(id) ? procedureSlots[SlotOf(id)] : nullptr;
}

// False means no function. CallThingProcedure treats that as fatal. True is returned only after
// the function has run on `thing`.
bool RunThingProcedure(ProcedureId id, Thing* thing) {
  if (!HasSlot(id)) {
    return false;
  }
  const ThingProcedure run = procedureSlots[SlotOf(id)];
  if (run == nullptr) {
    return false;
  }
  run(thing);
  return true;
}
