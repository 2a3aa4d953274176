#pragma once
// Test-only audio files the music and speech read: OGG tones (through libvorbisenc, so no
// binary is committed) and the speech tracks' WAV files.
#include <filesystem>

// `seconds` of a sine at `hertz`, 44,100 Hz stereo, as an OGG Vorbis file.
void WriteOggTone(const std::filesystem::path& file, double hertz, double seconds);

// A speech track: 44.1 kHz signed 16-bit stereo WAV of `seconds` whole seconds in which
// second k holds a sine of 200 + 20 k Hz, so a capture tells which second played.
void WriteTrackWav(const std::filesystem::path& file, int seconds);
// The pitch of second `k` of a WriteTrackWav file.
inline double TrackWavPitch(int k) { return 200.0 + 20.0 * k; }
