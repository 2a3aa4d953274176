// The commands the interface posts: which may take the packet's place, where the argument
// goes, and which the player's state refuses.
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/shell_globals.h"
#include "engine/ui/ingame/command_posting.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Command, byte 1, byte 2 and byte 5 of the packet.
struct PacketBytes {
  // The four fields are packet bytes 0, 1, 2 and 5, and the defaulted == compares all of them, so
  // a case must match every byte, not just the command.
  uint8_t command, arg, second, buttons;
  bool operator==(const PacketBytes&) const = default;
};

// Copies those four bytes into one struct so that one EXPECT_EQ checks the whole packet and prints
// every byte when it fails.
PacketBytes Read(const PlayerInput& p) {
  return {p.PlayerAction_byte0, p.str_0x6E3E_byte1, p.str_0x6E3E_byte2, p.entityIndex_0x6E3E_byte5};
}

// One call to PostPlayerCommand: a command code and its one-byte argument.
struct Posting {
  int16_t code;
  uint8_t arg;
};

// Each value names a player state that Apply sets after the per-case reset; None keeps the reset
// state: alive, no flags, cheats off and an empty name.
enum class Setup {
  None,
  Cheats,
  NameWord,
  NameWordLowerCase,
  DeadInState3,
  DeadInState2,
  Won,
  Restart
};

// `before` is loaded into the local packet, `posts` are made in order, and `after` is what the
// four bytes must then read; an empty `after` means every posting was refused.
struct CommandCase {
  const char* name;
  Setup setup;
  PacketBytes before;
  std::vector<Posting> posts;
  PacketBytes after;
};

// Changes only local player record 0 and the thing its playerIndex names, so it must run after the
// loop has set that index to kWizardThing.
void Apply(Setup setup) {
  PlayerRecord& local = D41A0_0.array_0x2BDE[0];
  Thing& wizard = ThingAt(local.playerIndex_0x00a_2BE4_11240);
  switch (setup) {
    case Setup::Cheats:
      GameModeFlags[1] = 0x80;
      break;
    case Setup::NameWord:
      // The name is kCheatNameWord with one extra character, so code 30 is accepted when the name
      // starts with the word and is not an exact match.
      std::strcpy(local.WizardName_0x39f_2BFA_12157, (std::string(kCheatNameWord) + "X").c_str());
      break;
    case Setup::NameWordLowerCase:
      std::strcpy(local.WizardName_0x39f_2BFA_12157, "wyrdsmith");
      break;
    case Setup::DeadInState3:
    case Setup::DeadInState2:
      // Both dead setups store -1 here and differ only in byte_0x45_69, so the two cases for code
      // 15 isolate that byte: 3 lets 15 through and 2 refuses it.
      wizard.dword_0x8 = -1;
      wizard.byte_0x45_69 = setup == Setup::DeadInState3 ? 3 : 2;
      break;
    case Setup::Won:
      // Won and Restart set different bits of the same byte, so the case that posts 28 with only
      // 0x02 set shows that 28 needs bit 0x04.
      local.dw_w_b_0_2BDE_11230.byte[2] = 0x02;
      break;
    case Setup::Restart:
      local.dw_w_b_0_2BDE_11230.byte[2] = 0x04;
      break;
    case Setup::None:
      break;
  }
}

class CommandPostingTest : public InGameTest {};

TEST_F(CommandPostingTest, EachCommandTakesThePacketByItsRule) {
  const std::vector<CommandCase> cases = {
      {"20 twice keeps the last state", Setup::None, {}, {{20, 9}, {20, 6}}, {20, 6, 0, 0}},
      {"6 accumulates its bits", Setup::None, {}, {{6, 0x01}, {6, 0x10}}, {6, 0, 0, 0x11}},
      {"6 after 20 is refused", Setup::None, {}, {{20, 5}, {6, 0x01}}, {20, 5, 0, 0}},
      {"0 over a 20 keeps byte 1", Setup::None, {20, 5, 0, 0}, {{0, 9}}, {0, 5, 0, 0}},
      {"1 over a 20", Setup::None, {20, 5, 0, 0}, {{1, 9}}, {1, 5, 0, 0}},
      {"2 over a 20", Setup::None, {20, 5, 0, 0}, {{2, 9}}, {2, 5, 0, 0}},
      {"26 over a 20", Setup::None, {20, 5, 0, 0}, {{26, 9}}, {26, 5, 0, 0}},
      {"39 over a 20 with its argument", Setup::None, {20, 5, 0, 0}, {{39, 1}}, {39, 1, 0, 0}},
      {"3 is ignored", Setup::None, {}, {{3, 1}}, {}},
      {"7 to 11 are ignored", Setup::None, {}, {{7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}}, {}},
      {"4 ORs its bits", Setup::None, {}, {{4, 0x08}, {4, 0x40}}, {4, 0x48, 0, 0}},
      {"16 stores no argument", Setup::None, {}, {{16, 7}}, {16, 0, 0, 0}},
      {"17 over another command is refused",
       Setup::None,
       {16, 0, 0, 0},
       {{17, 'a'}},
       {16, 0, 0, 0}},
      {"default rule stores the argument", Setup::None, {}, {{35, 3}}, {35, 3, 0, 0}},
      {"a code above 44", Setup::None, {}, {{50, 3}}, {50, 3, 0, 0}},
      {"15 alive is refused", Setup::None, {}, {{15, 0}}, {}},
      {"15 dead in state 3", Setup::DeadInState3, {}, {{15, 0}}, {15, 0, 0, 0}},
      {"15 dead in state 2 is refused", Setup::DeadInState2, {}, {{15, 0}}, {}},
      {"27 without the won flag", Setup::None, {}, {{27, 0}}, {}},
      {"27 with the won flag", Setup::Won, {}, {{27, 0}}, {27, 0, 0, 0}},
      {"28 without the restart flag", Setup::Won, {}, {{28, 0}}, {}},
      {"28 with the restart flag", Setup::Restart, {}, {{28, 0}}, {28, 0, 0, 0}},
      {"30 without cheats or word", Setup::None, {}, {{30, 4}}, {}},
      {"30 with cheats allowed", Setup::Cheats, {}, {{30, 4}}, {30, 4, 0, 0}},
      {"30 with the name word", Setup::NameWord, {}, {{30, 4}}, {30, 4, 0, 0}},
      {"30 with the word in other case", Setup::NameWordLowerCase, {}, {{30, 4}}, {}},
  };
  // The cases share the global game state, so each one starts from the same reset before Apply and
  // its postings.
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    D41A0_0.array_0x2BDE[0] = {};
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = kWizardThing;
    Wizard().dword_0x8 = 100;
    Wizard().byte_0x45_69 = 0;
    GameModeFlags[1] = 0;
    Apply(c.setup);
    PlayerInput& packet = Packet();
    // Clears all of the packet first, so bytes that `before` does not set cannot carry over from
    // the previous case.
    packet = {};
    packet.PlayerAction_byte0 = c.before.command;
    packet.str_0x6E3E_byte1 = c.before.arg;
    packet.str_0x6E3E_byte2 = c.before.second;
    packet.entityIndex_0x6E3E_byte5 = c.before.buttons;
    for (const Posting& p : c.posts) {
      PostPlayerCommand(p.code, p.arg);
    }
    EXPECT_EQ(Read(packet), c.after);
    // Packet 1 is never written, so a posting that reached another slot's packet would fail here.
    EXPECT_EQ(D41A0_0.playerInputs_0x6E3E[1].PlayerAction_byte0, 0) << "only the local packet";
  }
}

TEST_F(CommandPostingTest, TheLocalSlotChoosesThePacketAndAWrongSlotIsSlotZero) {
  // Slot 3 takes its packet by the level index, and record 3 needs the wizard's index as well.
  D41A0_0.LevelIndex_0xc = 3;
  D41A0_0.array_0x2BDE[3].playerIndex_0x00a_2BE4_11240 = kWizardThing;
  PostPlayerCommand(35, 2);
  EXPECT_EQ(D41A0_0.playerInputs_0x6E3E[3].PlayerAction_byte0, 35);
  // mend: a slot of 8 or more read past the packets.
  D41A0_0.LevelIndex_0xc = 200;
  // 200 names no slot, and the posting lands in packet 0.
  PostPlayerCommand(36, 1);
  EXPECT_EQ(D41A0_0.playerInputs_0x6E3E[0].PlayerAction_byte0, 36);
}

TEST_F(CommandPostingTest, TheHandSpellWritesReplaceWhateverIsQueued) {
  PostPlayerCommand(20, 5);
  // The packet then reads 32, 7, 2, and the queued 20 with argument 5 leaves no trace, unlike a
  // refused posting.
  WriteHandSpellCommand(kRightHandSpellCommand, 7, 2);
  EXPECT_EQ(Read(Packet()), (PacketBytes{32, 7, 2, 0}));
}

TEST_F(CommandPostingTest, TheFloorSlotReachesThePosting) {
  // The UI services hook leads to the same posting: command and argument land in bytes 0 and 1.
  UiServices.postPlayerCommand(35, 6);
  EXPECT_EQ(Read(Packet()), (PacketBytes{35, 6, 0, 0}));
}

}  // namespace
