/*
 * Defines the shared sound lock and the CD-track-ended flag.
 */
#include "engine/platform/audio_sync.h"

std::mutex& SoundLock() {
  // Built on first call, so callers never see it uninitialised.
  static std::mutex lock;
  return lock;
}

std::atomic<bool> CdTrackEnded{false};
