// A wizard's fall and landing, the dead step (rebirth of computers with a castle, their
// elimination once, the humans' camera) and the flight out at the end of a level.
#include <cstring>
#include <string>
#include <vector>

#include "engine/actors/players/players.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/spell_fixture.h"
#include "tests/platform/music_fixtures.h"
#include "tests/support/audio_files.h"

namespace {

// Steps a wizard through its death by calling each step directly on flat terrain: WizardDying for
// the fall and landing, DeadWizardState_23F7C0 for the turns spent dead, WizardRemove for removal
// and LevelEndFlight for the flight out. The Dying helper spawns a wizard in state 2 of
// byte_0x45_69 with dword_0x8 at -1, and FallUntilDead repeats WizardDying until that state
// reaches 3. Most tests start from that pair and then set the killer, castle or player record the
// case needs, reading the results from the shared D41A0_0 player records.
constexpr uint16_t kCentre = 0x8080;
// Ground height of the FillTerrain(4, ...) floor: 4 units of 32, so 128.
constexpr int kGround = 4 * 32;
// Height above the ground where a human wizard's fall ends; the fall test expects the landing at
// 128 + 256 = 384.
constexpr int kHumanMinimum = 256;

class WizardDeath : public SpellScene {
 protected:
  WizardDeath() { world_.FillTerrain(4, 1, 1); }

  // Model 0 gets thing-kind record 7 and any other model record 8; the slot's
  // dword_0x3E6_2BE4_12228 is zeroed first so a case does not inherit it from an earlier wizard in
  // that slot.
  Thing* Dying(int z, int slot = 0, uint8_t model = 0) {
    D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228 = {};
    Thing* wizard =
        Wizard({.slot = slot, .model = model, .at = {kCentre, kCentre, static_cast<uint16_t>(z)}});
    wizard->dword_0xA0_160x = ThingTypeRecordAt(model == 0 ? 7 : 8);
    wizard->byte_0x45_69 = 2;
    wizard->dword_0x8 = -1;
    return wizard;
  }
  std::string Message(int slot) const {
    return D41A0_0.array_0x2BDE[slot].CurrentNotificationText_0x01c_2BFA_11258;
  }
  // Runs the dying step until the wizard is dead (or `limit` turns); the turns taken.
  int FallUntilDead(Thing* wizard, int limit, std::vector<int>* speeds = nullptr) {
    // Turns count from 1, so the result is the number of WizardDying calls made; -1 means state 3
    // was not reached within limit.
    for (int turn = 1; turn <= limit; ++turn) {
      WizardDying(wizard);
      if (speeds) {
        speeds->push_back(static_cast<int16_t>(wizard->word_0x2C_44));
      }
      if (wizard->byte_0x45_69 == 3) {
        return turn;
      }
    }
    return -1;
  }
};

// Speeds are recorded after each turn and turn n has -2n: turn 1 gives -2, turn 10 gives -20 and
// turn 128 gives -256, and the last turn is still -256. From 30000 the landing takes more than 128
// turns and ends at 128 + 256 = 384.
TEST_F(WizardDeath, AFallAcceleratesBy2UpTo256PerTurnAndEndsOnTheGround) {
  Thing* wizard = Dying(30000);
  std::vector<int> speeds;
  const int turns = FallUntilDead(wizard, 400, &speeds);
  ASSERT_GT(turns, 128);
  EXPECT_EQ(speeds[0], -2);
  EXPECT_EQ(speeds[9], -20);
  EXPECT_EQ(speeds[127], -256);
  EXPECT_EQ(speeds.back(), -256) << "no faster";
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + kHumanMinimum);
}

TEST_F(WizardDeath, TheLandingCreditsDropsLeavesRemainsAndHandsOverTheOrbs) {
  // The killer is put back to state 1 with dword_0x8 at 100, so the kill is credited to a wizard
  // that is not dying.
  Thing* killer = Dying(kGround + 500, 1, 1);
  killer->byte_0x45_69 = 1;
  killer->dword_0x8 = 100;
  // Two above the point where the fall ends, so the first step of -2 lands it.
  Thing* wizard = Dying(kGround + kHumanMinimum + 2);
  wizard->word_0x24_36 = static_cast<uint16_t>(IndexOf(killer));
  wizard->str_0x5E_94.word_0x62_98 = 9;
  Thing* spell = Give(wizard, 9);
  const uint8_t heldState = spell->byte_0x45_69;
  Thing* orb = world_.Spawn(10, 39, 41, wizard->array_0x4C_76);
  orb->playerEntityIndex_0x94_148 = static_cast<uint16_t>(IndexOf(wizard));
  RebuildPerTurnThingLists();
  BookOf(wizard).array_0x333_819x.SpellEnabled[12] = 4000;  // a stale slot
  // Preset so that the comparison with RebuildThingFreeLists below shows the landing wrote its own
  // value.
  D41A0_0.dword_0x11e6 = 5;

  ASSERT_EQ(FallUntilDead(wizard, 1), 1);

  EXPECT_EQ(+RecordOf(killer).word_0x26_38[0], 1) << "one kill of player 0";
  EXPECT_EQ(Message(0), "S214");  // text 374
  EXPECT_EQ(+D41A0_0.array_0x2BDE[0].CurrentNotificationDuration_0x04d_2C2B_11307, 100);
  EXPECT_EQ(+wizard->str_0x5E_94.word_0x62_98, 0);
  EXPECT_EQ(+BookOf(wizard).array_0x333_819x.SpellEnabled[9], 1) << "to be made at rebirth";
  EXPECT_EQ(+BookOf(wizard).array_0x333_819x.SpellEnabled[12], 0);
  // The held kind-9 spell is let go: its state rises by one, bit 0 of its flags clears, it rests
  // within 256 of the wizard's x and y, and its dword_0x8 falls in 200..289, which is checked as a
  // range.
  EXPECT_EQ(+spell->byte_0x45_69, heldState + 1);
  EXPECT_EQ(spell->struct_byte_0xc_12_15 & 1, 0u);
  EXPECT_LE(std::abs(spell->array_0x4C_76.x - kCentre), 256);
  EXPECT_LE(std::abs(spell->array_0x4C_76.y - kCentre), 256);
  EXPECT_GE(+spell->dword_0x8, 200);
  EXPECT_LT(+spell->dword_0x8, 290);
  // The landing starts the dead countdown at 1200; the rebirth test starts it at 3 so that it ends
  // within three turns.
  EXPECT_EQ(+wizard->dword_0x10_16, 1200u);
  EXPECT_NE(+orb->playerEntityIndex_0x94_148, IndexOf(wizard)) << "given to the remains";
  EXPECT_EQ(ThingAt(orb->playerEntityIndex_0x94_148).type_0x3F_63, 10);
  EXPECT_NE(wizard->struct_byte_0xc_12_15 & 0x20, 0u) << "not targetable";
  // RebuildThingFreeLists recomputes dword_0x11e6 from the table, and the landing must have left
  // it one below that result.
  const int32_t lastExpendable = D41A0_0.dword_0x11e6;
  RebuildThingFreeLists();
  EXPECT_EQ(lastExpendable, D41A0_0.dword_0x11e6 - 1) << "one less than the rebuilt list's";
}

// With no free entry for the remains, the landing still completes in one turn and sets the
// countdown, and a later dead turn leaves the killer's kill count at 1.
TEST_F(WizardDeath, RefusedRemainsStillLeaveTheWizardDeadAndCreditOnce) {
  Thing* killer = Dying(kGround + 500, 1, 1);
  killer->dword_0x8 = 100;
  Thing* wizard = Dying(kGround + kHumanMinimum + 2);
  wizard->word_0x24_36 = static_cast<uint16_t>(IndexOf(killer));
  while (world_.Spawn(5, 3, 0, {0, 0, 0}) != nullptr) {  // a full table, nothing to take over
  }
  ASSERT_EQ(FallUntilDead(wizard, 1), 1);
  EXPECT_EQ(+wizard->dword_0x10_16, 1200u);
  DeadWizardState_23F7C0(wizard);
  EXPECT_EQ(+RecordOf(killer).word_0x26_38[0], 1);
}

// The hooked game text returns 80 characters; the notification keeps the first 48.
TEST_F(WizardDeath, LongMessageTextsAreCutToTheLine) {
  const std::string longText(80, 'x');
  ScopedHook<const char*(int)> text(UiServices.gameText,
                                    [&](int) -> const char* { return longText.c_str(); });
  Thing* wizard = Dying(kGround + kHumanMinimum + 2);
  FallUntilDead(wizard, 1);
  EXPECT_EQ(Message(0), std::string(48, 'x'));
}

// A computer with dword_0x10_16 at 3 stays in state 3 for two dead turns and returns to state 1 on
// the third. There it takes its castle's x, gets dword_0x8 of 10000 and a cleared move boost, and
// becomes the player's playerIndex.
TEST_F(WizardDeath, ADeadComputerWithACastleIsRebornAtItWhenItsTimerRunsOut) {
  Thing* wizard = Dying(kGround + 500, 2, 1);
  D41A0_0.array_0x2BDE[2].IsAiPlayer_0x009_2BE4_11239 = 1;
  // The castle and the wizard name each other: word_0x1A_26 on the castle and
  // CastleEntityIndex_0x3A_58 in the wizard's record.
  Thing* castle = world_.Spawn(3, 2, 5, {kCentre + 2000, kCentre, 0});
  castle->word_0x1A_26 = static_cast<uint16_t>(IndexOf(wizard));
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
  wizard->byte_0x45_69 = 3;
  wizard->dword_0x8 = -1;
  wizard->dword_0x10_16 = 3;
  RecordOf(wizard).moveBoost_0x1E_30 = 80;
  std::vector<int> states;
  for (int turn = 0; turn < 3; ++turn) {
    DeadWizardState_23F7C0(wizard);
    states.push_back(wizard->byte_0x45_69);
  }
  EXPECT_EQ(states, (std::vector<int>{3, 3, 1}));
  EXPECT_EQ(+RecordOf(wizard).moveBoost_0x1E_30, 0);
  EXPECT_EQ(wizard->array_0x4C_76.x, castle->array_0x4C_76.x);
  EXPECT_EQ(+wizard->dword_0x8, 10000);
  EXPECT_EQ(D41A0_0.array_0x2BDE[2].playerIndex_0x00a_2BE4_11240, IndexOf(wizard));
}

TEST_F(WizardDeath, ADeadComputerWithoutACastleIsEliminatedOnce) {
  // PlayerScore is global, so it is copied here and put back as soon as the score has been read.
  const PlayerScoreRecord score = PlayerScore;
  ClearMatchScore();
  GameModeFlags[0] |= 0x10;  // a network game keeps the score
  Thing* wizard = Dying(kGround + 500, 2, 1);
  PlayerRecord& player = D41A0_0.array_0x2BDE[2];
  player.IsAiPlayer_0x009_2BE4_11239 = 1;
  player.byte_0x006_2BE4_11236 = 1;
  wizard->byte_0x45_69 = 3;
  for (int turn = 0; turn < 3; ++turn) {
    DeadWizardState_23F7C0(wizard);
  }
  // Three dead turns give one elimination: putDownCount is 1 and slot 2 is first in the put-down
  // order.
  EXPECT_EQ(PlayerScore.putDownCount, 1u);
  EXPECT_EQ(PlayerScore.putDownOrder[2], 1u);
  PlayerScore = score;
  EXPECT_EQ(Message(2), "S123");  // text 283
  EXPECT_EQ(+player.CurrentNotificationDuration_0x04d_2C2B_11307, 200);
  EXPECT_EQ(+player.byte_0x006_2BE4_11236, 0);
}

// Without a killer the camera circles: one dead turn moves the heading to 5, puts the height 256
// above the ground, zeroes the pitch and sets PaletteEffect to 7.
TEST_F(WizardDeath, ADeadHumanWatchesItsKillerOrCircles) {
  Thing* wizard = Dying(kGround + 500);
  wizard->byte_0x45_69 = 3;
  RecordOf(wizard).pitch_0x157_343 = 40;
  DeadWizardState_23F7C0(wizard);
  EXPECT_EQ(+wizard->word_0x1C_28, 5);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround + 256);
  EXPECT_EQ(+RecordOf(wizard).pitch_0x157_343, 0);
  EXPECT_EQ(+PaletteEffect, 7);

  // A killer 1000 toward +x gives a wanted heading of 512, since heading 0 points to -y and 512 to
  // +x; the heading moves from 0 to 22 toward it and the height becomes kGround.
  Thing* killer = world_.Spawn(5, 3, 0, {kCentre + 1000, kCentre, kGround + 300});
  wizard->word_0x24_36 = static_cast<uint16_t>(IndexOf(killer));
  wizard->word_0x1C_28 = 0;
  DeadWizardState_23F7C0(wizard);
  EXPECT_EQ(+wizard->word_0x20_32, 512);
  EXPECT_EQ(+wizard->word_0x1C_28, 22);
  EXPECT_EQ(+wizard->array_0x4C_76.z, kGround);
}

// WizardRemove leaves unchanged both a castle that shares the wizard's dword_0xA4_164x and entry
// 0; for the wizard it sets dword_0x8 to -1 and flags 0x420, and it sets 0x400 on the wizard's
// spell.
TEST_F(WizardDeath, ARemovedWizardAndItsSpellsAreMarkedForRemovalAndNothingElse) {
  Thing* wizard = Dying(kGround + 500);
  wizard->dword_0x8 = 100;
  Thing* spell = Give(wizard, 9);
  Thing* castle = world_.Spawn(3, 2, 5, {kCentre, kCentre, 0});
  castle->dword_0xA4_164x = wizard->dword_0xA4_164x;
  castle->dword_0x8 = 50;
  WizardRemove(castle);
  WizardRemove(&ThingAt(0));
  EXPECT_EQ(+castle->dword_0x8, 50);
  EXPECT_EQ(+ThingAt(0).dword_0x8, 0);
  WizardRemove(wizard);
  EXPECT_EQ(+wizard->dword_0x8, -1);
  EXPECT_EQ(wizard->struct_byte_0xc_12_15 & 0x420, 0x420u);
  EXPECT_NE(spell->struct_byte_0xc_12_15 & 0x400, 0u);
}

// --- The flight out ---

class LevelEnd : public WizardDeath {
 protected:
  // Keeps byte_0x46_70 only when it differs from the last value kept, so the result is the order
  // of the phases without their lengths.
  std::vector<int> RunPhases(Thing* wizard, int turns) {
    std::vector<int> phases;
    for (int turn = 0; turn < turns; ++turn) {
      LevelEndFlight(wizard);
      if (phases.empty() || phases.back() != wizard->byte_0x46_70) {
        phases.push_back(wizard->byte_0x46_70);
      }
    }
    return phases;
  }
  // LevelRunFlags is global: it is captured when the fixture is built and written back by the
  // destructor, because the won-level test changes it.
  uint8_t levelRun_ = LevelRunFlags;
  ~LevelEnd() override { LevelRunFlags = levelRun_; }
};

// From state 12, with no exit in word_0x36DFC, the run skips phases 2, 3, 6 and 7. It ends with
// the slowdown cleared, the local level state at 10, bit 0x02 of byte_0x36E0B set and the wizard
// far toward -y, the way heading 0 points.
TEST_F(LevelEnd, WithoutAnExitTheWizardFliesStraightOnAndFinishes) {
  Thing* wizard = Dying(kGround + 500);
  wizard->dword_0x8 = 100;
  wizard->byte_0x45_69 = 12;
  wizard->word_0x82_130 = 10;
  RecordOf(wizard).moveSpeed_0x14C_332 = 2;
  PaletteEffect = 1;
  const std::vector<int> phases = RunPhases(wizard, 400);
  EXPECT_EQ(phases, (std::vector<int>{1, 4, 5, 8, 9, 10, 11, 12})) << "each turn's last phase";
  EXPECT_EQ(+RecordOf(wizard).moveSpeed_0x14C_332, 0);
  EXPECT_EQ(+LevelStateFlags(LocalPlayerRecord()), 10) << "an ending not won";
  EXPECT_NE(D41A0_0.byte_0x36E0B & 0x02, 0);
  EXPECT_LT(+wizard->array_0x4C_76.y, kCentre - 1000) << "flew on";
}

// From state 11, with the exit in word_0x36DFC, phases 3, 6 and 7 run and phases 2, 8 and 9 are
// skipped. The exit becomes the target in word_0x96_150, the level state is 10 | 0x10 = 26 and
// kChoiceNoSpellUpdate is cleared.
TEST_F(LevelEnd, AWonLevelFliesToItsExitAndCountsAsWon) {
  Thing* wizard = Dying(kGround + 500);
  wizard->dword_0x8 = 100;
  wizard->byte_0x45_69 = 11;
  wizard->word_0x1C_28 = 0;
  Thing* exit = world_.Spawn(14, 3, 0, {kCentre + 3000, kCentre, kGround});
  D41A0_0.word_0x36DFC = static_cast<uint16_t>(IndexOf(exit));
  LevelRunFlags = kChoiceNoSpellUpdate;
  PaletteEffect = 1;
  const std::vector<int> phases = RunPhases(wizard, 400);
  EXPECT_EQ(phases, (std::vector<int>{1, 3, 4, 5, 6, 7, 10, 11, 12}));
  EXPECT_EQ(+wizard->word_0x96_150, IndexOf(exit));
  EXPECT_EQ(+LevelStateFlags(LocalPlayerRecord()), 10 | 0x10);
  EXPECT_EQ(LevelRunFlags & kChoiceNoSpellUpdate, 0);
  EXPECT_LT(std::abs(wizard->array_0x4C_76.x - (kCentre + 3000)), 600);
}

// A word_0x36DFC that names a thing of kind 5, or that holds 4000, leaves word_0x96_150 at 0.
TEST_F(LevelEnd, AnExitMarkerThatIsNoExitIsNoTarget) {
  Thing* wizard = Dying(kGround + 500);
  wizard->dword_0x8 = 100;
  wizard->byte_0x45_69 = 11;
  Thing* tree = world_.Spawn(5, 3, 0, {kCentre + 3000, kCentre, kGround});
  D41A0_0.word_0x36DFC = static_cast<uint16_t>(IndexOf(tree));
  LevelEndFlight(wizard);
  EXPECT_EQ(+wizard->word_0x96_150, 0);
  D41A0_0.word_0x36DFC = 4000;
  wizard->byte_0x46_70 = 0;
  LevelEndFlight(wizard);
  EXPECT_EQ(+wizard->word_0x96_150, 0);
}

// The zoom's end stops the speech track only where the stereo flight shows its own pictures:
// with a second eye buffer, on a day level.
TEST_F(LevelEnd, TheStereoFlightOutOfADayLevelStopsTheSpeechTrack) {
  struct Case {
    const char* name;
    bool secondEye;
    uint8_t mapType;
    bool stopped;
  };
  const Case cases[] = {
      {"stereo, day", true, 0, true},
      {"stereo, night", true, 1, false},
      {"one eye, day", false, 0, false},
  };
  ScopedSoundGlobals globals;
  TempDir tracks;
  // One track file in a temporary folder serves as the speech folder, so ProbeCdTracks finds track
  // 1 and PlayCdTrack holds a chunk that the flight can release.
  WriteTrackWav(tracks.path() / "TRACK01.WAV", 30);
  std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                tracks.str().c_str());
  TestSoundLayer sound;
  ScopedMixer mixer;
  uint8_t* const savedEye = SecondEyeBuffer;
  const uint8_t savedMapType = D41A0_0.str_2FECE.MapType;
  std::vector<uint8_t> eye(640 * 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ProbeCdTracks());
    ASSERT_TRUE(PlayCdTrack(1, 0, 0));
    ASSERT_TRUE(CurrentCdAudioState().chunkHeld);
    SecondEyeBuffer = c.secondEye ? eye.data() : nullptr;
    D41A0_0.str_2FECE.MapType = c.mapType;
    Thing* wizard = Dying(kGround + 500);
    wizard->dword_0x8 = 100;
    wizard->byte_0x45_69 = 12;
    // Phase 5 with dword_0x10_16 at 1, so one LevelEndFlight call ends the zoom and moves to phase
    // 8.
    wizard->byte_0x46_70 = 5;
    wizard->dword_0x10_16 = 1;
    LevelEndFlight(wizard);
    EXPECT_EQ(+wizard->byte_0x46_70, 8) << "the zoom ended";
    EXPECT_EQ(CurrentCdAudioState().chunkHeld, !c.stopped);
    // Each case starts its own track, so the track from this case is stopped here.
    StopCdTrack();
  }
  SecondEyeBuffer = savedEye;
  D41A0_0.str_2FECE.MapType = savedMapType;
}

}  // namespace
