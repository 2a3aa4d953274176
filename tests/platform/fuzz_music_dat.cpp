// Any bytes as MUSIC.DAT: every bank of every column is read and each of its tracks
// converted; nothing is read outside the file, the blocks or the track images.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/platform/music.h"
#include "engine/platform/xmi_to_midi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  for (int column = 0; column < 4; ++column) {
    for (uint8_t bank = 0; bank < 3; ++bank) {
      MusicBank music;
      if (!ParseMusicBank(file, bank, column, music)) {
        continue;
      }
      if (music.trackCount < 0 || music.trackCount > kMusicBankTracks) {
        std::abort();
      }
      for (int t = 0; t < music.trackCount; ++t) {
        const MusicTrackRecord& track = music.tracks[t];
        if (!track.inside) {
          continue;
        }
        // An exact-size copy of the image, so a read past it is caught.
        auto image = std::make_unique<uint8_t[]>(track.length);
        std::memcpy(image.get(), music.data.data() + track.offset, track.length);
        XmiToMidi(image.get(), track.length);
      }
    }
  }
  return 0;
}
