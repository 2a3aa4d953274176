#pragma once
// Services of the game shell that GameMain calls and that other parts of the shell build:
// the 1995 command-line words, the event bus, the recorder, the resource tables, the data
// installer and the main loop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PlayerInput;

// Lets the lower floors reach what the higher ones build: every floor's table of services
// for the floors below it, and the actors' procedures in the world's dispatcher. GameMain
// runs it first; so do the test fixtures that run the world, the renderer or the level.
void InstallFloorServices();

// Acts on the 1995 command-line words; also clears the game-state block. What the words
// set besides the skip-screens flag: engine/shell/original_command_line.h.
void ParseOriginalCommandLine(int argc, char** argv);
// True when the 1995 words asked for a network server or client.
bool NetworkWordsGiven();
// The event bus with its first two entries and the screen message list.
void CreateGameEventBus();
void PublishScene(int scene);
void PublishResolution(unsigned width, unsigned height);
// Takes the screen-message handler off the bus and frees the message list.
void RemoveScreenMessageSubscription();
void DestroyGameEventBus();

// The game recorder: set up before the main loop from --play_file / --record_file, ended
// after it.
void SetUpRecording();
void EndRecording();

// Makes sure a setup folder exists; false when it is not there afterwards.
bool CreateSetupDirectory(const char* name);
// Installs the game data from the CD folder when needed; false on failure, with `why`, when
// given, naming what could not be copied and the system's reason.
bool InstallGameData(std::string* why = nullptr);

// The main loop: matches, levels and frames, until the player quits.
void sub_46830_main_loop();
// The result a level that cannot be played leaves for GameMain (-1; it also quits the game);
// 0 otherwise. GameMain clears it at its start.
extern int GameEndFailure;
// What GameMain runs in place of the main loop while set (its tests); empty: the main loop.
void SetMainLoopHook(std::function<void()> hook);
void RunMainLoop();

// The turn: every slot's packet carried out, the turn counters advanced (turn input).
void ProcessPlayerInputs();
// The debug images (the screens reach them through ShellServices): an 8-bit buffer as a
// 24-bit BMP through the 6-bit palette, and the palette's colours as a strip; false when the
// file could not be written.
bool WriteBufferBmp(const std::string& path, int width, int height, const uint8_t* palette,
                    const uint8_t* buffer);
bool WritePaletteBmp(const std::string& path, const uint8_t* palette);

// The spell-book arrays the recorder keeps per level start and slot.
struct RecordedPlayerSetup {
  uint16_t spellEnabled[26];
  uint8_t quickSlots[26];
  uint8_t spellLevels[26];
  uint32_t experience[26];
};
// The recorder as the level start sees it: playing back, recording, a setup recorded for
// (level, slot), recording one, the per-level snapshot step, and the rewrite of the file
// after each level.
bool RecordingIsPlaying();
bool RecordingIsRecording();
bool GetRecordedPlayer(int16_t level, int32_t slot, RecordedPlayerSetup& out);
void RecordPlayerSetup(int16_t level, int32_t slot, const RecordedPlayerSetup& setup);
// With a recording set up: counts the level start and restores or records its snapshot.
void RecordingLevelStart(int16_t level);
void WriteRecording();
// Closes the demo-movie file when one is open; true when it was.
bool CloseDemoMovie();

// One recorded turn of a slot: the game seed when it was stored (0: none was) and the packet
// bytes as the file holds them (10 in the recorder's own files).
struct RecordedInput {
  uint32_t seed = 0;
  std::vector<uint8_t> packet;
};
// The recorder as the turn input sees it: while playing back, the entry of (level, slot,
// turn) when there is one; while recording, stores a slot's packet of a turn with the seed;
// whether the slot's spell-book setup of the level is stored.
bool GetRecordedInput(int16_t level, int32_t slot, uint32_t turn, RecordedInput& out);
void RecordInput(int16_t level, int32_t slot, uint32_t turn, uint32_t seed,
                 const PlayerInput& packet);
bool HasRecordedPlayer(int16_t level, int32_t slot);
// The demo movie of the turn: records the packet into the demo file or replaces it from the
// file (while GameModeFlags byte 0 has 0x20).
void MoviePlayback(PlayerInput* packet);
