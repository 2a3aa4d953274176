#pragma once
// The commands the interface queues for the turn (PostPlayerCommand, engine/ui/ui.h): one
// command per player and turn travels in the local PlayerInput packet, which the game shell
// applies, records and sends, so recordings and peers see what the player asked for.
#include <cstdint>

struct PlayerInput;

// The local player's packet of this turn.
PlayerInput& LocalPlayerPacket();

// The spell of a hand (31 left, 32 right) with its level, written over whatever the packet
// holds: the spell cycling and the spell panel's hand choice.
inline constexpr uint8_t kLeftHandSpellCommand = 31;
inline constexpr uint8_t kRightHandSpellCommand = 32;
void WriteHandSpellCommand(uint8_t command, uint8_t spellKind, uint8_t level);
