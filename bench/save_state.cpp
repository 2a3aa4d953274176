// The layout conversions against a copy of the block, and a save plus its load against
// writing and reading the same bytes, each pair timed in turns in the same run.
// Goals: PackGameState and UnpackGameState at most 4 x a 245,115-byte memcpy; SaveGame +
// LoadGame at most 1.5 x fwrite + fread of the 688,345 bytes in the same folder. A second
// reference writes the save's two files and its version as the save does, each into a
// temporary file of its own put on the disk and renamed over the old file under the folder's
// lock, and reads the two back: it shows how much of the save's time the file system spends
// on keeping the old save whole until the new one is.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/folder_lock.h"
#include "base/temporary_file.h"
#include "bench/paired_ratio.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "tests/support/save_world.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace {

void PackAgainstCopy(benchmark::State& state) {
  ThingWorld world;
  PopulateSaveWorld(world);
  std::vector<uint8_t> image(kPackedGameStateBytes);
  std::vector<uint8_t> copy(sizeof D41A0_0);
  TimeAgainstReference(
      state, [&] { PackGameState(image.data()); },
      [&] {
        std::memcpy(copy.data(), &D41A0_0, copy.size());
        benchmark::DoNotOptimize(copy.data());
      },
      PairClock::kThreadCpu);
}
BENCHMARK(PackAgainstCopy);

void UnpackAgainstCopy(benchmark::State& state) {
  ThingWorld world;
  PopulateSaveWorld(world);
  std::vector<uint8_t> image(kPackedGameStateBytes);
  PackGameState(image.data());
  std::vector<uint8_t> copy(sizeof D41A0_0);
  std::memcpy(copy.data(), &D41A0_0, copy.size());
  TimeAgainstReference(
      state, [&] { UnpackGameState(image.data()); },
      [&] {
        std::memcpy(&D41A0_0, copy.data(), copy.size());
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu);
}
BENCHMARK(UnpackAgainstCopy);

void WriteAndRead(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  FILE* in = std::fopen(path.c_str(), "rb");
  benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
  std::fclose(in);
}

// The save's files as it writes them: each into a temporary file of its own, all synced to
// the disk, then renamed over the old ones under the folder's lock.
void WriteAndReadAsTheSaveDoes(const std::string& folder, std::vector<uint8_t>& bytes) {
  uint8_t version[8] = {};
  const struct {
    const char* name;
    uint8_t* bytes;
    std::size_t size;
  } files[] = {{"/SLEV.DAT", bytes.data(), kPackedGameStateBytes},
               {"/SMAP.DAT", bytes.data() + kPackedGameStateBytes, kSaveMapBytes},
               {"/SVER.DAT", version, sizeof version}};
  TemporaryFile slev(folder + files[0].name);
  TemporaryFile smap(folder + files[1].name);
  TemporaryFile sver(folder + files[2].name);
  TemporaryFile* const temporaries[] = {&slev, &smap, &sver};
  for (int i = 0; i < 3; ++i) {
    temporaries[i]->Write(files[i].bytes, files[i].size);
  }
  for (TemporaryFile* temporary : temporaries) {
    temporary->Sync();
  }
  const FolderLock lock(folder);
  for (TemporaryFile* temporary : temporaries) {
    temporary->Commit();
  }
  for (const auto& file : {files[0], files[1]}) {
    FILE* in = std::fopen((folder + file.name).c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(file.bytes, 1, file.size, in));
    std::fclose(in);
  }
}

// SaveGame + LoadGame of slot 3 against `reference`, with the save folder in a temp folder.
template <class Reference>
void TimeSaveAndLoad(benchmark::State& state, Reference&& reference) {
  Log().set_level(spdlog::level::off);
  InstallFloorServices();
  ThingWorld world;
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "SAVE");
  ConfigGlobals.gameFolder = dir.str();
  std::vector<uint8_t> fileBuffer(ProcessBuffersRecord::kFileBufferBytes);
  ProcessBuffers.fileBuffer = fileBuffer.data();
  PopulateSaveWorld(world);
  std::vector<uint8_t> bytes(kSnapshotBytes, 0x5A);
  const std::string folder = (dir.path() / "SAVE").string();
  bool loaded = true;
  TimeAgainstReference(
      state, [&] { loaded = SaveGame(0, 3, "") && LoadGame(0, 3, 0) && loaded; },
      [&] { reference(folder, bytes); });
  if (!loaded) {
    state.SkipWithError("a save did not load");
  }
  ProcessBuffers.fileBuffer = nullptr;
  ConfigGlobals.gameFolder = ConfigGlobalsRecord().gameFolder;
}

void SaveAndLoadAgainstFileCopy(benchmark::State& state) {
  TimeSaveAndLoad(state, [](const std::string& folder, std::vector<uint8_t>& bytes) {
    WriteAndRead(folder + "/COPY.DAT", bytes);
  });
}
BENCHMARK(SaveAndLoadAgainstFileCopy)->Unit(benchmark::kMicrosecond);

void SaveAndLoadAgainstFilesWrittenAsTheSaveDoes(benchmark::State& state) {
  TimeSaveAndLoad(state, WriteAndReadAsTheSaveDoes);
}
BENCHMARK(SaveAndLoadAgainstFilesWrittenAsTheSaveDoes)->Unit(benchmark::kMicrosecond);

}  // namespace
