#include "engine/world/procedure_dispatch.h"

#include <cstring>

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

// The procedure of every id of the update tables, by id. The ids of the stop records are
// not here, nor is id 0.
bool RunThingProcedure(ProcedureId id, Thing* thing) {
  switch (id) {
    case 0x1F3910:
      ComputerWizardState_1F3910(thing);
      return true;
    case 0x1FC6B0:
      CreatureSegmentFollow(thing);
      return true;
    case 0x1FFF20:
      CreatureIdle(thing, 0);
      return true;
    case 0x1FFF40:
      Kind0RoamState_1FFF40(thing);
      return true;
    case 0x1FFF70:
      Kind0AttackState_1FFF70(thing);
      return true;
    case 0x1FFFD0:
      Kind0FollowState_1FFFD0(thing);
      return true;
    case 0x200000:
      CreatureDie(thing, 0);
      return true;
    case 0x200020:
      Kind0ReleaseState_200020(thing);
      return true;
    case 0x200300:
      Kind0OrderState_200300(thing);
      return true;
    case 0x200340:
      Kind1IdleState_200340(thing);
      return true;
    case 0x2003C0:
      Kind1RoamState_2003C0(thing);
      return true;
    case 0x200440:
      Kind1AttackState_200440(thing);
      return true;
    case 0x200470:
      Kind1FollowState_200470(thing);
      return true;
    case 0x2004F0:
      CreatureDie(thing, 8);
      return true;
    case 0x200510:
      Kind1ReleaseState_200510(thing);
      return true;
    case 0x200530:
      Kind1FleeState_200530(thing);
      return true;
    case 0x2005B0:
      Kind1OrderState_2005B0(thing);
      return true;
    case 0x200630:
      Kind2IdleState_200630(thing);
      return true;
    case 0x200660:
      Kind2RoamState_200660(thing);
      return true;
    case 0x2006D0:
      BeeAttack(thing);
      return true;
    case 0x200800:
      Kind2FollowState_200800(thing);
      return true;
    case 0x200830:
      CreatureDie(thing, 16);
      return true;
    case 0x200850:
      Kind2ReleaseState_200850(thing);
      return true;
    case 0x2008A0:
      Kind2OrderState_2008A0(thing);
      return true;
    case 0x200950:
      CreatureIdle(thing, 24);
      return true;
    case 0x200970:
      CreatureRoam(thing, 24);
      return true;
    case 0x200990:
      Kind3AttackState_200990(thing);
      return true;
    case 0x2009E0:
      CreatureFollowLeader(thing, 24);
      return true;
    case 0x200A00:
      CreatureDie(thing, 24);
      return true;
    case 0x200A20:
      Kind3ReleaseState_200A20(thing);
      return true;
    case 0x200A50:
      CreatureRunOrder(thing, 24);
      return true;
    case 0x200A70:
      Kind4IdleState_200A70(thing);
      return true;
    case 0x200AA0:
      ArcherRoam(thing);
      return true;
    case 0x200F40:
      Kind4AttackState_200F40(thing);
      return true;
    case 0x200FE0:
      Kind4FollowState_200FE0(thing);
      return true;
    case 0x201010:
      Kind4DieState_201010(thing);
      return true;
    case 0x201040:
      Kind4ReleaseState_201040(thing);
      return true;
    case 0x201140:
      Kind4OrderState_201140(thing);
      return true;
    case 0x201370:
      Kind9IdleState_201370(thing);
      return true;
    case 0x2013D0:
      SkeletonRoam(thing);
      return true;
    case 0x201C50:
      SkeletonAttack(thing);
      return true;
    case 0x201E50:
      Kind9FollowState_201E50(thing);
      return true;
    case 0x201E80:
      CreatureDie(thing, 72);
      return true;
    case 0x201EA0:
      Kind9ReleaseState_201EA0(thing);
      return true;
    case 0x201FC0:
      Kind9OrderState_201FC0(thing);
      return true;
    case 0x202030:
      GuardianUpdate(thing);
      return true;
    case 0x203530:
      Kind10RoamState_203530(thing);
      return true;
    case 0x203540:
      Kind10AttackState_203540(thing);
      return true;
    case 0x203550:
      Kind10FollowState_203550(thing);
      return true;
    case 0x203560:
      CreatureDie(thing, 80);
      return true;
    case 0x203580:
      Kind10ReleaseState_203580(thing);
      return true;
    case 0x2035A0:
      Kind10FleeState_2035A0(thing);
      return true;
    case 0x2035B0:
      Kind10OrderState_2035B0(thing);
      return true;
    case 0x203760:
      BuilderUpdate(thing);
      return true;
    case 0x203C80:
      BuilderRoam(thing);
      return true;
    case 0x203E60:
      BuilderAttack(thing);
      return true;
    case 0x204020:
      BuilderFollow(thing);
      return true;
    case 0x2041E0:
      CreatureDie(thing, 96);
      return true;
    case 0x204200:
      Kind12ReleaseState_204200(thing);
      return true;
    case 0x204260:
      Kind12FleeState_204260(thing);
      return true;
    case 0x2042A0:
      Kind12OrderState_2042A0(thing);
      return true;
    case 0x204320:
      Kind13IdleState_204320(thing);
      return true;
    case 0x204340:
      TownieUpdate(thing);
      return true;
    case 0x204640:
      Kind13AttackState_204640(thing);
      return true;
    case 0x204660:
      Kind13FollowState_204660(thing);
      return true;
    case 0x204680:
      Kind13DieState_204680(thing);
      return true;
    case 0x2046F0:
      Kind13ReleaseState_2046F0(thing);
      return true;
    case 0x204710:
      Kind13FleeState_204710(thing);
      return true;
    case 0x204750:
      Kind13OrderState_204750(thing);
      return true;
    case 0x204790:
      Kind14IdleState_204790(thing);
      return true;
    case 0x2047B0:
      VillagerUpdate(thing);
      return true;
    case 0x204AC0:
      Kind14AttackState_204AC0(thing);
      return true;
    case 0x204AE0:
      Kind14FollowState_204AE0(thing);
      return true;
    case 0x204B00:
      Kind14DieState_204B00(thing);
      return true;
    case 0x204B30:
      Kind14ReleaseState_204B30(thing);
      return true;
    case 0x204B90:
      Kind14FleeState_204B90(thing);
      return true;
    case 0x204BD0:
      Kind14OrderState_204BD0(thing);
      return true;
    case 0x204C20:
      CreatureIdle(thing, 120);
      return true;
    case 0x204C40:
      Kind15Roam(thing);
      return true;
    case 0x204E60:
      Kind15Attack(thing);
      return true;
    case 0x2050A0:
      CreatureFollowLeader(thing, 120);
      return true;
    case 0x2050C0:
      CreatureDie(thing, 120);
      return true;
    case 0x2050E0:
      Kind15ReleaseState_2050E0(thing);
      return true;
    case 0x205400:
      CreatureRunOrder(thing, 120);
      return true;
    case 0x205420:
      CreatureIdle(thing, 128);
      return true;
    case 0x205440:
      Kind16RoamState_205440(thing);
      return true;
    case 0x205510:
      Kind16Attack(thing);
      return true;
    case 0x2057D0:
      CreatureFollowLeader(thing, 128);
      return true;
    case 0x2057F0:
      CreatureDie(thing, 128);
      return true;
    case 0x205810:
      Kind16ReleaseState_205810(thing);
      return true;
    case 0x205840:
      CreatureRunOrder(thing, 128);
      return true;
    case 0x205860:
      Kind17IdleState_205860(thing);
      return true;
    case 0x2058C0:
      Kind17RoamState_2058C0(thing);
      return true;
    case 0x205930:
      LeonAttack(thing);
      return true;
    case 0x205D40:
      Kind17FollowState_205D40(thing);
      return true;
    case 0x205DA0:
      CreatureDie(thing, 136);
      return true;
    case 0x205DC0:
      Kind17ReleaseState_205DC0(thing);
      return true;
    case 0x205DF0:
      Kind17OrderState_205DF0(thing);
      return true;
    case 0x205E20:
      Kind18Idle(thing);
      return true;
    case 0x206050:
      Kind18RoamState_206050(thing);
      return true;
    case 0x2060B0:
      Kind18Attack(thing);
      return true;
    case 0x206280:
      Kind18FollowState_206280(thing);
      return true;
    case 0x2062A0:
      CreatureDie(thing, 144);
      return true;
    case 0x2062C0:
      Kind18ReleaseState_2062C0(thing);
      return true;
    case 0x206550:
      Kind18OrderState_206550(thing);
      return true;
    case 0x206590:
      Kind19IdleState_206590(thing);
      return true;
    case 0x2065C0:
      Kind19RoamState_2065C0(thing);
      return true;
    case 0x206610:
      FlyAttack(thing);
      return true;
    case 0x206CD0:
      Kind19FollowState_206CD0(thing);
      return true;
    case 0x206D00:
      CreatureDie(thing, 152);
      return true;
    case 0x206D20:
      Kind19ReleaseState_206D20(thing);
      return true;
    case 0x206D50:
      Kind19OrderState_206D50(thing);
      return true;
    case 0x206D80:
      Kind20IdleState_206D80(thing);
      return true;
    case 0x206DE0:
      Kind20RoamState_206DE0(thing);
      return true;
    case 0x206E40:
      Kind20AttackState_206E40(thing);
      return true;
    case 0x206F70:
      Kind20FollowState_206F70(thing);
      return true;
    case 0x206FD0:
      CreatureDie(thing, 160);
      return true;
    case 0x206FF0:
      Kind20ReleaseState_206FF0(thing);
      return true;
    case 0x207020:
      Kind20OrderState_207020(thing);
      return true;
    case 0x207050: case 0x2073C0: case 0x209CC0: case 0x20C750: case 0x213520: case 0x215370: case 0x215380: case 0x219B70: case 0x219B80: case 0x219E60: case 0x23AD90: case 0x241A90: case 0x241AA0: case 0x241E90: case 0x246130: case 0x246140: case 0x246150: case 0x246160: case 0x246170: case 0x246180: case 0x246190: case 0x2461A0:  // nothing runs
      return true;
    case 0x207070:
      Kind21Roam(thing);
      return true;
    case 0x207220:
      Kind21Attack(thing);
      return true;
    case 0x2073E0:
      CreatureDie(thing, 168);
      return true;
    case 0x207400:
      Kind21ReleaseState_207400(thing);
      return true;
    case 0x207470:
      Kind21OrderState_207470(thing);
      return true;
    case 0x207960:
      Kind22IdleState_207960(thing);
      return true;
    case 0x207990:
      Kind22Roam(thing);
      return true;
    case 0x207AA0:
      Kind22Attack(thing);
      return true;
    case 0x207BD0:
      Kind22FollowState_207BD0(thing);
      return true;
    case 0x207CA0:
      Kind22DieState_207CA0(thing);
      return true;
    case 0x207CC0:
      Kind22ReleaseState_207CC0(thing);
      return true;
    case 0x208930:
      CreatureRunOrder(thing, 176);
      return true;
    case 0x208950:
      Kind23Idle(thing);
      return true;
    case 0x208B20:
      Kind23RoamState_208B20(thing);
      return true;
    case 0x208C10:
      Kind23Follow(thing);
      return true;
    case 0x208E00:
      Kind23Attack(thing);
      return true;
    case 0x208FA0:
      CreatureDie(thing, 184);
      return true;
    case 0x208FC0:
      Kind23ReleaseState_208FC0(thing);
      return true;
    case 0x209470:
      CreatureRunOrder(thing, 184);
      return true;
    case 0x209490:
      Kind24IdleState_209490(thing);
      return true;
    case 0x209500:
      Kind24RoamState_209500(thing);
      return true;
    case 0x209570:
      Kind24AttackState_209570(thing);
      return true;
    case 0x2095D0:
      Kind24FollowState_2095D0(thing);
      return true;
    case 0x2095F0:
      CreatureDie(thing, 192);
      return true;
    case 0x209610:
      Kind24ReleaseState_209610(thing);
      return true;
    case 0x209630:
      Kind24FleeState_209630(thing);
      return true;
    case 0x209660:
      Kind24OrderState_209660(thing);
      return true;
    case 0x209860:
      Kind25Idle(thing);
      return true;
    case 0x209C30:
      Kind25RoamState_209C30(thing);
      return true;
    case 0x209C60:
      Kind25AttackState_209C60(thing);
      return true;
    case 0x209CE0:
      Kind25Die(thing);
      return true;
    case 0x209EC0:
      Kind25ReleaseState_209EC0(thing);
      return true;
    case 0x209F50:
      Kind25OrderState_209F50(thing);
      return true;
    case 0x209F90:
      Kind26IdleState_209F90(thing);
      return true;
    case 0x209FC0:
      Kind26RoamState_209FC0(thing);
      return true;
    case 0x209FF0:
      Kind26Attack(thing);
      return true;
    case 0x20A300:
      Kind26FollowState_20A300(thing);
      return true;
    case 0x20A330:
      CreatureDie(thing, 208);
      return true;
    case 0x20A350:
      Kind26ReleaseState_20A350(thing);
      return true;
    case 0x20A380:
      Kind26OrderState_20A380(thing);
      return true;
    case 0x20A400:
      Kind27Idle(thing);
      return true;
    case 0x20A670:
      Kind27Roam(thing);
      return true;
    case 0x20A710:
      Kind27Attack(thing);
      return true;
    case 0x20A890:
      Kind27FollowState_20A890(thing);
      return true;
    case 0x20A8B0:
      Kind27DieState_20A8B0(thing);
      return true;
    case 0x20A8D0:
      Kind27ReleaseState_20A8D0(thing);
      return true;
    case 0x20A930:
      Kind27OrderState_20A930(thing);
      return true;
    case 0x20C1D0:
      Kind28IdleState_20C1D0(thing);
      return true;
    case 0x20C200:
      Kind28RoamState_20C200(thing);
      return true;
    case 0x20C260:
      Kind28Attack(thing);
      return true;
    case 0x20C760:
      CreatureDie(thing, 224);
      return true;
    case 0x20C780:
      Kind28ReleaseState_20C780(thing);
      return true;
    case 0x20C7B0:
      Kind28OrderState_20C7B0(thing);
      return true;
    case 0x211D50:
      UpdateDebris(thing);
      return true;
    case 0x211F60:
      UpdateScatterSpawner(thing);
      return true;
    case 0x212100:
      EffectTimerState_212100(thing);
      return true;
    case 0x212120:
      EventBlastState_212120(thing);
      return true;
    case 0x2121E0:
      UpdateCaveIn(thing);
      return true;
    case 0x212760:
      UpdateFire(thing);
      return true;
    case 0x212870:
      DieAtOnceState_212870(thing);
      return true;
    case 0x212890:
      EffectTimerState_212890(thing);
      return true;
    case 0x2128B0:
      SplashState_2128B0(thing);
      return true;
    case 0x212920:
      DieAtOnceState_212920(thing);
      return true;
    case 0x212940:
      UpdateVolcano(thing);
      return true;
    case 0x212E90:
      CraterBlastState_212E90(thing);
      return true;
    case 0x212FB0:
      UpdateSinkingPit(thing);
      return true;
    case 0x2130E0:
      WeakClaimBeamState_2130E0(thing);
      return true;
    case 0x213120:
      StrongClaimBeamState_213120(thing);
      return true;
    case 0x213160:
      UpdateSmokePuff(thing);
      return true;
    case 0x2132A0:
      UpdateSmokeCloud(thing);
      return true;
    case 0x2133E0: case 0x213400:
      UpdateSmokeEmitter(thing);
      return true;
    case 0x213530:
      LavaWalkerState_213530(thing);
      return true;
    case 0x213600:
      UpdateLavaBall(thing);
      return true;
    case 0x213880:
      UpdateFireRing(thing);
      return true;
    case 0x213A70:
      UpdateEruptingVent(thing);
      return true;
    case 0x213CF0:
      UpdateManaFountain(thing);
      return true;
    case 0x213F40:
      UpdateEruptionBurst(thing);
      return true;
    case 0x214110:
      WhirlwindState_214110(thing);
      return true;
    case 0x2149B0:
      UpdateSatelliteRing(thing);
      return true;
    case 0x214D80:
      OneShotBlastState_214D80(thing);
      return true;
    case 0x214E20:
      CastleBlastState_214E20(thing);
      return true;
    case 0x214E80:
      WizardBlastState_214E80(thing);
      return true;
    case 0x215000:
      WallState_215000(thing);
      return true;
    case 0x215110:
      WallState_215110(thing);
      return true;
    case 0x215210:
      WallState_215210(thing);
      return true;
    case 0x215330:
      DieAtOnceState_215330(thing);
      return true;
    case 0x215350:
      DieAtOnceState_215350(thing);
      return true;
    case 0x215390:
      OpenGateCommandState_215390(thing);
      return true;
    case 0x2153C0:
      CloseGateCommandState_2153C0(thing);
      return true;
    case 0x2153F0:
      LandLineState_2153F0(thing);
      return true;
    case 0x215480:
      DieAtOnceState_215480(thing);
      return true;
    case 0x2154A0:
      LavaTrailState_2154A0(thing);
      return true;
    case 0x215520:
      DieAtOnceState_215520(thing);
      return true;
    case 0x215540:
      UpdateCaveTunnel(thing);
      return true;
    case 0x215910:
      UpdateCaveRoom(thing);
      return true;
    case 0x215C40:
      UpdateCavePillar(thing);
      return true;
    case 0x215EE0:
      UpdateCaveFormation(thing);
      return true;
    case 0x2162A0:
      DieAtOnceState_2162A0(thing);
      return true;
    case 0x2162C0:
      RidgeTravellerState_2162C0(thing);
      return true;
    case 0x216390:
      UpdateTeleportGate(thing);
      return true;
    case 0x216530:
      OrbitingMarkerState_216530(thing);
      return true;
    case 0x216600:
      MarkedTimerState_216600(thing);
      return true;
    case 0x216640:
      UpdateLauncher(thing);
      return true;
    case 0x2167C0:
      UpdateSummoner(thing);
      return true;
    case 0x216940:
      UpdateManaBall(thing);
      return true;
    case 0x216FB0:
      UpdateGuardedManaBall(thing);
      return true;
    case 0x217AE0:
      BannerState_217AE0(thing);
      return true;
    case 0x218240:
      BuildFootprintObject(thing);
      return true;
    case 0x2187F0:
      UpdateSiteLeveller(thing);
      return true;
    case 0x218BC0:
      UpdateCastleGround(thing);
      return true;
    case 0x219330:
      UpdateBuilding(thing);
      return true;
    case 0x2195C0:
      CollapseFootprintObject(thing);
      return true;
    case 0x2199F0:
      UpdateCastleMarker(thing);
      return true;
    case 0x219B90:
      UpdateLesserFireRing(thing);
      return true;
    case 0x219D80:
      ManaMagnetState_219D80(thing);
      return true;
    case 0x219E20:
      DieAtOnceState_219E20(thing);
      return true;
    case 0x219E40:
      DieAtOnceState_219E40(thing);
      return true;
    case 0x219E70:
      WizardStrikeState_219E70(thing);
      return true;
    case 0x219F70:
      WizardStrikeState_219F70(thing);
      return true;
    case 0x21A040:
      UpdateSinkholeDig(thing);
      return true;
    case 0x21A6A0:
      SinkholeHoldState_21A6A0(thing);
      return true;
    case 0x21A6D0:
      UpdateSinkholeClose(thing);
      return true;
    case 0x21B2D0:
      UpdateEarthquake(thing);
      return true;
    case 0x21B5B0:
      SummoningRingMemberState_21B5B0(thing);
      return true;
    case 0x21B630:
      EffectTimerState_21B630(thing);
      return true;
    case 0x21B650:
      UpdateRally(thing);
      return true;
    case 0x21B8B0:
      UpdateSpellTurret(thing);
      return true;
    case 0x21BF00:
      UpdateTowerTurret(thing);
      return true;
    case 0x23AC40:
      LevelEndMarkerAState_23AC40(thing);
      return true;
    case 0x23AC60:
      LevelEndMarkerBState_23AC60(thing);
      return true;
    case 0x23AC80:
      SpellBonusState_23AC80(thing);
      return true;
    case 0x23AF60:
      GroundGateState_23AF60(thing);
      return true;
    case 0x23C100:
      CaveDoorState_23C100(thing);
      return true;
    case 0x23F010:
      WizardPlayerUpdate(thing);
      return true;
    case 0x23F310:
      WizardDying(thing);
      return true;
    case 0x23F7C0:
      DeadWizardState_23F7C0(thing);
      return true;
    case 0x23F8C0:
      LevelEndFlight(thing);
      return true;
    case 0x2408F0:
      CastleConstruct(thing);
      return true;
    case 0x240A70:
      CastleGrow(thing);
      return true;
    case 0x240CA0:
      CastleLoseLevelState_240CA0(thing);
      return true;
    case 0x241AB0:
      BalloonUpdate(thing);
      return true;
    case 0x245E20:
      TreeStandingState_245E20(thing);
      return true;
    case 0x245F60:
      TreeBurningState_245F60(thing);
      return true;
    case 0x245FF0:
      TreeBurntState_245FF0(thing);
      return true;
    case 0x246040:
      StandingObjectState_246040(thing);
      return true;
    case 0x246080:
      StoneCircleState_246080(thing);
      return true;
    case 0x246110:
      StandingStoneState_246110(thing);
      return true;
    case 0x2461B0:
      CaveSceneryState_2461B0(thing);
      return true;
    case 0x246240:
      CaveSceneryBrokenState_246240(thing);
      return true;
    case 0x246280:
      VaseState_246280(thing);
      return true;
    case 0x2462A0:
      BarrelState_2462A0(thing);
      return true;
    case 0x246B30:
      FireballFlightState_246B30(thing);
      return true;
    case 0x246B50:
      FireballFlightState_246B50(thing);
      return true;
    case 0x246F60:
      ManaSeekerFlightState_246F60(thing);
      return true;
    case 0x247160:
      MissileFlightState_247160(thing);
      return true;
    case 0x247180:
      TrailMissileFlightState_247180(thing);
      return true;
    case 0x247250:
      MissileFlightState_247250(thing);
      return true;
    case 0x247280:
      MissileFlightState_247280(thing);
      return true;
    case 0x2472A0:
      MissileFlightState_2472A0(thing);
      return true;
    case 0x2472C0:
      WizardOnlyFlightState_2472C0(thing);
      return true;
    case 0x2472E0:
      WizardOnlyFlightState_2472E0(thing);
      return true;
    case 0x247750:
      BoltStrikeState_247750(thing);
      return true;
    case 0x247B30:
      ReturnFlightState_247B30(thing);
      return true;
    case 0x247FB0:
      MissileFlightState_247FB0(thing);
      return true;
    case 0x247FD0:
      LongFlightState_247FD0(thing);
      return true;
    case 0x2482E0:
      AreaBlastFlightState_2482E0(thing);
      return true;
    case 0x248410:
      BoltSegmentState_248410(thing);
      return true;
    case 0x248430:
      MissileFlightState_248430(thing);
      return true;
    case 0x248450:
      MissileFlightState_248450(thing);
      return true;
    case 0x248470:
      TrailMissileFlightState_248470(thing);
      return true;
    case 0x2484C0:
      HitOnlyFlightState_2484C0(thing);
      return true;
    case 0x2486F0:
      ImpactAtOnceState_2486F0(thing);
      return true;
    case 0x248740:
      MissileFlightState_248740(thing);
      return true;
    case 0x248760:
      MissileFlightState_248760(thing);
      return true;
    case 0x248780:
      MissileFlightState_248780(thing);
      return true;
    case 0x2487A0:
      MissileFlightState_2487A0(thing);
      return true;
    case 0x2487D0:
      MissileFlightState_2487D0(thing);
      return true;
    case 0x248800:
      RingMissileFlightState_248800(thing);
      return true;
    case 0x248890:
      MissileFlightState_248890(thing);
      return true;
    case 0x2488E0:
      MissileFlightState_2488E0(thing);
      return true;
    case 0x248910:
      MissileFlightState_248910(thing);
      return true;
    case 0x248940:
      MissileFlightState_248940(thing);
      return true;
    case 0x248960:
      MarkerHunterFlightState_248960(thing);
      return true;
    case 0x24A2C0:
      DroppedSpellState_24A2C0(thing);
      return true;
    case 0x24A3F0:
      CastSpell0(thing);
      return true;
    case 0x24A600:
      SpellObjectPickUp(thing, 0, 0);
      return true;
    case 0x24A620:
      RenewingSpellState_24A620(thing);
      return true;
    case 0x24A640:
      CastSpell1(thing);
      return true;
    case 0x24AA70:
      SpellObjectPickUp(thing, 1, 3);
      return true;
    case 0x24AA90:
      RenewingSpellState_24AA90(thing);
      return true;
    case 0x24AAB0:
      CastSpell2(thing);
      return true;
    case 0x24AD70:
      SpellObjectPickUp(thing, 2, 6);
      return true;
    case 0x24AD90:
      RenewingSpellState_24AD90(thing);
      return true;
    case 0x24ADB0:
      CastSpell3(thing);
      return true;
    case 0x24AFF0:
      SpellObjectPickUp(thing, 3, 9);
      return true;
    case 0x24B010:
      RenewingSpellState_24B010(thing);
      return true;
    case 0x24B030:
      CastSpell4(thing);
      return true;
    case 0x24B2C0:
      SpellObjectPickUp(thing, 4, 12);
      return true;
    case 0x24B2E0:
      RenewingSpellState_24B2E0(thing);
      return true;
    case 0x24B300:
      CastHealSpell(thing);
      return true;
    case 0x24B440:
      SpellObjectPickUp(thing, 5, 15);
      return true;
    case 0x24B460:
      RenewingSpellState_24B460(thing);
      return true;
    case 0x24B480:
      CastSpell6(thing);
      return true;
    case 0x24B580:
      SpellObjectPickUp(thing, 6, 18);
      return true;
    case 0x24B5A0:
      RenewingSpellState_24B5A0(thing);
      return true;
    case 0x24B5C0:
      CastSpell7(thing);
      return true;
    case 0x24B9C0:
      SpellObjectPickUp(thing, 7, 21);
      return true;
    case 0x24B9E0:
      RenewingSpellState_24B9E0(thing);
      return true;
    case 0x24BA00:
      CastSpell8(thing);
      return true;
    case 0x24BAC0:
      SpellObjectPickUp(thing, 8, 24);
      return true;
    case 0x24BAE0:
      RenewingSpellState_24BAE0(thing);
      return true;
    case 0x24BB00:
      CastSpell9(thing);
      return true;
    case 0x24BD00:
      SpellObjectPickUp(thing, 9, 27);
      return true;
    case 0x24BD20:
      RenewingSpellState_24BD20(thing);
      return true;
    case 0x24BD60:
      CastSpell10(thing);
      return true;
    case 0x24C180:
      SpellObjectPickUp(thing, 10, 30);
      return true;
    case 0x24C1A0:
      RenewingSpellState_24C1A0(thing);
      return true;
    case 0x24C1C0:
      CastSpell11(thing);
      return true;
    case 0x24C2D0:
      SpellObjectPickUp(thing, 11, 33);
      return true;
    case 0x24C2F0:
      RenewingSpellState_24C2F0(thing);
      return true;
    case 0x24C310:
      CastSpell12(thing);
      return true;
    case 0x24C3A0:
      SpellObjectPickUp(thing, 12, 36);
      return true;
    case 0x24C3C0:
      RenewingSpellState_24C3C0(thing);
      return true;
    case 0x24C3E0:
      CastSpell13(thing);
      return true;
    case 0x24C5D0:
      SpellObjectPickUp(thing, 13, 39);
      return true;
    case 0x24C5F0:
      RenewingSpellState_24C5F0(thing);
      return true;
    case 0x24C610:
      CastSpell14(thing);
      return true;
    case 0x24C830:
      SpellObjectPickUp(thing, 14, 42);
      return true;
    case 0x24C850:
      RenewingSpellState_24C850(thing);
      return true;
    case 0x24C870:
      CastSpell15(thing);
      return true;
    case 0x24CA70:
      SpellObjectPickUp(thing, 15, 45);
      return true;
    case 0x24CA90:
      RenewingSpellState_24CA90(thing);
      return true;
    case 0x24CAB0:
      CastSpell16(thing);
      return true;
    case 0x24CCB0:
      SpellObjectPickUp(thing, 16, 48);
      return true;
    case 0x24CCD0:
      RenewingSpellState_24CCD0(thing);
      return true;
    case 0x24CCF0:
      CastSpell17(thing);
      return true;
    case 0x24CEF0:
      SpellObjectPickUp(thing, 17, 51);
      return true;
    case 0x24CF10:
      RenewingSpellState_24CF10(thing);
      return true;
    case 0x24CF30:
      CastSpell18(thing);
      return true;
    case 0x24D130:
      SpellObjectPickUp(thing, 18, 54);
      return true;
    case 0x24D150:
      RenewingSpellState_24D150(thing);
      return true;
    case 0x24D170:
      CastSpell19(thing);
      return true;
    case 0x24D3A0:
      SpellObjectPickUp(thing, 19, 57);
      return true;
    case 0x24D3C0:
      RenewingSpellState_24D3C0(thing);
      return true;
    case 0x24D3E0:
      CastVortexSpell(thing);
      return true;
    case 0x24D5E0:
      SpellObjectPickUp(thing, 20, 60);
      return true;
    case 0x24D600:
      RenewingSpellState_24D600(thing);
      return true;
    case 0x24D620:
      CastSpell21(thing);
      return true;
    case 0x24D830:
      SpellObjectPickUp(thing, 21, 63);
      return true;
    case 0x24D850:
      RenewingSpellState_24D850(thing);
      return true;
    case 0x24D870:
      CastSpell22(thing);
      return true;
    case 0x24DA80:
      SpellObjectPickUp(thing, 22, 66);
      return true;
    case 0x24DAA0:
      RenewingSpellState_24DAA0(thing);
      return true;
    case 0x24DAC0:
      CastSpell23(thing);
      return true;
    case 0x24DCE0:
      SpellObjectPickUp(thing, 23, 69);
      return true;
    case 0x24DD00:
      RenewingSpellState_24DD00(thing);
      return true;
    case 0x24DD20:
      CastSpell24(thing);
      return true;
    case 0x24DF60:
      SpellObjectPickUp(thing, 24, 72);
      return true;
    case 0x24DF80:
      RenewingSpellState_24DF80(thing);
      return true;
    case 0x24DFA0:
      CastSpell25(thing);
      return true;
    case 0x24E1C0:
      SpellObjectPickUp(thing, 25, 75);
      return true;
    case 0x24E1E0:
      RenewingSpellState_24E1E0(thing);
      return true;
    case 0x250030:
      TriggerInsideState_250030(thing);
      return true;
    case 0x250070:
      TriggerOutsideState_250070(thing);
      return true;
    case 0x2500B0:
      TriggerInsideRepeatState_2500B0(thing);
      return true;
    case 0x250100:
      TriggerOutsideRepeatState_250100(thing);
      return true;
    case 0x250150:
      TriggerLevelEndState_250150(thing);
      return true;
    case 0x2501C0:
      TriggerObjectiveState_2501C0(thing);
      return true;
    case 0x2502B0:
      TriggerEndFlightState_2502B0(thing);
      return true;
    case 0x250420:
      TriggerKindGoneState_250420(thing);
      return true;
    case 0x250440:
      TriggerKindGoneState_250440(thing);
      return true;
    case 0x250460:
      TriggerKindGoneState_250460(thing);
      return true;
    case 0x250480:
      TriggerKindGoneState_250480(thing);
      return true;
    case 0x2504A0:
      TriggerKindGoneState_2504A0(thing);
      return true;
    case 0x2504C0:
      TriggerKindGoneState_2504C0(thing);
      return true;
    case 0x2504E0:
      TriggerKindGoneState_2504E0(thing);
      return true;
    case 0x250500:
      TriggerKindGoneState_250500(thing);
      return true;
    case 0x250520:
      TriggerKindGoneState_250520(thing);
      return true;
    case 0x250540:
      TriggerKindGoneState_250540(thing);
      return true;
    case 0x250560:
      TriggerKindGoneState_250560(thing);
      return true;
    case 0x250580:
      TriggerKindGoneState_250580(thing);
      return true;
    case 0x2505A0:
      TriggerKindGoneState_2505A0(thing);
      return true;
    case 0x2505C0:
      TriggerKindGoneState_2505C0(thing);
      return true;
    case 0x2505E0:
      TriggerKindGoneState_2505E0(thing);
      return true;
    case 0x250600:
      TriggerKindGoneState_250600(thing);
      return true;
    case 0x250620:
      TriggerKindGoneState_250620(thing);
      return true;
    case 0x250640:
      TriggerKindGoneState_250640(thing);
      return true;
    case 0x250660:
      TriggerKindGoneState_250660(thing);
      return true;
    case 0x250680:
      TriggerKindGoneState_250680(thing);
      return true;
    case 0x2506A0:
      TriggerKindGoneState_2506A0(thing);
      return true;
    case 0x2506C0:
      TriggerKindGoneState_2506C0(thing);
      return true;
    case 0x2506E0:
      TriggerKindGoneState_2506E0(thing);
      return true;
    case 0x250700:
      TriggerKindGoneState_250700(thing);
      return true;
    case 0x250720:
      TriggerKindGoneState_250720(thing);
      return true;
    case 0x250740:
      TriggerKindGoneState_250740(thing);
      return true;
    case 0x250760:
      TriggerKindGoneState_250760(thing);
      return true;
    case 0x250780:
      TriggerKindGoneState_250780(thing);
      return true;
    case 0x2507A0:
      TriggerKindGoneState_2507A0(thing);
      return true;
    case 0x2507C0:
      TriggerCreaturesGoneState_2507C0(thing);
      return true;
    case 0x2507E0:
      TriggerEndFlightBState_2507E0(thing);
      return true;
    default:
      return false;
  }
}
