// The recorder's file against plain file calls on the same number of bytes, each pair timed
// in turns in the same run: WriteRecording of a 25-level game (2 snapshots and 4 slots x
// 3,000 turns per level, about 42 MB) against one fwrite of a buffer of that size, and
// ReadRecording of it against one fread, into a buffer already touched and into new memory.
// Goals: at most 1.3 x and 1.5 x. The bytes a game writes through its rewrite after every
// level are reported as `rewrite_bytes`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/recorder.h"
#include "engine/shell/save_game.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kLevels = 25;
constexpr int kSnapshotsPerLevel = 2;
constexpr int kSlots = 4;
constexpr int kTurnsPerLevel = 3000;

Recording GameRecording(int levels) {
  Recording recording;
  for (int l = 0; l < levels; ++l) {
    RecordedLevel& level = GetRecordingLevel(recording, static_cast<uint16_t>(l));
    for (int s = 0; s < kSnapshotsPerLevel; ++s) {
      level.snapshots.emplace_back(kSnapshotBytes, static_cast<uint8_t>(l + s));
    }
    for (int slot = 0; slot < kSlots; ++slot) {
      RecordedPlayer& player = level.players[static_cast<uint16_t>(slot)];
      player.slot = static_cast<uint16_t>(slot);
      player.setup = RecordedPlayerSetup{};
      for (uint32_t turn = 0; turn < kTurnsPerLevel; ++turn) {
        const std::vector<uint8_t> packet(10, static_cast<uint8_t>(turn));
        player.turns.Set(turn, turn * 2654435761u, packet);
      }
    }
  }
  return recording;
}

std::size_t FileBytes(const std::string& path) {
  return static_cast<std::size_t>(std::filesystem::file_size(path));
}

void WriteAgainstFwrite(benchmark::State& state) {
  TempDir dir;
  const Recording recording = GameRecording(kLevels);
  const std::string path = (dir.path() / "game.rec").string();
  const std::string plain = (dir.path() / "plain.bin").string();
  WriteRecording(recording, path);
  const std::vector<uint8_t> buffer(FileBytes(path), 0x5A);
  TimeAgainstReference(
      state, [&] { benchmark::DoNotOptimize(WriteRecording(recording, path)); },
      [&] {
        FILE* file = std::fopen(plain.c_str(), "wb");
        std::fwrite(buffer.data(), 1, buffer.size(), file);
        std::fclose(file);
      });
  state.counters["file_bytes"] = static_cast<double>(buffer.size());
  // What the per-level rewrites of a 25-level game write in all.
  double rewrites = 0;
  for (int levels = 1; levels <= kLevels; ++levels) {
    WriteRecording(GameRecording(levels), path);
    rewrites += static_cast<double>(FileBytes(path));
  }
  state.counters["rewrite_bytes"] = rewrites;
}
BENCHMARK(WriteAgainstFwrite)->Unit(benchmark::kMillisecond)->Iterations(20);

template <class Reference>
void TimeReadAgainst(benchmark::State& state, Reference&& reference) {
  TempDir dir;
  const std::string path = (dir.path() / "game.rec").string();
  WriteRecording(GameRecording(kLevels), path);
  std::vector<uint8_t> buffer(FileBytes(path));
  TimeAgainstReference(
      state,
      [&] {
        Recording read;
        benchmark::DoNotOptimize(ReadRecording(read, path));
      },
      [&] { reference(path, buffer); });
}

std::size_t FreadInto(const std::string& path, uint8_t* out, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "rb");
  const std::size_t read = std::fread(out, 1, size, file);
  std::fclose(file);
  return read;
}

// The file read whole into a buffer that the previous turns already touched.
void ReadAgainstFread(benchmark::State& state) {
  TimeReadAgainst(state, [](const std::string& path, std::vector<uint8_t>& buffer) {
    benchmark::DoNotOptimize(FreadInto(path, buffer.data(), buffer.size()));
  });
}
BENCHMARK(ReadAgainstFread)->Unit(benchmark::kMillisecond)->Iterations(20);

// The file read into new vectors of a snapshot's size, kept until all is read, as any reader
// that keeps the snapshots must: most of a recording is its snapshots, and on a virtual
// machine the first write to each new page costs several times the copy from the page cache.
void ReadAgainstFreadIntoNewMemory(benchmark::State& state) {
  TimeReadAgainst(state, [](const std::string& path, const std::vector<uint8_t>& buffer) {
    std::vector<std::vector<uint8_t>> pieces;
    FILE* file = std::fopen(path.c_str(), "rb");
    for (std::size_t done = 0; done < buffer.size(); done += kSnapshotBytes) {
      pieces.emplace_back(std::min(kSnapshotBytes, buffer.size() - done));
      benchmark::DoNotOptimize(std::fread(pieces.back().data(), 1, pieces.back().size(), file));
    }
    std::fclose(file);
  });
}
BENCHMARK(ReadAgainstFreadIntoNewMemory)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
