#pragma once
// The demo installation's sounds, all generated: SOUND.DAT with a day, a night and a cave bank
// of short effects (tones, sweeps, noise bursts under decaying envelopes) and the banks the
// films' event scripts load (4 to 9, with only the effects they play; bank 3 absent),
// MUSIC.DAT with a short looping tune for each level type, and the two sound-driver files the
// driver INI files name.
#include <cstdint>
#include <vector>

// The banks sit in the column of the quality the start-up asks for first (8-bit 22,050 Hz);
// each level bank holds kDemoSoundCount effects, so every sound number the game plays has one.
inline constexpr int kDemoSoundCount = 94;
inline constexpr uint32_t kDemoSoundRate = 22050;
inline constexpr int kDemoSoundColumn = 3;
inline constexpr int kDemoSoundBanks = 3;  // the levels' banks: day, night, cave
std::vector<uint8_t> DemoSoundDat();

// Music banks 0 and 1 in every driver column, each with the three level tunes (track 1 night,
// 2 day, 3 cave).
inline constexpr int kDemoMusicTracks = 3;
std::vector<uint8_t> DemoMusicDat();
