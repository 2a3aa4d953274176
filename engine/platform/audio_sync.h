#pragma once
// What the sound effects and the music share across threads. The mixer's callbacks run on
// SDL's audio thread and the ramp and fade ticks on its timer thread; both meet the main
// thread's SAMPLE and volume changes here.
#include <atomic>
#include <mutex>

// Guards the SAMPLE fields and the volumes the ramp and fade ticks change. Never taken on
// the mixer's thread: its callbacks run under the mixer's own lock, and taking this one
// there could deadlock with a main thread that holds it and calls into the mixer.
std::mutex& SoundLock();

// Set by the channel-finished callback when the CD-audio channel ends; the main thread
// frees the track's chunk when it sees the flag (no mixer call may run in the callback).
extern std::atomic<bool> CdTrackEnded;
