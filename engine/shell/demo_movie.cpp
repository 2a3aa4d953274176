/*
 * Records or replays the packets of every player slot, one packet per call, through a single
 * stream file, with the level's start state saved or loaded beside it. MoviePlayback chooses the
 * test hook, playback or recording from GameModeFlags byte 0. The stream opens lazily on the first
 * packet that lies in the live slot array, and opening resets the turn counters. Ending a demo
 * closes the stream and clears the demo bits; ending a playback also marks the level over.
 * CloseDemoMovie closes a stream without touching the bits.
 */
#include "engine/shell/demo_movie.h"

#include <cstdio>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_input.h"

uint16_t DemoNumber = 0;
FloorHook<void(PlayerInput* packet)> MoviePlaybackHook{"MoviePlaybackHook", kTestStandIn};

namespace {

constexpr uint8_t kEndCommand = 2;
constexpr uint8_t kLeaveCommand = 29;
constexpr uint8_t kPlayCommand = 13;
constexpr uint8_t kRecordCommand = 12;
constexpr uint8_t kLevelOver = 0x08;

// Shared by playback and recording. Null means no demo is open yet, or that the last one has
// ended.
FILE* DemoStream = nullptr;

// The game folder's MOVIE folder; a recording makes it.
std::string MovieFolder() { return ResolvedGameFolder + "/MOVIE"; }

// The comparison is by address, so a copy of a packet held elsewhere cannot start a demo. Once the
// stream is open, any packet is read or written.
bool IsSlotPacket(const PlayerInput* packet) {
  const PlayerInput* first = D41A0_0.playerInputs_0x6E3E;
  return packet >= first && packet < first + kPlayerSlots;
}

void ClearDemoBits(uint8_t bits) { GameModeFlags[0] &= static_cast<uint8_t>(~bits); }

void CloseStream() {
  if (DemoStream != nullptr) {
    std::fclose(DemoStream);
    DemoStream = nullptr;
  }
}

// Zeroed on opening, so a playback starts counting turns from the same point as the recording did.
void ResetTurnCounts() {
  TurnTick = 0;
  GameTurnCounter = 0;
}

// The playback gives up or ends: the level is over and the packet does nothing.
void EndLevelWithDemo(PlayerInput* packet) {
  // This is a plain assignment, so every other bit in the local player's level state flags is
  // dropped.
  LevelStateFlags(LocalPlayerRecord()) = kLevelOver;
  packet->PlayerAction_byte0 = 0;
}

void EndDemo(PlayerInput* packet) {
  // The stream is closed before the bits are cleared, so a later call neither reads a closed
  // stream nor reopens one through the playback bit.
  CloseStream();
  ClearDemoBits(kDemoActive | kDemoPlayback | kDemoRecording);
  EndLevelWithDemo(packet);
}

bool OpenPlayback() {
  DemoStream = myopen(DemoStreamPath(DemoNumber).c_str(), kOpenRead);
  if (DemoStream != nullptr && MovieReadStart(DemoNumber)) {
    return true;
  }
  CloseStream();
  return false;
}

void PlayBack(PlayerInput* packet) {
  if (DemoStream == nullptr) {
    if (!IsSlotPacket(packet)) {
      return;
    }
    if (!OpenPlayback()) {
      ClearDemoBits(kDemoPlayback);
      EndLevelWithDemo(packet);
      return;
    }
    ResetTurnCounts();
  }
  // A live end command stops the playback before anything is read. Otherwise the stored packet
  // overwrites the whole live packet, and a short read at the end of the file ends the demo.
  if (packet->PlayerAction_byte0 == kEndCommand ||
      myread(DemoStream, packet, sizeof *packet) < sizeof *packet) {
    EndDemo(packet);
    return;
  }
  const uint8_t command = packet->PlayerAction_byte0;
  if (command == kPlayCommand) {
    packet->PlayerAction_byte0 = 0;  // kept: a stored 13 goes on playing
  } else if (command == kEndCommand || command == kLeaveCommand || MovieSkipRequested()) {
    EndDemo(packet);
  }
}

// mend: a stream whose start files could not be written was recorded anyway and could never
// play; the recording request ends and the stream is removed.
bool OpenRecording() {
  mymkdir(MovieFolder().c_str());
  const std::string path = DemoStreamPath(DemoNumber);
  DemoStream = myopen(path.c_str(), kOpenCreateRW);
  if (DemoStream != nullptr && MovieWriteStart(DemoNumber)) {
    return true;
  }
  if (DemoStream != nullptr) {
    CloseStream();
    // The stream is closed before its file is removed, and a stream that never opened leaves
    // nothing to remove.
    std::remove(ResolveDataPath(path).c_str());
  }
  return false;
}

void Record(PlayerInput* packet) {
  if (DemoStream == nullptr) {
    if (!IsSlotPacket(packet)) {
      return;
    }
    if (!OpenRecording()) {
      ClearDemoBits(kDemoRecording);
      return;
    }
    ResetTurnCounts();
  }
  // If the write fails, recording stops, but the live record command is still cleared below.
  if (std::fwrite(packet, 1, sizeof *packet, DemoStream) != sizeof *packet) {
    CloseStream();
    ClearDemoBits(kDemoActive | kDemoPlayback | kDemoRecording);
  }
  if (packet->PlayerAction_byte0 == kRecordCommand) {
    packet->PlayerAction_byte0 = 0;  // kept: 12 is stored, then cleared in the live packet
  }
}

}  // namespace

std::string DemoStreamPath(uint16_t demo) {
  char path[4096];
  // For demo 0 this gives MVI00000.DAT. snprintf cuts a path longer than the buffer instead of
  // overrunning it.
  std::snprintf(path, sizeof path, "%s/MVI%05d.DAT", MovieFolder().c_str(), demo);
  return path;
}

std::string DemoStartPath(const char* kind, uint16_t demo) {
  char path[4096];
  // With kind "SLEV" and demo 7 this gives SLEV007.DAT. Demos above 999 take more digits.
  std::snprintf(path, sizeof path, "%s/%s%03d.DAT", MovieFolder().c_str(), kind, demo);
  return path;
}

bool MovieWriteStart(uint16_t demo) {
  return SaveMovieStart(DemoStartPath("SLEV", demo), DemoStartPath("SMAP", demo));
}

bool MovieReadStart(uint16_t demo) {
  return LoadMovieStart(DemoStartPath("SLEV", demo), DemoStartPath("SMAP", demo));
}

void MoviePlayback(PlayerInput* packet) {
  // The hook takes precedence over both bits, and playback wins if both demo bits are set.
  if (MoviePlaybackHook.IsSet()) {
    MoviePlaybackHook(packet);
  } else if (GameModeFlags[0] & kDemoPlayback) {
    PlayBack(packet);
  } else if (GameModeFlags[0] & kDemoRecording) {
    Record(packet);
  }
}

// Returns whether a stream was open. The demo bits are left as they are.
bool CloseDemoMovie() {
  if (DemoStream == nullptr) {
    return false;
  }
  CloseStream();
  return true;
}
