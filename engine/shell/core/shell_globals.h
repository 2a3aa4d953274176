#pragma once
// Small globals of the game shell outside the game-state block.
#include <cstdint>

// The level to play (16-bit; the "level" word stores the sign-extended low byte).
extern int16_t CurrentLevelNumber;
// Turns since the level start, and the 8-bit tick of the turn input.
extern uint32_t GameTurnCounter;
extern uint8_t TurnTick;
// 16 bytes of per-level state the level start clears. Bytes 0-14 are the turn parity flags:
// byte d - 1 holds (T / d) mod 2 after the turn input counted the local player's turn T (the
// blinking of the screens reads them).
inline constexpr int kTurnParityFlags = 15;
extern uint8_t LevelTurnState[16];
// Turns the HUD still shows the name of the spell just put in the left or right hand: 8 when
// it is put there, one less each turn down to 0.
extern uint8_t LeftSpellNameTimer;
extern uint8_t RightSpellNameTimer;
// The word a sent chat line begins with to allow cheats in a single-player game (compared
// with the line's first five letters upper-cased); the in-game controls know it too.
inline constexpr char kCheatWord[] = "KELPY";
static_assert(sizeof kCheatWord == 6, "the cheat word has five letters");
// The cheat command (30) is queued without cheats allowed when the local wizard's name begins
// with this word (letter case counts).
inline constexpr char kCheatNameWord[] = "WYRDSMITH";
static_assert(sizeof kCheatNameWord == 10, "the cheat name word has nine letters");
// The local player's name; the join command copies a non-empty one into the player's record.
extern char LocalPlayerName[32];
// Frames of the first level of a regression run (the harness's FirstLevelFrameCounter); the
// in-game keys read it for --off_pause_5.
extern uint32_t RegressionFrameCounter;
// 0 normal, 1 fast, 2 fastest: 1, 4 or 8 updates per frame; any other value none.
extern uint8_t GameSpeed;
// Flags of the level being run that the level-choice screens set (bit 0x04: no spell-level
// update at the level end; the spell-experience bonus stays hidden then).
extern uint8_t LevelRunFlags;
