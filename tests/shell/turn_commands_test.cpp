// The commands of the turn packets: what each code does to the records, the things and the
// mode flags, and which services it calls in which order; the codes that do nothing; the chat
// line and the cheat word; the cheats.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/original_command_line.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/shell/turn_fixture.h"

namespace {

using Setter = std::function<void()>;
using Check = std::function<void()>;

// One command case. The packet is run for slot, and before seeds the state first. calls is the
// exact list of service calls Turn must return, and after checks the result. before and after may
// be empty.
struct CommandCase {
  const char* name;
  int slot;
  PlayerInput packet;
  Setter before;
  Calls calls;
  Check after;
};

class TurnCommandsTest : public TurnTest {
 protected:
  void Run(const std::vector<CommandCase>& cases) {
    for (const CommandCase& c : cases) {
      SCOPED_TRACE(c.name);
      // caseState lives from before the setter until after the checks, so the whole case runs
      // inside its own scope.
      ScopedTurnState caseState;
      if (c.before) {
        c.before();
      }
      // The call list is compared whole, so an extra, missing or reordered call fails the case; {}
      // expects no calls at all.
      EXPECT_EQ(Turn(c.slot, c.packet), c.calls);
      if (c.after) {
        c.after();
      }
    }
  }
};

// The wizard thing `index` left the game: hidden, at life -1 and marked for removal.
void ExpectRemoved(int index) {
  const Thing& wizard = ThingAt(index);
  // The unary + promotes the field so that gtest prints it as a number; the tests use the same
  // form throughout.
  EXPECT_EQ(+wizard.dword_0x8, -1);
  // Both bits of 0x420 must be set; the other bits of the word are not checked.
  EXPECT_EQ(+wizard.struct_byte_0xc_12_15 & 0x420, 0x420u);
}

Setter Multiplayer() {
  // Sets bit 0x10 of GameModeFlags[0], the bit that the network-game cases rely on.
  return [] { GameModeFlags[0] |= 0x10; };
}

TEST_F(TurnCommandsTest, JoinQuitRespawnAndGiveUp) {
  const std::vector<CommandCase> cases = {
      {"1: the local join takes the player's name and the pointer as the skiff's rest",
       0,
       Command(1),
       [] {
         // The local join copies LocalPlayerName into record 0. byte_0x006 starts at 0, so the
         // check afterwards shows that the join set it to 1.
         std::strcpy(LocalPlayerName, "Ada");
         Record(0).byte_0x006_2BE4_11236 = 0;
         // With mode 7 the rest position comes from PointerState2D. The next case uses mode 6,
         // where ExternalControlState supplies the position instead.
         ExternalControlMode = 7;
         PointerState2D.x = 100;
         PointerState2D.y = 200;
       },
       {"menu 0 0 0 1"},
       [] {
         EXPECT_TRUE(Reborn(0));
         EXPECT_EQ(+Record(0).byte_0x006_2BE4_11236, 1);
         EXPECT_STREQ(Record(0).WizardName_0x39f_2BFA_12157, "Ada");
         EXPECT_EQ(+Wizard(0).position_backup_20.x, 100);
         EXPECT_EQ(+Wizard(0).position_backup_20.y, 200);
       }},
      {"1: another slot's join keeps its name; a controller gives the rest position",
       1,
       Command(1),
       [] {
         // Slot 1 is not the local slot, so it takes neither the name nor the controller pointer:
         // the name stays empty and x stays 0 although pointerX is 7.
         std::strcpy(LocalPlayerName, "Ada");
         ExternalControlMode = 6;
         ExternalControlState.pointerX = 7;
       },
       {"menu 1 0 0 1"},
       [] {
         EXPECT_TRUE(Reborn(1));
         EXPECT_STREQ(Record(1).WizardName_0x39f_2BFA_12157, "");
         EXPECT_EQ(+Wizard(1).position_backup_20.x, 0);
       }},
      {"3: the local respawn under a controller",
       0,
       Command(3),
       [] {
         // The local respawn takes both coordinates from the controller, 7 and 9.
         ExternalControlMode = 6;
         ExternalControlState.pointerX = 7;
         ExternalControlState.pointerY = 9;
       },
       {"menu 0 0 0 1"},
       [] {
         EXPECT_TRUE(Reborn(0));
         EXPECT_EQ(+Wizard(0).position_backup_20.x, 7);
         EXPECT_EQ(+Wizard(0).position_backup_20.y, 9);
       }},
      {"2: the local player quits",
       0,
       Command(2),
       {},
       {"disk", "left 0"},
       [] {
         // A local quit makes the disk call and then the left call. The slot-states and exchange
         // calls of the peer quit below do not appear here.
         EXPECT_EQ(PlayerScore.putDownCount, 0u) << "no score outside a network game";
         // A local quit sets byte_0x004 to 1 and clears byte_0x006. The peer's quit below leaves
         // byte_0x004 at 0.
         EXPECT_EQ(+Record(0).byte_0x004_2BE0_11234, 1);
         EXPECT_EQ(+Record(0).byte_0x006_2BE4_11236, 0);
       }},
      {"2: a peer quits a network game",
       1,
       Command(2),
       Multiplayer(),
       {"slot states", "exchange 10", "disk", "left 1"},
       [] {
         // In a network game, thing 2 is removed as ExpectRemoved describes, and the put-down
         // order records the value 1 for slot 1.
         ExpectRemoved(2);
         EXPECT_EQ(PlayerScore.putDownOrder[1], 1u);
         EXPECT_EQ(+Record(1).byte_0x004_2BE0_11234, 0);
         EXPECT_EQ(+Record(1).byte_0x006_2BE4_11236, 0);
       }},
      {"15 with a castle respawns",
       0,
       Command(15),
       {},
       {"menu 0 0 0 1"},
       [] {
         // Slot 0 has a castle and respawns with no state flags. Slot 1 in the next case has no
         // castle and is left with 0x0C.
         EXPECT_TRUE(Reborn(0));
         EXPECT_EQ(StateFlags(0), 0);
       }},
      {"15 without a castle in single player loses the level",
       1,
       Command(15),
       {},
       {"menu 1 0 0 1"},
       [] {
         EXPECT_TRUE(Reborn(1));
         EXPECT_EQ(StateFlags(1), 0x0C);
       }},
      {"15 without a castle in a network game puts the player down and out",
       1,
       Command(15),
       [] {
         // Bits 0x06 are added to the network bit. The give-up clears them, leaving
         // GameModeFlags[0] at exactly 0x10.
         GameModeFlags[0] |= 0x10 | 0x06;
         StateFlags(1) = 0x40;
         // A non-zero byte[3] is seeded here, and word[1] is later checked for exactly 8.
         Record(1).dw_w_b_0_2BDE_11230.byte[3] = 0x55;
       },
       {"slot states", "exchange 10", "left 1"},
       [] {
         ExpectRemoved(2);
         EXPECT_EQ(PlayerScore.putDownOrder[1], 1u);
         EXPECT_EQ(+Record(1).dw_w_b_0_2BDE_11230.word[1], 8);
         // Notification texts appear in the "text N" form, as the spell cases show for name text
         // 200. Give-up notices last 100 with word_0x04f set to 1, the same as the cheat notices.
         EXPECT_STREQ(Record(1).CurrentNotificationText_0x01c_2BFA_11258, "text 283");
         EXPECT_EQ(+Record(1).CurrentNotificationDuration_0x04d_2C2B_11307, 100);
         EXPECT_EQ(+Record(1).word_0x04f_2C2D_11309, 1);
         EXPECT_EQ(+Record(1).byte_0x006_2BE4_11236, 0);
         EXPECT_EQ(GameModeFlags[0], 0x10);
       }},
      {"25: everybody in the game quits",
       1,
       Command(25),
       [] { Record(1).byte_0x006_2BE4_11236 = 0; },
       {"left 0"},
       [] {
         // Slot 1 was seeded with byte_0x006 clear, so only slot 0 gets a left call, and only slot
         // 0's byte_0x004 is set.
         EXPECT_EQ(+Record(0).byte_0x004_2BE0_11234, 1);
         EXPECT_EQ(+Record(1).byte_0x004_2BE0_11234, 0);
       }},
      {"26 from a peer as 25",
       1,
       Command(26),
       {},
       {"left 0", "left 1"},
       [] { EXPECT_EQ(+Record(1).byte_0x004_2BE0_11234, 1); }},
      {"27: won",
       0,
       Command(27),
       [] { Record(0).dw_w_b_0_2BDE_11230.word[1] = 0x7F7F; },
       {"disk", "left 0"},
       [] { EXPECT_EQ(+Record(0).dw_w_b_0_2BDE_11230.word[1], 10); }},
      {"28: restart",
       1,
       Command(28),
       {},
       {"left 1"},
       [] { EXPECT_EQ(+Record(1).dw_w_b_0_2BDE_11230.word[1], 12); }},
      {"29 at level 24: out, demo stopped",
       0,
       Command(29),
       [] {
         // Level 24 with GameModeFlags at 0x26: the command ends the run and clears every mode
         // bit, and the movie call comes before the left call.
         CurrentLevelNumber = 24;
         GameModeFlags[0] = 0x26;
       },
       {"movie 0", "left 0"},  // the demo sees the packet before the command
       [] {
         // The same outcome value 8 and text 283 as a network give-up.
         EXPECT_EQ(+Record(0).dw_w_b_0_2BDE_11230.word[1], 8);
         EXPECT_STREQ(Record(0).CurrentNotificationText_0x01c_2BFA_11258, "text 283");
         EXPECT_EQ(GameModeFlags[0], 0);
       }},
      {"29 of a peer at level 25: the local run goes on in the sequence",
       1,
       Command(29),
       [] { CurrentLevelNumber = 25; },
       {"left 1"},
       [] {
         // At level 25 the peer's code 29 sets its own flags to 0x08 and the local slot's flags to
         // 0x10.
         EXPECT_EQ(StateFlags(1), 0x08);
         EXPECT_EQ(StateFlags(0), 0x10);
       }},
  };
  Run(cases);
}

// Code 12 turns 0x05 into 0x23, clearing 0x04 and setting 0x02 and 0x20. Code 13 turns 0x03 into
// 0x25, clearing 0x02 and setting 0x04 and 0x20. The playback cases further on seed 0x04.
TEST_F(TurnCommandsTest, MenusViewsAndModeFlags) {
  // Code 4 XORs its argument into the debug byte: 0x09 ^ 0x48 = 0x41. Code 7 adds its argument as
  // a signed step and keeps the result only inside 0..word_0x010 - 2. From 0, a step of -1 (0xFF)
  // is refused; from 30, a step of 1 is refused; from 29, a step of 1 gives 30.
  const std::vector<CommandCase> cases = {
      {"4 with 0x48 toggles those debug bits",
       0,
       Command(4, 0x48),
       [] { Record(0).ShowDebugTextFlag_0x005_2BE0_11235 = 0x09; },
       {},
       [] { EXPECT_EQ(+Record(0).ShowDebugTextFlag_0x005_2BE0_11235, 0x41); }},
      {"6 with 0x40 selects the panel slot, unchecked",
       1,
       [] {
         PlayerInput packet = Command(6, 30);
         // Bit 0x40 in byte 5 makes code 6 take argument 30 as the spell index without a range
         // check. It also stores 0x40 in the wizard's entityIndex and leaves the roll byte at 0.
         packet.entityIndex_0x6E3E_byte5 = 0x40;
         return packet;
       }(),
       {},
       {},
       [] {
         EXPECT_EQ(+Book(1).spellIndex_0x458_1112, 30);
         EXPECT_EQ(+Record(1).byte_0x846_2BDE, 0);
         EXPECT_EQ(+Wizard(1).entityIndex_0x0, 0x40u);
       }},
      {"6 with 0x80 starts the roll, which takes its first step at once",
       1,
       [] {
         PlayerInput packet = Command(6, 30);
         // Bit 0x80 starts the roll instead: the roll byte is already 2 after the command, and the
         // spell index is untouched.
         packet.entityIndex_0x6E3E_byte5 = 0x80;
         return packet;
       }(),
       {},
       {},
       [] {
         EXPECT_EQ(+Record(1).byte_0x846_2BDE, 2);
         EXPECT_EQ(+Book(1).spellIndex_0x458_1112, 0);
       }},
      {"6 with 0x80 during a roll leaves its state",
       1,
       [] {
         PlayerInput packet = Command(6);
         packet.entityIndex_0x6E3E_byte5 = 0x80;
         return packet;
       }(),
       [] {
         // A roll that is already running, byte 9 with word 100, is not restarted by another 0x80.
         Record(1).byte_0x846_2BDE = 9;
         Record(1).word_0x848_2BDE = 100;
       },
       {},
       [] { EXPECT_EQ(+Record(1).byte_0x846_2BDE, 9); }},
      {"7 moves the selected view",
       0,
       Command(7, 0xFF),
       {},
       {},
       [] { EXPECT_EQ(+Record(0).ActPlayerIndex_0x00e_2BDE_11244, 30); }},
      {"7 to -1 leaves it",
       0,
       Command(7, 0xFF),
       [] { Record(0).ActPlayerIndex_0x00e_2BDE_11244 = 0; },
       {},
       [] { EXPECT_EQ(+Record(0).ActPlayerIndex_0x00e_2BDE_11244, 0); }},
      {"7 to word_0x010 - 1 leaves it",
       0,
       Command(7, 1),
       [] { Record(0).ActPlayerIndex_0x00e_2BDE_11244 = 30; },
       {},
       [] { EXPECT_EQ(+Record(0).ActPlayerIndex_0x00e_2BDE_11244, 30); }},
      {"7 to word_0x010 - 2 moves it",
       0,
       Command(7, 1),
       [] { Record(0).ActPlayerIndex_0x00e_2BDE_11244 = 29; },
       {},
       [] { EXPECT_EQ(+Record(0).ActPlayerIndex_0x00e_2BDE_11244, 30); }},
      {"8 widens the view",
       1,
       Command(8, 0xE4),
       {},
       {},
       [] { EXPECT_EQ(+Record(1).struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov, 100); }},
      {"12 starts a demo recording",
       1,
       Command(12),
       [] { GameModeFlags[0] = 0x05; },
       {},
       [] { EXPECT_EQ(GameModeFlags[0], 0x23); }},
      {"13 starts a demo playback; the next slot's packet goes to it at once",
       0,
       Command(13),
       [] { GameModeFlags[0] = 0x03; },
       {"movie 1"},
       [] { EXPECT_EQ(GameModeFlags[0], 0x25); }},
      {"16 opens the line: menu 3, line emptied, pointer below it",
       0,
       Command(16),
       [] {
         std::strcpy(Record(0).names_81[2], "old");
         Record(0).byte_0x3E0_2BE4_12222 = 2;
         Record(0).byte_0x3E2_2BE4_12224 = 5;
         // At 640 × 480 in screen mode 0 the pointer lands at (426, 425). The 800 × 600 case gives
         // y = 545, so y is the height less 55 in both cases.
         ConfigGlobals.gameResWidth = 640;
         ConfigGlobals.gameResHeight = 480;
         ScreenMode = 0;
       },
       {"menu 0 3 1 1"},
       [] {
         EXPECT_STREQ(Record(0).names_81[2], "");
         EXPECT_EQ(+Record(0).byte_0x3E2_2BE4_12224, 0);
         EXPECT_EQ(PointerState2D.x, 426);
         EXPECT_EQ(PointerState2D.y, 425);
       }},
      {"16 in the 320 x 200 mode, with the fly assistant and an external controller",
       0,
       [] {
         PlayerInput packet = Command(16);
         packet.roll = 100;
         return packet;
       }(),
       [] {
         // Screen mode 1, with the fly assistant on and an external controller address set: the
         // pointer is also written to ExternalControlState, and the roll is levelled from the
         // wizard's current roll.
         ScreenMode = 1;
         D41A0_0.byte_0x36DEA_fly_asistant = 1;
         ExternalControlAddress = 0x300;
         Wizard(0).roll_0x155_341 = 8;
       },
       {"menu 0 3 1 1"},
       [] {
         EXPECT_EQ(PointerState2D.y, 345);
         EXPECT_EQ(ExternalControlState.pointerX, 426);
         EXPECT_EQ(ExternalControlState.pointerY, 345);
         EXPECT_EQ(+Wizard(0).rollDelta_0x4_4, 0xFFFE);  // levelled: (0 - 8) / 4
       }},
      {"16 of a peer does not move this pointer",
       1,
       Command(16),
       [] { PointerState2D.x = 5; },
       {"menu 1 3 1 1"},
       [] { EXPECT_EQ(PointerState2D.x, 5); }},
      {"16 at a game resolution of its own",
       0,
       Command(16),
       [] {
         ConfigGlobals.gameResWidth = 800;
         ConfigGlobals.gameResHeight = 600;
         ScreenMode = 0;
       },
       {"menu 0 3 1 1"},
       [] { EXPECT_EQ(PointerState2D.y, 545); }},
      {"18 closes the menu", 1, Command(18), {}, {"menu 1 0 1 1"}, {}},
      {"20 with the assistant off: the menu at the interface scale",
       0,
       [] {
         // With the assistant off, a roll of 100 becomes a delta of 50, and the menu call's last
         // field carries the gameUiScale of 2.
         PlayerInput packet = Command(20, 5);
         packet.roll = 100;
         return packet;
       }(),
       [] { ConfigGlobals.gameUiScale = 2; },
       {"menu 0 5 1 2"},
       [] { EXPECT_EQ(+Wizard(0).rollDelta_0x4_4, 50); }},
      {"20 with the assistant levels the flight for menus 3, 5, 8-14",
       0,
       [] {
         // With the assistant on, menu 14 is one of the menus that level the flight, so the delta
         // is 0.
         PlayerInput packet = Command(20, 14);
         packet.roll = 100;
         return packet;
       }(),
       [] { D41A0_0.byte_0x36DEA_fly_asistant = 1; },
       {"menu 0 14 1 1"},
       [] { EXPECT_EQ(+Wizard(0).rollDelta_0x4_4, 0); }},
      {"20 with the assistant keeps the flight for menu 4 and signs the state",
       0,
       [] {
         // 0xFC is -4 as a signed byte. It is handled as menu 4, which keeps the delta at 50, and
         // it reaches the menu call as 65532, its 16-bit form.
         PlayerInput packet = Command(20, 0xFC);
         packet.roll = 100;
         return packet;
       }(),
       [] { D41A0_0.byte_0x36DEA_fly_asistant = 1; },
       {"menu 0 65532 1 1"},
       [] { EXPECT_EQ(+Wizard(0).rollDelta_0x4_4, 50); }},
      {"35 selects a line",
       1,
       Command(35, 7),
       [] { Record(1).byte_0x3E2_2BE4_12224 = 4; },
       {},
       [] {
         EXPECT_EQ(+Record(1).byte_0x3E0_2BE4_12222, 7);
         EXPECT_EQ(+Record(1).byte_0x3E2_2BE4_12224, 0);
       }},
      {"36 sets the target mode",
       1,
       Command(36, 3),
       {},
       {},
       [] { EXPECT_EQ(+Record(1).byte_0x3E1_2BE4_12223, 3); }},
      {"37 flips a target in mode 3",
       1,
       Command(37, 7),
       [] {
         // In target mode 3, code 37 with argument 7 toggles bit 7 of the target mask, so 0x81
         // becomes 0x01.
         Record(1).byte_0x3E1_2BE4_12223 = 3;
         Record(1).byte_0x3E3_2BE4_12225 = 0x81;
       },
       {},
       [] { EXPECT_EQ(+Record(1).byte_0x3E3_2BE4_12225, 0x01); }},
      {"37 outside mode 3 does nothing",
       1,
       Command(37, 1),
       {},
       {},
       [] { EXPECT_EQ(+Record(1).byte_0x3E3_2BE4_12225, 0); }},
      {"39 levels the packet",
       1,
       [] {
         // With argument 0, code 39 only levels the packet's roll; the wizard thing's word_0x82
         // keeps its value of 16.
         PlayerInput packet = Command(39, 0);
         packet.roll = 100;
         return packet;
       }(),
       [] { ThingAt(kPeerWizard).word_0x82_130 = 16; },
       {},
       [] {
         EXPECT_EQ(+Wizard(1).rollDelta_0x4_4, 0);
         EXPECT_EQ(+ThingAt(kPeerWizard).word_0x82_130, 16);
       }},
      {"39 with 1 also stops the skiff and the kind-3 spell",
       0,
       Command(39, 1),
       [] {
         // Argument 1 also clears word_0x82, the skiff speed, and word_0x2E of the thing in spell
         // slot 3, which is thing 20 here.
         ThingAt(kLocalWizard).word_0x82_130 = 16;
         Wizard(0).speed_0xc_12 = 9;
         Book(0).array_0x333_819x.SpellEnabled[3] = 20;
         ThingAt(20).word_0x2E_46 = 4;
       },
       {},
       [] {
         EXPECT_EQ(+ThingAt(kLocalWizard).word_0x82_130, 0);
         EXPECT_EQ(+Wizard(0).speed_0xc_12, 0);
         EXPECT_EQ(+ThingAt(20).word_0x2E_46, 0);
       }},
      {"42 destroys the castle of a level-1 castle owner",
       0,
       Command(42),
       [] { ThingAt(kCastle).dword_0x10_16 = 1; },
       {},
       [] {
         // A castle dword_0x10_16 of 1 lets code 42 destroy the castle: its life goes to -1 and
         // the wizard's byte_0x1BE is set to 1.
         EXPECT_EQ(+ThingAt(kCastle).dword_0x8, -1);
         EXPECT_EQ(+Wizard(0).byte_0x1BE_446, 1);
       }},
      {"42 without a castle does nothing",
       1,
       Command(42),
       {},
       {},
       [] { EXPECT_EQ(+ThingAt(kCastle).dword_0x8, 0); }},
  };
  Run(cases);
}

TEST_F(TurnCommandsTest, SpellsInHandsQuickSlotsAndTheDemoChoices) {
  constexpr int kSpellThing = 20;
  constexpr int kLinkedThing = 21;
  // Sets up spell kind 10 in both books as thing 20, linked to thing 21 at (0x1111, 0x2222,
  // 0x333). It writes the second level entry, one entry past a two-byte lead: a flag byte chosen
  // by the caller, and a 16-bit name text of 200 with the low byte first.
  const auto withLinkedSpell = [](bool flag) {
    return [flag] {
      Book(0).array_0x333_819x.SpellEnabled[10] = kSpellThing;
      Book(1).array_0x333_819x.SpellEnabled[10] = kSpellThing;
      ThingAt(kSpellThing).subtype_0x40_64 = 10;
      ThingAt(kSpellThing).word_0x28_40 = kLinkedThing;
      ThingAt(kLinkedThing).array_0x4C_76 = {0x1111, 0x2222, 0x333};
      uint8_t* entry = &SpellDefinitionTable[10][2 + kSpellLevelEntryBytes];
      entry[kSpellLevelFlags] = flag ? 1 : 0;
      entry[kSpellLevelNameText] = 200;
      entry[kSpellLevelNameText + 1] = 0;
    };
  };
  // The setters write into the global SpellDefinitionTable, so its bytes are copied here and
  // written back after the cases.
  const std::vector<uint8_t> spellTable(&SpellDefinitionTable[0][0],
                                        &SpellDefinitionTable[0][0] + sizeof SpellDefinitionTable);
  const std::vector<CommandCase> cases = {
      {"31: the left hand, a linked spell follows its thing, the name shows",
       0,
       Command(31, 10, 1),
       withLinkedSpell(true),
       {"close panel"},
       [] {
         EXPECT_EQ(+ThingAt(kSpellThing).byte_0x46_70, 1) << "the spell thing's level set";
         EXPECT_EQ(+Book(0).SpellIndexLeft_0x451_1105, 10);
         // Code 31's arguments are the spell kind and the sub-spell. The left hand takes kind 10
         // with sub-spell 1, and the book's level entry for kind 10 becomes 1.
         EXPECT_EQ(+Book(0).SubSpellIndexLeft_1109, 1);
         EXPECT_EQ(+Book(0).array_0x437_1079x.SpellIndex[10], 1);
         EXPECT_EQ(LeftSpellNameTimer, 8);
         // With the flag set, the spell thing's axis takes the linked thing's x, 0x1111, and the
         // name shows for 20 with word_0x04f set to 3.
         EXPECT_EQ(+ThingAt(kSpellThing).axis_0x9A_154x.x, 0x1111);
         EXPECT_STREQ(Record(0).CurrentNotificationText_0x01c_2BFA_11258, "text 200");
         EXPECT_EQ(+Record(0).CurrentNotificationDuration_0x04d_2C2B_11307, 20);
         EXPECT_EQ(+Record(0).word_0x04f_2C2D_11309, 3);
         EXPECT_TRUE(ChoiceSoundHeard());
       }},
      {"32: a peer's right hand, the level's flag clear",
       1,
       Command(32, 10, 1),
       withLinkedSpell(false),
       {"close panel"},
       [] {
         EXPECT_EQ(+ThingAt(kSpellThing).byte_0x46_70, 1);
         EXPECT_EQ(+Book(1).SpellIndexRight_0x453_1107, 10);
         EXPECT_EQ(+Book(1).SubSpellIndexRight_1110, 1);
         EXPECT_EQ(RightSpellNameTimer, 8);
         // With the flag clear the axis stays 0 and no name is shown, while the hand, level and
         // timer are set as for the left hand.
         EXPECT_EQ(+ThingAt(kSpellThing).axis_0x9A_154x.x, 0);
         EXPECT_STREQ(Record(1).CurrentNotificationText_0x01c_2BFA_11258, "");
         EXPECT_FALSE(ChoiceSoundHeard());  // heard on the peer's machine
       }},
      {"31 during a demo playback: the panel's pick state and the pointer",
       0,
       Command(31, 10, 1),
       [&] {
         withLinkedSpell(true)();
         GameModeFlags[0] |= 0x04;
         // During playback the command also resets the panel's pick byte from 2 to 0, and adds a
         // spell pointer call after the panel is closed.
         Book(0).byte_0x457_1111 = 2;
       },
       {"close panel", "spell pointer 0"},
       [] {
         EXPECT_EQ(+Book(0).byte_0x457_1111, 0);
         EXPECT_EQ(+ThingAt(kSpellThing).byte_0x46_70, 1);
       }},
      {"31 of a spell not held sets no spell thing",
       0,
       Command(31, 4, 2),
       {},
       {"close panel"},
       [] { EXPECT_EQ(+Book(0).SpellIndexLeft_0x451_1105, 4); }},
      {"31 with no spell does nothing",
       0,
       Command(31, 255, 1),
       {},
       {},
       [] { EXPECT_EQ(+Book(0).SpellIndexLeft_0x451_1105, -1); }},
      {"23 puts a spell in a quick slot, once",
       0,
       Command(23, 2, 7),
       [] {
         // Spell 7 already sits in quick slot 5. Putting it in slot 2 empties slot 5 to 255, so
         // the spell does not stay in two slots.
         Book(0).array_0x39B_923x.SpellIndex[5] = 7;
         Book(0).array_0x39B_923x.SpellIndex[2] = 1;
       },
       {},
       [] {
         EXPECT_EQ(+Book(0).array_0x39B_923x.SpellIndex[5], 255);
         EXPECT_EQ(+Book(0).array_0x39B_923x.SpellIndex[2], 7);
         EXPECT_TRUE(ChoiceSoundHeard());
       }},
      {"23 with no spell does nothing",
       0,
       Command(23, 2, 255),
       [] { Book(0).array_0x39B_923x.SpellIndex[2] = 1; },
       {},
       [] {
         // Argument 255 means no spell: slot 2 keeps its 1 and no sound plays.
         EXPECT_EQ(+Book(0).array_0x39B_923x.SpellIndex[2], 1);
         EXPECT_FALSE(ChoiceSoundHeard());
       }},
      {"38 marks a hand",
       0,
       Command(38, 4, 2),
       {},
       {},
       [] {
         // Code 38 writes its second argument into the book's array_0x3B5 at the index given by
         // the first argument, and plays the choice sound.
         EXPECT_EQ(+Book(0).array_0x3B5_949x.SpellIndex[4], 2);
         EXPECT_TRUE(ChoiceSoundHeard());
       }},
      {"40 during a demo playback",
       0,
       Command(40, 6, 1),
       [] { GameModeFlags[0] |= 0x04; },
       {"spell pointer 0"},
       [] {
         // During playback, code 40 sets the panel's spell index and a pick byte of 1 and calls
         // spell pointer. Outside playback, the next case shows no change at all.
         EXPECT_EQ(+Book(0).spellIndex_0x458_1112, 6);
         EXPECT_EQ(+Book(0).byte_0x457_1111, 1);
       }},
      {"40 outside a playback does nothing",
       0,
       Command(40, 6, 1),
       {},
       {},
       [] { EXPECT_EQ(+Book(0).spellIndex_0x458_1112, 0); }},
      {"41 during a demo playback, of a peer",
       1,
       Command(41, 2),
       [] {
         // Code 41 during playback writes the sub-spell, 2, to the peer's book and to the level
         // entry of that book's current spell index, 4.
         GameModeFlags[0] |= 0x04;
         Book(1).spellIndex_0x458_1112 = 4;
       },
       {},
       [] {
         EXPECT_EQ(+Book(1).subSpellIndex_0x459_1113, 2);
         EXPECT_EQ(+Book(1).array_0x437_1079x.SpellIndex[4], 2);
       }},
  };
  Run(cases);
  std::memcpy(&SpellDefinitionTable[0][0], spellTable.data(), spellTable.size());
}

TEST_F(TurnCommandsTest, ChatLineTypingSendingAndTheCheatWord) {
  const std::string line42(42, 'a');
  const auto editing = [](int slot, std::string text, uint8_t count) {
    return [=] {
      Record(slot).byte_0x3E0_2BE4_12222 = 1;
      std::strcpy(Record(slot).names_81[1], text.c_str());
      Record(slot).byte_0x3E2_2BE4_12224 = count;
    };
  };
  const auto lineIs = [](int slot, std::string text, int count) {
    return [=] {
      EXPECT_EQ(Record(slot).names_81[1], text);
      EXPECT_EQ(Record(slot).byte_0x3E2_2BE4_12224, count);
    };
  };
  // Shown chat lasts 200 with word_0x04f set to 2. For an empty expected text, only the text is
  // checked.
  const auto shown = [](int slot, const char* text) {
    return [=] {
      EXPECT_STREQ(Record(slot).CurrentNotificationText_0x01c_2BFA_11258, text);
      if (*text) {
        EXPECT_EQ(+Record(slot).CurrentNotificationDuration_0x04d_2C2B_11307, 200);
        EXPECT_EQ(+Record(slot).word_0x04f_2C2D_11309, 2);
      }
    };
  };
  // A line with a count of 3 and the given target mode, ready for code 19 or code 43.
  const auto sending = [&](int slot, const char* text, uint8_t mode) {
    return [=] {
      editing(slot, text, 3)();
      Record(slot).byte_0x3E1_2BE4_12223 = mode;
    };
  };
  // Slot 1's wizard 1,000 units south of the local wizard, heading north (toward it) or south.
  const auto facingLocal = [](bool toward) {
    Thing& local = ThingAt(Record(0).playerIndex_0x00a_2BE4_11240);
    Thing& peer = ThingAt(Record(1).playerIndex_0x00a_2BE4_11240);
    peer.array_0x4C_76 = local.array_0x4C_76;
    peer.array_0x4C_76.y = static_cast<uint16_t>(peer.array_0x4C_76.y + 1000);
    peer.word_0x1C_28 = toward ? 0 : 1024;
    // The per-turn thing lists are rebuilt so that the turn sees the moved and turned wizard.
    RebuildPerTurnThingLists();
  };
  const auto cheatsAllowed = [](bool allowed) {
    // Cheats count as allowed when bit 0x80 of GameModeFlags[1] is set.
    return [=] { EXPECT_EQ((GameModeFlags[1] & 0x80) != 0, allowed); };
  };
  const auto both = [](Check a, Check b) {
    return [=] {
      a();
      b();
    };
  };
  // Code 17 as traced below: a line of 42 grows to 43 and its count goes from 1 to 2, and at 43
  // nothing is added. A count of 0 makes the first character replace the line, and character 0 is
  // ignored. Backspace (8) drops the last character and decrements the count. It does nothing on
  // an empty line, and on a count of 0 it wraps the 8-bit count to 255.
  const std::vector<CommandCase> cases = {
      {"17 appends up to 43 characters",
       0,
       Command(17, 'x'),
       editing(0, line42, 1),
       {},
       lineIs(0, line42 + "x", 2)},
      {"17 leaves a line of 43",
       0,
       Command(17, 'y'),
       editing(0, line42 + "x", 1),
       {},
       lineIs(0, line42 + "x", 1)},
      {"17: the first character replaces the stored line",
       1,
       Command(17, 'n'),
       editing(1, "old", 0),
       {},
       lineIs(1, "n", 1)},
      {"17: character 0 does nothing",
       0,
       Command(17, 0),
       editing(0, "abc", 2),
       {},
       lineIs(0, "abc", 2)},
      {"17: backspace", 0, Command(17, 8), editing(0, "abc", 2), {}, lineIs(0, "ab", 1)},
      {"17: backspace on an empty line keeps the count",
       0,
       Command(17, 8),
       editing(0, "", 3),
       {},
       lineIs(0, "", 3)},
      {"17: backspace on a stored line wraps the count",
       0,
       Command(17, 8),
       editing(0, "abc", 0),
       {},
       lineIs(0, "ab", 255)},
      {"44 clears the line",
       0,
       Command(44),
       editing(0, "abc", 2),
       {},
       both(lineIs(0, "", 0), [] { EXPECT_TRUE(ChoiceSoundHeard()); })},
      {"19: the local player's line shows whatever the mode",
       0,
       Command(19),
       sending(0, "hello", 0),
       {"menu 0 0 1 1"},
       shown(0, "hello")},
      {"19: an empty line", 0, Command(19), sending(0, "", 2), {"menu 0 0 0 1"}, shown(0, "")},
      {"19 mode 0: a peer not ahead",
       1,
       Command(19),
       [&] {
         // In mode 0 the peer, 1,000 units away, reaches the local player when it faces it.
         // Heading 1024 faces away, so nothing shows; heading 0 in the next case shows the line.
         sending(1, "hi", 0)();
         facingLocal(false);
       },
       {"menu 1 0 1 1"},
       shown(1, "")},
      {"19 mode 0: a peer ahead within reach",
       1,
       Command(19),
       [&] {
         sending(1, "hi", 0)();
         facingLocal(true);
       },
       {"menu 1 0 1 1"},
       shown(1, "hi")},
      {"19 mode 1: not the nearest ahead",
       1,
       Command(19),
       [&] {
         // Mode 1 needs the local wizard to be the nearest player ahead: facing away fails and
         // facing toward succeeds.
         sending(1, "hi", 1)();
         facingLocal(false);
       },
       {"menu 1 0 1 1"},
       shown(1, "")},
      {"19 mode 1: the nearest ahead",
       1,
       Command(19),
       [&] {
         sending(1, "hi", 1)();
         facingLocal(true);
       },
       {"menu 1 0 1 1"},
       shown(1, "hi")},
      {"19 mode 2: everybody",
       1,
       Command(19),
       sending(1, "hi", 2),
       {"menu 1 0 1 1"},
       shown(1, "hi")},
      {"19 mode 3: the local player chosen",
       1,
       Command(19),
       [&] {
         // In mode 3 the target mask decides for the local wizard at its default colour: mask 0x01
         // shows the line and 0xFE does not.
         sending(1, "hi", 3)();
         Record(1).byte_0x3E3_2BE4_12225 = 0x01;
       },
       {"menu 1 0 1 1"},
       shown(1, "hi")},
      {"19 mode 3: others chosen",
       1,
       Command(19),
       [&] {
         sending(1, "hi", 3)();
         Record(1).byte_0x3E3_2BE4_12225 = 0xFE;
       },
       {"menu 1 0 1 1"},
       shown(1, "")},
      {"19 mode 3: a local colour past the slots is nobody's",
       1,
       Command(19),
       [&] {
         // A colour index of 9 has no bit in the 8-bit mask, so even 0xFF shows nothing.
         sending(1, "hi", 3)();
         Record(1).byte_0x3E3_2BE4_12225 = 0xFF;
         Wizard(0).playerColorIndex_0x38_56 = 9;
       },
       {"menu 1 0 1 1"},
       shown(1, "")},
      {"19 mode 4: nobody", 1, Command(19), sending(1, "hi", 4), {"menu 1 0 1 1"}, shown(1, "")},
      {"43 sends stored line 5",
       1,
       Command(43, 5),
       [] {
         std::strcpy(Record(1).names_81[5], "five");
         Record(1).byte_0x3E1_2BE4_12223 = 2;
       },
       {"menu 1 0 1 1"},
       both(shown(1, "five"), [] { EXPECT_EQ(Record(1).byte_0x3E0_2BE4_12222, 5); })},
      {"the cheat word from the local single player allows cheats, unseen",
       0,
       Command(19),
       sending(0, "KELPY now", 2),
       {"menu 0 0 1 1"},
       both(shown(0, ""), cheatsAllowed(true))},
      {"in lower case",
       0,
       Command(19),
       sending(0, "kElpy", 2),
       {"menu 0 0 1 1"},
       both(shown(0, ""), cheatsAllowed(true))},
      {"from the local player of a network game: unseen, no cheats",
       0,
       Command(19),
       [&] {
         // The cheat word is matched in any letter case and may have text after it. Its line is
         // never shown. Cheats become allowed for the local player of a single-player game, but
         // not in a network game and not for a peer. The four-letter line shows normally. In a
         // network game the slot-states and exchange calls come before the menu call.
         sending(0, "kelpy", 2)();
         GameModeFlags[0] |= 0x10;
       },
       {"slot states", "exchange 10", "menu 0 0 1 1"},
       both(shown(0, ""), cheatsAllowed(false))},
      {"from a peer: unseen, no cheats",
       1,
       Command(19),
       sending(1, "KELPYs", 2),
       {"menu 1 0 1 1"},
       both(shown(1, ""), cheatsAllowed(false))},
      {"four letters of it are a line like any",
       0,
       Command(19),
       sending(0, "KELP", 2),
       {"menu 0 0 1 1"},
       both(shown(0, "KELP"), cheatsAllowed(false))},
  };
  Run(cases);
}

TEST_F(TurnCommandsTest, CheatsSayWhatTheyDidAndSpareTheSender) {
  // A castle and a balloon owned by the peer wizard, and a balloon owned by the local wizard, so
  // each destroy cheat has things of both owners to act on.
  Thing* peerCastle = world_.Spawn(3, 2, 5, {0x6000, 0x6000, 0});
  Thing* peerBalloon = world_.Spawn(3, 3, 9, {0x6100, 0x6000, 0});
  Thing* ownBalloon = world_.Spawn(3, 3, 9, {0x6200, 0x6000, 0});
  peerCastle->word_0x1A_26 = kPeerWizard;
  peerBalloon->word_0x1A_26 = kPeerWizard;
  ownBalloon->word_0x1A_26 = kLocalWizard;
  // Rebuilt so that the cheats see the new things.
  RebuildPerTurnThingLists();
  const auto says = [](int slot, std::string text) {
    return [=] {
      EXPECT_EQ(Record(slot).CurrentNotificationText_0x01c_2BFA_11258, text);
      if (!text.empty()) {
        // Cheat notices last 100 with word_0x04f set to 1. For an empty expected text, only the
        // text is checked.
        EXPECT_EQ(+Record(slot).CurrentNotificationDuration_0x04d_2C2B_11307, 100);
        EXPECT_EQ(+Record(slot).word_0x04f_2C2D_11309, 1);
      }
    };
  };
  const auto lives = [](std::vector<int> things, std::vector<int> expected) {
    return [=] {
      std::vector<int> life;
      for (int thing : things) {
        life.push_back(+ThingAt(thing).dword_0x8);
      }
      EXPECT_EQ(life, expected);
    };
  };
  const auto both = [](Check a, Check b) {
    return [=] {
      a();
      b();
    };
  };
  const int castle = ThingIndex(peerCastle);
  const int balloon = ThingIndex(peerBalloon);
  const int own = ThingIndex(ownBalloon);
  // Lives are listed in this order. The sender's own things survive each destroy: code 3 from slot
  // 0 kills only the peer wizard, and code 4 kills only the peer castle while kCastle stays. Code
  // 5 from slot 1 kills only the local balloon.
  const std::vector<int> all = {kLocalWizard, kPeerWizard, kCastle, castle, balloon, own};
  // Codes 0 and 11 make the disk call but show no notice. Code 6 from the peer raises its wizard's
  // life from 5 to 300.
  const std::vector<CommandCase> cases = {
      {"0 does nothing", 0, Command(30, 0), {}, {"disk"}, says(0, "")},
      {"1: all spells",
       0,
       Command(30, 1),
       {},
       {"disk"},
       both(says(0, ".. CHEAT: access all spells"),
            [] {
              // All 26 spell kinds get a spell thing of type 15 owned by the local wizard.
              for (int kind = 0; kind < 26; ++kind) {
                const Thing& spell = ThingAtIndex(Book(0).array_0x333_819x.SpellEnabled[kind]);
                EXPECT_EQ(+spell.type_0x3F_63, 15) << kind;
                EXPECT_EQ(+spell.word_0x28_40, kLocalWizard) << kind;
              }
            })},
      {"3: the other players",
       0,
       Command(30, 3),
       {},
       {"disk"},
       both(says(0, ".. CHEAT: destroy all players"), lives(all, {0, -1, 0, 0, 0, 0}))},
      {"4: the other castles",
       0,
       Command(30, 4),
       {},
       {"disk"},
       both(says(0, ".. CHEAT: destroy all castles"), lives(all, {0, 0, 0, -1, 0, 0}))},
      {"5: the other balloons, sent by the peer",
       1,
       Command(30, 5),
       {},
       {"disk"},
       both(says(1, ".. CHEAT: destroy all balloons"), lives(all, {0, 0, 0, 0, 0, -1}))},
      {"6: heal",
       1,
       Command(30, 6),
       [] { ThingAt(kPeerWizard).dword_0x8 = 5; },
       {"disk"},
       both(says(1, ".. CHEAT: heal"), [] { EXPECT_EQ(+ThingAt(kPeerWizard).dword_0x8, 300); })},
      {"7: the creatures",
       0,
       Command(30, 7),
       [] {
         // A type-5 thing with a life of 50, added before the lists are rebuilt; afterwards every
         // type-5 thing must be at -1.
         Thing* bee = AllocThing();
         bee->type_0x3F_63 = 5;
         bee->subtype_0x40_64 = 2;
         bee->byte_0x45_69 = 17;
         bee->dword_0x8 = 50;
         RebuildPerTurnThingLists();
       },
       {"disk"},
       both(says(0, ".. CHEAT: Kill all creatures"),
            [] {
              for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
                if (ThingAt(i).type_0x3F_63 == 5) {
                  EXPECT_EQ(+ThingAt(i).dword_0x8, -1);
                }
              }
            })},
      {"8: experience",
       0,
       Command(30, 8),
       [] { Book(0).spellsExperience_0x2CB_715x[25] = 7; },
       {"disk"},
       both(says(0, ".. CHEAT: More Spell Experience Points"),
            [] {
              EXPECT_EQ(+Book(0).array_0x41D_1053z.SpellIndex[14], 1) << "levels refreshed";
              // Each kind gains 100 experience: 0 becomes 100, and the seeded 7 becomes 107.
              EXPECT_EQ(+Book(0).spellsExperience_0x2CB_715x[0], 100u);
              EXPECT_EQ(+Book(0).spellsExperience_0x2CB_715x[25], 107u);
            })},
      {"11 does nothing", 0, Command(30, 11), {}, {"disk"}, says(0, "")},
  };
  Run(cases);

  // 2: a mana thing at the wizard with 100,000 mana and the wizard's index; the wizard's mana
  // filled up. With no thing free only the wizard's mana.
  for (bool thingFree : {true, false}) {
    SCOPED_TRACE(thingFree);
    ScopedTurnState caseState;
    // The cheat copies dword_0x8C, which is 4000, into dword_0x90, which is seeded at 10.
    ThingAt(kLocalWizard).dword_0x8C_140 = 4000;
    ThingAt(kLocalWizard).dword_0x90_144 = 10;
    const int32_t freeBefore = D41A0_0.dword_0x35;
    if (!thingFree) {
      // A dword_0x35 of -1 leaves no free thing; its old value is restored at the end of each
      // pass.
      D41A0_0.dword_0x35 = -1;
    }
    // The thing the cheat will take is the one that dword_0x35 indexes in pointers_0x246, read
    // before the turn runs.
    const int next = thingFree ? ThingIndex(D41A0_0.pointers_0x246[D41A0_0.dword_0x35]) : 0;
    EXPECT_EQ(Turn(0, Command(30, 2)), Calls{"disk"});
    EXPECT_EQ(+ThingAt(kLocalWizard).dword_0x90_144, 4000u);
    EXPECT_STREQ(Record(0).CurrentNotificationText_0x01c_2BFA_11258, ".. CHEAT: more mana");
    if (thingFree) {
      const Thing& mana = ThingAt(next);
      // The new mana thing is of type 10, with 100,000 mana, the wizard's index and the wizard's x
      // position.
      EXPECT_EQ(+mana.type_0x3F_63, 10);
      EXPECT_EQ(+mana.dword_0x90_144, 100000u);
      EXPECT_EQ(+mana.playerEntityIndex_0x94_148, kLocalWizard);
      EXPECT_EQ(+mana.array_0x4C_76.x, +ThingAt(kLocalWizard).array_0x4C_76.x);
    } else {
      // With no free thing the free index stays -1, so nothing was allocated.
      EXPECT_EQ(+D41A0_0.dword_0x35, -1);
    }
    D41A0_0.dword_0x35 = freeBefore;
  }

  // 9 and 10 twice: ON, then OFF with the bit as it was.
  struct Flip {
    uint8_t code;
    int byte;
    uint8_t bit;
    const char* name;
  };
  // Code 9 flips bit 0x20 of GameModeFlags[2], and code 10 flips bit 0x01 of GameModeFlags[3].
  for (const Flip& flip :
       {Flip{9, 2, 0x20, "Free Spell Usage"}, Flip{10, 3, 0x01, "Invincability"}}) {
    SCOPED_TRACE(flip.name);
    ScopedTurnState caseState;
    // The byte starts with every bit set except the flipped one. ON then gives 0xFF, and OFF
    // restores the seed exactly, which shows that only that bit changes.
    GameModeFlags[flip.byte] = static_cast<uint8_t>(~flip.bit);
    Turn(0, Command(30, flip.code));
    EXPECT_EQ(Record(0).CurrentNotificationText_0x01c_2BFA_11258,
              std::string(".. CHEAT: ") + flip.name + " ON");
    EXPECT_EQ(GameModeFlags[flip.byte], 0xFF);
    Turn(0, Command(30, flip.code));
    EXPECT_EQ(Record(0).CurrentNotificationText_0x01c_2BFA_11258,
              std::string(".. CHEAT: ") + flip.name + " OFF");
    EXPECT_EQ(GameModeFlags[flip.byte], static_cast<uint8_t>(~flip.bit));
  }
}

// The codes that do nothing leave the block as a turn without a command leaves it.
TEST_F(TurnCommandsTest, CodesWithoutAnEffectLeaveTheStateAsNoCommandDoes) {
  // Runs one code for slot 1 with arguments 7 and 9 under a fresh ScopedTurnState, expects no
  // service calls, and returns D41A0_0 byte for byte.
  const auto imageAfter = [&](uint8_t code) {
    ScopedTurnState caseState;
    const Calls calls = Turn(1, Command(code, 7, 9));
    EXPECT_TRUE(calls.empty()) << int{code};
    std::vector<uint8_t> image(sizeof D41A0_0);
    std::memcpy(image.data(), &D41A0_0, sizeof D41A0_0);
    return image;
  };
  // Code 0 gives the reference image, and each listed code must leave D41A0_0 identical to it.
  // Only D41A0_0 is compared, not the other globals.
  const std::vector<uint8_t> none = imageAfter(0);
  for (int code : {5, 9, 10, 11, 14, 21, 22, 24, 33, 34, 45, 46, 100, 255}) {
    EXPECT_TRUE(imageAfter(static_cast<uint8_t>(code)) == none) << code;
  }
}

}  // namespace
