#pragma once
// The level music: MUSIC.DAT banks of XMI tracks converted to MIDI, or OGG files from the
// configured folder, played looped through SDL2_mixer, and the OGG danger layer that the
// game fades in and out on a channel of its own. The game-side calls are in platform.h.
#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The bank record of the loaded music bank.
inline constexpr int kMusicBankTracks = 6;
inline constexpr int kMusicTableSlots = 10;
inline constexpr size_t kMusicTableBufferSize = 224;

struct MusicTrackRecord {
  uint32_t offset = 0;  // of the XMI image in the data block
  uint8_t unknown[4] = {};
  uint32_t length = 0;
  uint16_t word = 0;
  char name[18] = {};
  bool inside = false;  // the image lies inside the data block
};

struct MusicBank {
  std::vector<uint8_t> data;  // the unpacked data block
  char tag[18] = {};
  uint8_t header[14] = {};  // table bytes 18 to 31
  MusicTrackRecord tracks[kMusicBankTracks];
  int trackCount = 0;
  bool loaded = false;
};
const MusicBank& CurrentMusicBank();
// Reads bank `bank` of driver column `column` (0-3) from the bytes of a MUSIC.DAT; false
// when the file does not hold it whole. Nothing outside the bytes is read.
bool ParseMusicBank(const std::vector<uint8_t>& file, uint8_t bank, int column, MusicBank& out);

// The current music state, for the level palette reset and for tests.
struct MusicStateView {
  uint32_t currentTrack = 0;
  int currentVolume = -1;
  int rememberedVolume = 127;
  int fadeTarget = 1;
  int fadeLevel = 0;
  int fadeStep = -1;
  bool fadeEnabled = false;
  bool fading = false;
  bool fadeTimerHeld = false;
  bool dangerPresent = false;
  int dangerTrack = -1;
};
MusicStateView CurrentMusicState();

// The music object of the current track (null when none) and the way to forget the track:
// the level palette reset rewinds the music and clears the track word.
Mix_Music* CurrentMusicObject();
void ForgetCurrentMusicTrack();
// The loaded music object of table entry `index`, null when empty.
Mix_Music* MusicTableEntry(int index);

// The draw that picks an alternative OGG file (std::rand by default); empty puts it back.
void SetMusicDraw(std::function<int()> draw);

// The OGG file `LoadMusicTrack` picks for `index` with the current settings ("" none).
std::string ChooseOggTrack(int index);
// The danger track of `index` ("" none).
std::string FindDangerTrack(int index);

// Sets the playing music volume only (StartMusic's volume, the ducking for speech); the
// remembered one comes back at the next play.
void SetPlayingMusicVolume(int volume);
int PlayingMusicVolume();

// The fade tick of the danger layer (SDL's timer thread, 90 Hz).
uint32_t MusicFadeTick(uint32_t intervalMs);

// The mixer channels of the CD audio and of the danger layer.
int CdAudioChannel();
int DangerChannel();

// Forgets every music state and frees the objects (tests, between cases).
void ResetMusicForTests();
