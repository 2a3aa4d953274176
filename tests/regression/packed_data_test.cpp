// The packed game data archive and the harness's temporary folders.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "regression/sequence/seqz_codec.h"
#include "tests/regression/harness_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each regular file below root becomes "relative/path=contents". The list is sorted so results do
// not depend on directory order.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), root).generic_string() + "=" +
                      ReadFileBytes(entry.path()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each case unpacks in a process of its own: the archive is unpacked once per process.
std::vector<std::string> UnpackInChild(const std::vector<uint8_t>& archive, const TempDir& dir,
                                       std::vector<std::string>* logged) {
  const std::string path = dir.Write("data.binz", archive);
  const fs::path report = dir.path() / "report.txt";
  // Flushing before fork keeps buffered output from being written a second time by the child.
  fflush(nullptr);
  const pid_t child = fork();
  // The child unpacks twice: the second call must return the same folder, and that folder must
  // match UnpackedDataFolder. The report holds the folder (or what went wrong) on its first line,
  // then each logged line.
  if (child == 0) {
    LogCaptureSink* sink = nullptr;
    ScopedLogCapture capture;
    sink = &capture.sink();
    PackedDataFile = path;
    std::string out;
    try {
      out = UnpackPackedGameData();
      if (UnpackPackedGameData() != out || UnpackedDataFolder != out) {
        out = "second call differs";
      }
    } catch (const std::exception& e) {
      out = std::string("threw ") + e.what();
    }
    std::string text = out + "\n";
    for (const std::string& line : sink->Lines()) {
      text += line + "\n";
    }
    dir.Write("report.txt", text);
    // _exit skips the at-exit handlers and the stdio flushing the child inherited from the test
    // process.
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const std::string text = ReadFileBytes(report);
  const std::string folder = text.substr(0, text.find('\n'));
  if (logged != nullptr) {
    logged->clear();
    // The report always ends in '\n', so the split stops exactly at its end.
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      logged->push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  std::vector<std::string> files;
  // An unpack leaves CD_Files and GLOAMRE side by side. The folder is removed once listed. A
  // result without CD_Files is reported as its first report line.
  if (fs::is_directory(fs::path(folder) / "CD_Files")) {
    EXPECT_TRUE(fs::is_directory(fs::path(folder) / "GLOAMRE"));
    files = FilesBelow(fs::path(folder) / "CD_Files");
    fs::remove_all(folder);
  } else {
    files.push_back("no folder: " + folder);
  }
  return files;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(HarnessTest, ArchivesUnpackBelowTheDataFolderOnly) {
  auto packed = [](const std::string& text) {
    return seqz::SeqzCompress(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  struct Case {
    const char* name;
    std::function<std::vector<uint8_t>()> archive;
    std::vector<std::string> files;
    std::string message;
  };
  // A stream that stops well short of the size its entry claims.
  const std::vector<uint8_t> shortStream = packed("1234");
  // Decompressing with the size the entry will claim gives the partial bytes the unpacker should
  // write, and the count its message should report.
  const std::vector<uint8_t> shortOut =
      seqz::SeqzDecompress(shortStream.data(), shortStream.size(), 100000);
  const std::string shortText(shortOut.begin(), shortOut.end());
  // Each case gives an archive, the files expected below CD_Files, and text that some logged line
  // must hold. Names with .., a leading slash, dot parts, empty parts or a NUL are skipped. A
  // count past the real entries stops at the last entry. A size claim over 1 GiB is refused.
  const std::vector<Case> cases = {
      {"empty", [] { return DatZ1Writer().Bytes(); }, {}, "Packed game data unpacked to "},
      {"nested names",
       [] {
         DatZ1Writer w;
         w.Add("LEVELS/LEVELS.DAT", Bytes("abc"));
         w.Add("A\\B.DAT", Bytes("dos"));
         w.Add("TOP.TAB", Bytes(""));
         return w.Bytes();
       },
       {"A/B.DAT=dos", "LEVELS/LEVELS.DAT=abc", "TOP.TAB="},
       "Packed game data unpacked to "},
      {"unsafe names",
       [] {
         DatZ1Writer w;
         for (const char* name : {"../x", "/abs", "a/./b", "a//b", "", "a/..", "."}) {
           w.Add(name, Bytes("no"));
         }
         w.Add(std::string("n\0l", 3), Bytes("no"));
         w.Add("ok", Bytes("yes"));
         return w.Bytes();
       },
       {"ok=yes"},
       "is not a relative path, skipped"},
      {"bad magic", [] { return DatZ1Writer().Bytes("KVXDATZ2"); }, {}, "is not KVXDATZ1"},
      {"shorter than a header", [] { return Bytes("KVXDATZ1"); }, {}, "is not KVXDATZ1"},
      {"count beyond the entries",
       [] {
         DatZ1Writer w;
         w.Add("A", Bytes("1"));
         w.SetCount(5);
         return w.Bytes();
       },
       {"A=1"},
       "Packed game data unpacked to "},
      {"short unpack",
       [&] {
         DatZ1Writer w;
         w.AddRaw("A", 100000, shortStream);
         return w.Bytes();
       },
       {"A=" + shortText},
       "A unpacks to " + std::to_string(shortOut.size()) + " of 100000 bytes"},
      {"a 4 GiB claim",
       [&] {
         DatZ1Writer w;
         w.AddRaw("A", 0xFFFFFFFFu, packed("1"));
         return w.Bytes();
       },
       {},
       "more than 1073741824 bytes unpacked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> logged;
    EXPECT_EQ(UnpackInChild(c.archive(), dir, &logged), c.files);
    EXPECT_TRUE(AnyContains(logged, c.message)) << testing::PrintToString(logged);
    // The "../x" entry must never land beside the archive in the test's folder.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
  }
  // An entry cut at each of its fields stops the unpacking without reading past the file.
  DatZ1Writer w;
  w.Add("FIRST", Bytes("one"));
  w.Add("SECOND", Bytes("two two two"));
  const std::vector<uint8_t> whole = w.Bytes();
  // The second entry closes the archive and takes 1 + 6 + 8 bytes of fields for the name SECOND,
  // plus its packed stream. Subtracting that from the total gives its start.
  const size_t second =
      whole.size() -
      (1 + 6 + 8 + seqz::SeqzCompress(reinterpret_cast<const uint8_t*>("two two two"), 11).size());
  // Each cut falls from one byte into the second entry to one byte short of the end. FIRST must
  // still unpack whole, and the cut must be logged.
  for (size_t cut = second + 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    TempDir dir;
    std::vector<std::string> logged;
    EXPECT_EQ(UnpackInChild({whole.begin(), whole.begin() + cut}, dir, &logged),
              std::vector<std::string>{"FIRST=one"});
    EXPECT_TRUE(AnyContains(logged, "ends past the file"));
  }
}

TEST_F(HarnessTest, TemporaryFoldersArePrivateAndRecreated) {
  ConfigGlobals.gameFolder = dir_.str();
  // Outside the harness, the save folder is gameFolder plus /SAVE and is not created. gameFolder
  // is then put back to the record's default.
  EXPECT_EQ(SaveFolder(), dir_.str() + "/SAVE");  // outside the harness: nothing made
  EXPECT_FALSE(fs::exists(dir_.path() / "SAVE"));
  ConfigGlobals.gameFolder = ConfigGlobalsRecord().gameFolder;

  // Under the harness, saves and custom levels get separate folders directly in the temp
  // directory, mode 0700. A removed save folder is made again under the same name on the next
  // call, and RemoveHarnessTempFolders deletes both.
  UnderHarness = true;
  const std::string saves = SaveFolder();
  const std::string levels = CustomLevelsFolder();
  EXPECT_NE(saves, levels);
  EXPECT_EQ(fs::path(saves).parent_path(), fs::temp_directory_path());
  EXPECT_EQ(fs::path(saves).filename().string().rfind("velkor-save-", 0), 0u);
  struct stat info {};
  ASSERT_EQ(stat(saves.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  fs::remove_all(saves);
  EXPECT_EQ(SaveFolder(), saves);  // made again under its name
  EXPECT_TRUE(fs::is_directory(saves));
  RemoveHarnessTempFolders();
  EXPECT_FALSE(fs::exists(saves));
  EXPECT_FALSE(fs::exists(levels));
}

}  // namespace
