#include "engine/world/procedure_dispatch.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/actors/actors.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"

namespace {

// One count per id value below this bound; every id of the tables lies below it.
constexpr ProcedureId kTracedIds = 0x260000;
constexpr uint8_t kMostCounted = 255;
constexpr unsigned kStopWaitMs = 10000;
constexpr int kStopExitCode = 1;

uint8_t tracedCounts[kTracedIds];
int32_t tracedTotal = 0;
bool tracerUntouched = true;

}  // namespace

void ResetProcedureTracer() {
  tracerUntouched = true;
  tracedTotal = 0;
}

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

void StopOnUnknownProcedure(ProcedureId id, unsigned thingClass, unsigned state, int thingIndex) {
  // mend: the stop used to say nothing but the tracer's line (and nothing at all with the
  // tracer off); the log now names what stopped the game.
  Log().critical("no procedure for id {:08X} (class {}, state {}, thing {}): stopping", id,
                 thingClass, state, thingIndex);
  SleepMs(kStopWaitMs);
  ExitProcess(kStopExitCode);
}

void CallThingProcedure(ProcedureId id, Thing* thing) {
  if (CommandLineOptions.no_show_new_procedures == 0) {
    TraceProcedureCall(id);
  }
  if (!RunThingProcedure(id, thing)) {
    StopOnUnknownProcedure(id, thing->type_0x3F_63, thing->byte_0x45_69, ThingIndex(thing));
  }
}

namespace {

void RunNothing(Thing*) {}

struct ProcedureEntry {
  ProcedureId id;
  void (*run)(Thing* thing);
};

// What every id of the update tables runs, by id. The ids of the stop records are not
// here, nor is id 0.
// clang-format off
constexpr ProcedureEntry kProcedures[] = {
    {0x1F3910, [](Thing* thing) { ComputerWizardState_1F3910(thing); }},
    {0x1FC6B0, [](Thing* thing) { CreatureSegmentFollow(thing); }},
    {0x1FFF20, [](Thing* thing) { CreatureIdle(thing, 0); }},
    {0x1FFF40, [](Thing* thing) { Kind0RoamState_1FFF40(thing); }},
    {0x1FFF70, [](Thing* thing) { Kind0AttackState_1FFF70(thing); }},
    {0x1FFFD0, [](Thing* thing) { Kind0FollowState_1FFFD0(thing); }},
    {0x200000, [](Thing* thing) { CreatureDie(thing, 0); }},
    {0x200020, [](Thing* thing) { Kind0ReleaseState_200020(thing); }},
    {0x200300, [](Thing* thing) { Kind0OrderState_200300(thing); }},
    {0x200340, [](Thing* thing) { Kind1IdleState_200340(thing); }},
    {0x2003C0, [](Thing* thing) { Kind1RoamState_2003C0(thing); }},
    {0x200440, [](Thing* thing) { Kind1AttackState_200440(thing); }},
    {0x200470, [](Thing* thing) { Kind1FollowState_200470(thing); }},
    {0x2004F0, [](Thing* thing) { CreatureDie(thing, 8); }},
    {0x200510, [](Thing* thing) { Kind1ReleaseState_200510(thing); }},
    {0x200530, [](Thing* thing) { Kind1FleeState_200530(thing); }},
    {0x2005B0, [](Thing* thing) { Kind1OrderState_2005B0(thing); }},
    {0x200630, [](Thing* thing) { Kind2IdleState_200630(thing); }},
    {0x200660, [](Thing* thing) { Kind2RoamState_200660(thing); }},
    {0x2006D0, [](Thing* thing) { BeeAttack(thing); }},
    {0x200800, [](Thing* thing) { Kind2FollowState_200800(thing); }},
    {0x200830, [](Thing* thing) { CreatureDie(thing, 16); }},
    {0x200850, [](Thing* thing) { Kind2ReleaseState_200850(thing); }},
    {0x2008A0, [](Thing* thing) { Kind2OrderState_2008A0(thing); }},
    {0x200950, [](Thing* thing) { CreatureIdle(thing, 24); }},
    {0x200970, [](Thing* thing) { CreatureRoam(thing, 24); }},
    {0x200990, [](Thing* thing) { Kind3AttackState_200990(thing); }},
    {0x2009E0, [](Thing* thing) { CreatureFollowLeader(thing, 24); }},
    {0x200A00, [](Thing* thing) { CreatureDie(thing, 24); }},
    {0x200A20, [](Thing* thing) { Kind3ReleaseState_200A20(thing); }},
    {0x200A50, [](Thing* thing) { CreatureRunOrder(thing, 24); }},
    {0x200A70, [](Thing* thing) { Kind4IdleState_200A70(thing); }},
    {0x200AA0, [](Thing* thing) { ArcherRoam(thing); }},
    {0x200F40, [](Thing* thing) { Kind4AttackState_200F40(thing); }},
    {0x200FE0, [](Thing* thing) { Kind4FollowState_200FE0(thing); }},
    {0x201010, [](Thing* thing) { Kind4DieState_201010(thing); }},
    {0x201040, [](Thing* thing) { Kind4ReleaseState_201040(thing); }},
    {0x201140, [](Thing* thing) { Kind4OrderState_201140(thing); }},
    {0x201370, [](Thing* thing) { Kind9IdleState_201370(thing); }},
    {0x2013D0, [](Thing* thing) { SkeletonRoam(thing); }},
    {0x201C50, [](Thing* thing) { SkeletonAttack(thing); }},
    {0x201E50, [](Thing* thing) { Kind9FollowState_201E50(thing); }},
    {0x201E80, [](Thing* thing) { CreatureDie(thing, 72); }},
    {0x201EA0, [](Thing* thing) { Kind9ReleaseState_201EA0(thing); }},
    {0x201FC0, [](Thing* thing) { Kind9OrderState_201FC0(thing); }},
    {0x202030, [](Thing* thing) { GuardianUpdate(thing); }},
    {0x203530, [](Thing* thing) { Kind10RoamState_203530(thing); }},
    {0x203540, [](Thing* thing) { Kind10AttackState_203540(thing); }},
    {0x203550, [](Thing* thing) { Kind10FollowState_203550(thing); }},
    {0x203560, [](Thing* thing) { CreatureDie(thing, 80); }},
    {0x203580, [](Thing* thing) { Kind10ReleaseState_203580(thing); }},
    {0x2035A0, [](Thing* thing) { Kind10FleeState_2035A0(thing); }},
    {0x2035B0, [](Thing* thing) { Kind10OrderState_2035B0(thing); }},
    {0x203760, [](Thing* thing) { BuilderUpdate(thing); }},
    {0x203C80, [](Thing* thing) { BuilderRoam(thing); }},
    {0x203E60, [](Thing* thing) { BuilderAttack(thing); }},
    {0x204020, [](Thing* thing) { BuilderFollow(thing); }},
    {0x2041E0, [](Thing* thing) { CreatureDie(thing, 96); }},
    {0x204200, [](Thing* thing) { Kind12ReleaseState_204200(thing); }},
    {0x204260, [](Thing* thing) { Kind12FleeState_204260(thing); }},
    {0x2042A0, [](Thing* thing) { Kind12OrderState_2042A0(thing); }},
    {0x204320, [](Thing* thing) { Kind13IdleState_204320(thing); }},
    {0x204340, [](Thing* thing) { TownieUpdate(thing); }},
    {0x204640, [](Thing* thing) { Kind13AttackState_204640(thing); }},
    {0x204660, [](Thing* thing) { Kind13FollowState_204660(thing); }},
    {0x204680, [](Thing* thing) { Kind13DieState_204680(thing); }},
    {0x2046F0, [](Thing* thing) { Kind13ReleaseState_2046F0(thing); }},
    {0x204710, [](Thing* thing) { Kind13FleeState_204710(thing); }},
    {0x204750, [](Thing* thing) { Kind13OrderState_204750(thing); }},
    {0x204790, [](Thing* thing) { Kind14IdleState_204790(thing); }},
    {0x2047B0, [](Thing* thing) { VillagerUpdate(thing); }},
    {0x204AC0, [](Thing* thing) { Kind14AttackState_204AC0(thing); }},
    {0x204AE0, [](Thing* thing) { Kind14FollowState_204AE0(thing); }},
    {0x204B00, [](Thing* thing) { Kind14DieState_204B00(thing); }},
    {0x204B30, [](Thing* thing) { Kind14ReleaseState_204B30(thing); }},
    {0x204B90, [](Thing* thing) { Kind14FleeState_204B90(thing); }},
    {0x204BD0, [](Thing* thing) { Kind14OrderState_204BD0(thing); }},
    {0x204C20, [](Thing* thing) { CreatureIdle(thing, 120); }},
    {0x204C40, [](Thing* thing) { Kind15Roam(thing); }},
    {0x204E60, [](Thing* thing) { Kind15Attack(thing); }},
    {0x2050A0, [](Thing* thing) { CreatureFollowLeader(thing, 120); }},
    {0x2050C0, [](Thing* thing) { CreatureDie(thing, 120); }},
    {0x2050E0, [](Thing* thing) { Kind15ReleaseState_2050E0(thing); }},
    {0x205400, [](Thing* thing) { CreatureRunOrder(thing, 120); }},
    {0x205420, [](Thing* thing) { CreatureIdle(thing, 128); }},
    {0x205440, [](Thing* thing) { Kind16RoamState_205440(thing); }},
    {0x205510, [](Thing* thing) { Kind16Attack(thing); }},
    {0x2057D0, [](Thing* thing) { CreatureFollowLeader(thing, 128); }},
    {0x2057F0, [](Thing* thing) { CreatureDie(thing, 128); }},
    {0x205810, [](Thing* thing) { Kind16ReleaseState_205810(thing); }},
    {0x205840, [](Thing* thing) { CreatureRunOrder(thing, 128); }},
    {0x205860, [](Thing* thing) { Kind17IdleState_205860(thing); }},
    {0x2058C0, [](Thing* thing) { Kind17RoamState_2058C0(thing); }},
    {0x205930, [](Thing* thing) { LeonAttack(thing); }},
    {0x205D40, [](Thing* thing) { Kind17FollowState_205D40(thing); }},
    {0x205DA0, [](Thing* thing) { CreatureDie(thing, 136); }},
    {0x205DC0, [](Thing* thing) { Kind17ReleaseState_205DC0(thing); }},
    {0x205DF0, [](Thing* thing) { Kind17OrderState_205DF0(thing); }},
    {0x205E20, [](Thing* thing) { Kind18Idle(thing); }},
    {0x206050, [](Thing* thing) { Kind18RoamState_206050(thing); }},
    {0x2060B0, [](Thing* thing) { Kind18Attack(thing); }},
    {0x206280, [](Thing* thing) { Kind18FollowState_206280(thing); }},
    {0x2062A0, [](Thing* thing) { CreatureDie(thing, 144); }},
    {0x2062C0, [](Thing* thing) { Kind18ReleaseState_2062C0(thing); }},
    {0x206550, [](Thing* thing) { Kind18OrderState_206550(thing); }},
    {0x206590, [](Thing* thing) { Kind19IdleState_206590(thing); }},
    {0x2065C0, [](Thing* thing) { Kind19RoamState_2065C0(thing); }},
    {0x206610, [](Thing* thing) { FlyAttack(thing); }},
    {0x206CD0, [](Thing* thing) { Kind19FollowState_206CD0(thing); }},
    {0x206D00, [](Thing* thing) { CreatureDie(thing, 152); }},
    {0x206D20, [](Thing* thing) { Kind19ReleaseState_206D20(thing); }},
    {0x206D50, [](Thing* thing) { Kind19OrderState_206D50(thing); }},
    {0x206D80, [](Thing* thing) { Kind20IdleState_206D80(thing); }},
    {0x206DE0, [](Thing* thing) { Kind20RoamState_206DE0(thing); }},
    {0x206E40, [](Thing* thing) { Kind20AttackState_206E40(thing); }},
    {0x206F70, [](Thing* thing) { Kind20FollowState_206F70(thing); }},
    {0x206FD0, [](Thing* thing) { CreatureDie(thing, 160); }},
    {0x206FF0, [](Thing* thing) { Kind20ReleaseState_206FF0(thing); }},
    {0x207020, [](Thing* thing) { Kind20OrderState_207020(thing); }},
    {0x207050, RunNothing},
    {0x207070, [](Thing* thing) { Kind21Roam(thing); }},
    {0x207220, [](Thing* thing) { Kind21Attack(thing); }},
    {0x2073C0, RunNothing},
    {0x2073E0, [](Thing* thing) { CreatureDie(thing, 168); }},
    {0x207400, [](Thing* thing) { Kind21ReleaseState_207400(thing); }},
    {0x207470, [](Thing* thing) { Kind21OrderState_207470(thing); }},
    {0x207960, [](Thing* thing) { Kind22IdleState_207960(thing); }},
    {0x207990, [](Thing* thing) { Kind22Roam(thing); }},
    {0x207AA0, [](Thing* thing) { Kind22Attack(thing); }},
    {0x207BD0, [](Thing* thing) { Kind22FollowState_207BD0(thing); }},
    {0x207CA0, [](Thing* thing) { Kind22DieState_207CA0(thing); }},
    {0x207CC0, [](Thing* thing) { Kind22ReleaseState_207CC0(thing); }},
    {0x208930, [](Thing* thing) { CreatureRunOrder(thing, 176); }},
    {0x208950, [](Thing* thing) { Kind23Idle(thing); }},
    {0x208B20, [](Thing* thing) { Kind23RoamState_208B20(thing); }},
    {0x208C10, [](Thing* thing) { Kind23Follow(thing); }},
    {0x208E00, [](Thing* thing) { Kind23Attack(thing); }},
    {0x208FA0, [](Thing* thing) { CreatureDie(thing, 184); }},
    {0x208FC0, [](Thing* thing) { Kind23ReleaseState_208FC0(thing); }},
    {0x209470, [](Thing* thing) { CreatureRunOrder(thing, 184); }},
    {0x209490, [](Thing* thing) { Kind24IdleState_209490(thing); }},
    {0x209500, [](Thing* thing) { Kind24RoamState_209500(thing); }},
    {0x209570, [](Thing* thing) { Kind24AttackState_209570(thing); }},
    {0x2095D0, [](Thing* thing) { Kind24FollowState_2095D0(thing); }},
    {0x2095F0, [](Thing* thing) { CreatureDie(thing, 192); }},
    {0x209610, [](Thing* thing) { Kind24ReleaseState_209610(thing); }},
    {0x209630, [](Thing* thing) { Kind24FleeState_209630(thing); }},
    {0x209660, [](Thing* thing) { Kind24OrderState_209660(thing); }},
    {0x209860, [](Thing* thing) { Kind25Idle(thing); }},
    {0x209C30, [](Thing* thing) { Kind25RoamState_209C30(thing); }},
    {0x209C60, [](Thing* thing) { Kind25AttackState_209C60(thing); }},
    {0x209CC0, RunNothing},
    {0x209CE0, [](Thing* thing) { Kind25Die(thing); }},
    {0x209EC0, [](Thing* thing) { Kind25ReleaseState_209EC0(thing); }},
    {0x209F50, [](Thing* thing) { Kind25OrderState_209F50(thing); }},
    {0x209F90, [](Thing* thing) { Kind26IdleState_209F90(thing); }},
    {0x209FC0, [](Thing* thing) { Kind26RoamState_209FC0(thing); }},
    {0x209FF0, [](Thing* thing) { Kind26Attack(thing); }},
    {0x20A300, [](Thing* thing) { Kind26FollowState_20A300(thing); }},
    {0x20A330, [](Thing* thing) { CreatureDie(thing, 208); }},
    {0x20A350, [](Thing* thing) { Kind26ReleaseState_20A350(thing); }},
    {0x20A380, [](Thing* thing) { Kind26OrderState_20A380(thing); }},
    {0x20A400, [](Thing* thing) { Kind27Idle(thing); }},
    {0x20A670, [](Thing* thing) { Kind27Roam(thing); }},
    {0x20A710, [](Thing* thing) { Kind27Attack(thing); }},
    {0x20A890, [](Thing* thing) { Kind27FollowState_20A890(thing); }},
    {0x20A8B0, [](Thing* thing) { Kind27DieState_20A8B0(thing); }},
    {0x20A8D0, [](Thing* thing) { Kind27ReleaseState_20A8D0(thing); }},
    {0x20A930, [](Thing* thing) { Kind27OrderState_20A930(thing); }},
    {0x20C1D0, [](Thing* thing) { Kind28IdleState_20C1D0(thing); }},
    {0x20C200, [](Thing* thing) { Kind28RoamState_20C200(thing); }},
    {0x20C260, [](Thing* thing) { Kind28Attack(thing); }},
    {0x20C750, RunNothing},
    {0x20C760, [](Thing* thing) { CreatureDie(thing, 224); }},
    {0x20C780, [](Thing* thing) { Kind28ReleaseState_20C780(thing); }},
    {0x20C7B0, [](Thing* thing) { Kind28OrderState_20C7B0(thing); }},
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
    {0x23F010, [](Thing* thing) { WizardPlayerUpdate(thing); }},
    {0x23F310, [](Thing* thing) { WizardDying(thing); }},
    {0x23F7C0, [](Thing* thing) { DeadWizardState_23F7C0(thing); }},
    {0x23F8C0, [](Thing* thing) { LevelEndFlight(thing); }},
    {0x2408F0, [](Thing* thing) { CastleConstruct(thing); }},
    {0x240A70, [](Thing* thing) { CastleGrow(thing); }},
    {0x240CA0, [](Thing* thing) { CastleLoseLevelState_240CA0(thing); }},
    {0x241A90, RunNothing},
    {0x241AA0, RunNothing},
    {0x241AB0, [](Thing* thing) { BalloonUpdate(thing); }},
    {0x241E90, RunNothing},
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
    {0x24A2C0, [](Thing* thing) { DroppedSpellState_24A2C0(thing); }},
    {0x24A3F0, [](Thing* thing) { CastSpell0(thing); }},
    {0x24A600, [](Thing* thing) { SpellObjectPickUp(thing, 0, 0); }},
    {0x24A620, [](Thing* thing) { RenewingSpellState_24A620(thing); }},
    {0x24A640, [](Thing* thing) { CastSpell1(thing); }},
    {0x24AA70, [](Thing* thing) { SpellObjectPickUp(thing, 1, 3); }},
    {0x24AA90, [](Thing* thing) { RenewingSpellState_24AA90(thing); }},
    {0x24AAB0, [](Thing* thing) { CastSpell2(thing); }},
    {0x24AD70, [](Thing* thing) { SpellObjectPickUp(thing, 2, 6); }},
    {0x24AD90, [](Thing* thing) { RenewingSpellState_24AD90(thing); }},
    {0x24ADB0, [](Thing* thing) { CastSpell3(thing); }},
    {0x24AFF0, [](Thing* thing) { SpellObjectPickUp(thing, 3, 9); }},
    {0x24B010, [](Thing* thing) { RenewingSpellState_24B010(thing); }},
    {0x24B030, [](Thing* thing) { CastSpell4(thing); }},
    {0x24B2C0, [](Thing* thing) { SpellObjectPickUp(thing, 4, 12); }},
    {0x24B2E0, [](Thing* thing) { RenewingSpellState_24B2E0(thing); }},
    {0x24B300, [](Thing* thing) { CastHealSpell(thing); }},
    {0x24B440, [](Thing* thing) { SpellObjectPickUp(thing, 5, 15); }},
    {0x24B460, [](Thing* thing) { RenewingSpellState_24B460(thing); }},
    {0x24B480, [](Thing* thing) { CastSpell6(thing); }},
    {0x24B580, [](Thing* thing) { SpellObjectPickUp(thing, 6, 18); }},
    {0x24B5A0, [](Thing* thing) { RenewingSpellState_24B5A0(thing); }},
    {0x24B5C0, [](Thing* thing) { CastSpell7(thing); }},
    {0x24B9C0, [](Thing* thing) { SpellObjectPickUp(thing, 7, 21); }},
    {0x24B9E0, [](Thing* thing) { RenewingSpellState_24B9E0(thing); }},
    {0x24BA00, [](Thing* thing) { CastSpell8(thing); }},
    {0x24BAC0, [](Thing* thing) { SpellObjectPickUp(thing, 8, 24); }},
    {0x24BAE0, [](Thing* thing) { RenewingSpellState_24BAE0(thing); }},
    {0x24BB00, [](Thing* thing) { CastSpell9(thing); }},
    {0x24BD00, [](Thing* thing) { SpellObjectPickUp(thing, 9, 27); }},
    {0x24BD20, [](Thing* thing) { RenewingSpellState_24BD20(thing); }},
    {0x24BD60, [](Thing* thing) { CastSpell10(thing); }},
    {0x24C180, [](Thing* thing) { SpellObjectPickUp(thing, 10, 30); }},
    {0x24C1A0, [](Thing* thing) { RenewingSpellState_24C1A0(thing); }},
    {0x24C1C0, [](Thing* thing) { CastSpell11(thing); }},
    {0x24C2D0, [](Thing* thing) { SpellObjectPickUp(thing, 11, 33); }},
    {0x24C2F0, [](Thing* thing) { RenewingSpellState_24C2F0(thing); }},
    {0x24C310, [](Thing* thing) { CastSpell12(thing); }},
    {0x24C3A0, [](Thing* thing) { SpellObjectPickUp(thing, 12, 36); }},
    {0x24C3C0, [](Thing* thing) { RenewingSpellState_24C3C0(thing); }},
    {0x24C3E0, [](Thing* thing) { CastSpell13(thing); }},
    {0x24C5D0, [](Thing* thing) { SpellObjectPickUp(thing, 13, 39); }},
    {0x24C5F0, [](Thing* thing) { RenewingSpellState_24C5F0(thing); }},
    {0x24C610, [](Thing* thing) { CastSpell14(thing); }},
    {0x24C830, [](Thing* thing) { SpellObjectPickUp(thing, 14, 42); }},
    {0x24C850, [](Thing* thing) { RenewingSpellState_24C850(thing); }},
    {0x24C870, [](Thing* thing) { CastSpell15(thing); }},
    {0x24CA70, [](Thing* thing) { SpellObjectPickUp(thing, 15, 45); }},
    {0x24CA90, [](Thing* thing) { RenewingSpellState_24CA90(thing); }},
    {0x24CAB0, [](Thing* thing) { CastSpell16(thing); }},
    {0x24CCB0, [](Thing* thing) { SpellObjectPickUp(thing, 16, 48); }},
    {0x24CCD0, [](Thing* thing) { RenewingSpellState_24CCD0(thing); }},
    {0x24CCF0, [](Thing* thing) { CastSpell17(thing); }},
    {0x24CEF0, [](Thing* thing) { SpellObjectPickUp(thing, 17, 51); }},
    {0x24CF10, [](Thing* thing) { RenewingSpellState_24CF10(thing); }},
    {0x24CF30, [](Thing* thing) { CastSpell18(thing); }},
    {0x24D130, [](Thing* thing) { SpellObjectPickUp(thing, 18, 54); }},
    {0x24D150, [](Thing* thing) { RenewingSpellState_24D150(thing); }},
    {0x24D170, [](Thing* thing) { CastSpell19(thing); }},
    {0x24D3A0, [](Thing* thing) { SpellObjectPickUp(thing, 19, 57); }},
    {0x24D3C0, [](Thing* thing) { RenewingSpellState_24D3C0(thing); }},
    {0x24D3E0, [](Thing* thing) { CastVortexSpell(thing); }},
    {0x24D5E0, [](Thing* thing) { SpellObjectPickUp(thing, 20, 60); }},
    {0x24D600, [](Thing* thing) { RenewingSpellState_24D600(thing); }},
    {0x24D620, [](Thing* thing) { CastSpell21(thing); }},
    {0x24D830, [](Thing* thing) { SpellObjectPickUp(thing, 21, 63); }},
    {0x24D850, [](Thing* thing) { RenewingSpellState_24D850(thing); }},
    {0x24D870, [](Thing* thing) { CastSpell22(thing); }},
    {0x24DA80, [](Thing* thing) { SpellObjectPickUp(thing, 22, 66); }},
    {0x24DAA0, [](Thing* thing) { RenewingSpellState_24DAA0(thing); }},
    {0x24DAC0, [](Thing* thing) { CastSpell23(thing); }},
    {0x24DCE0, [](Thing* thing) { SpellObjectPickUp(thing, 23, 69); }},
    {0x24DD00, [](Thing* thing) { RenewingSpellState_24DD00(thing); }},
    {0x24DD20, [](Thing* thing) { CastSpell24(thing); }},
    {0x24DF60, [](Thing* thing) { SpellObjectPickUp(thing, 24, 72); }},
    {0x24DF80, [](Thing* thing) { RenewingSpellState_24DF80(thing); }},
    {0x24DFA0, [](Thing* thing) { CastSpell25(thing); }},
    {0x24E1C0, [](Thing* thing) { SpellObjectPickUp(thing, 25, 75); }},
    {0x24E1E0, [](Thing* thing) { RenewingSpellState_24E1E0(thing); }},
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

// Every id lies on a multiple of 16 between the first and the last: a slot per multiple
// holds the entry number plus one (0: no procedure), so a dispatch is one load and one call.
constexpr ProcedureId kFirstId = kProcedures[0].id;
constexpr ProcedureId kLastId = kProcedures[std::size(kProcedures) - 1].id;
constexpr ProcedureId kIdStep = 16;
constexpr auto kEntryOfSlot = [] {
  std::array<uint16_t, (kLastId - kFirstId) / kIdStep + 1> slots{};
  for (std::size_t entry = 0; entry < std::size(kProcedures); ++entry) {
    slots[(kProcedures[entry].id - kFirstId) / kIdStep] = static_cast<uint16_t>(entry + 1);
  }
  return slots;
}();

}  // namespace

bool RunThingProcedure(ProcedureId id, Thing* thing) {
  if (id < kFirstId || id > kLastId || (id - kFirstId) % kIdStep != 0) {
    return false;
  }
  const uint16_t entry = kEntryOfSlot[(id - kFirstId) / kIdStep];
  if (entry == 0) {
    return false;
  }
  kProcedures[entry - 1].run(thing);
  return true;
}
