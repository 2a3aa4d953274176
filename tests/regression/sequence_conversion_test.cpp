// The in-place conversion of a folder tree: what is converted, what is left byte for
// byte, what is printed, and how failures of single files are survived.
#include "regression/sequence/sequence_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "regression/sequence/sequence_files.h"
#include "regression/sequence/z4_reader.h"
#include "tests/support/forked_child.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A folder tree of sequence files; remembers the frames of every KVXSEQZ1 file it wrote.
class SequenceTree {
 public:
  // Draws `count` frames from a seeded synthetic source and records each one under `relative`, so
  // that ConvertedWithFrames can compare against it later. It then writes them as one KVXSEQZ1
  // file through Put and returns the full generic path.
  std::string AddZ1(const std::string& relative, SyntheticStateFrames::Kind kind, uint32_t seed,
                    int count) {
    SyntheticStateFrames source(kind, seed);
    Z1Writer z1(source.FrameSize());
    // std::map::operator[] creates the list on first use, so adding the same relative path twice
    // appends to the frames already stored.
    std::vector<Bytes>& frames = frames_[relative];
    for (int i = 0; i < count; ++i) {
      frames.push_back(source.Next());
      z1.AddFrame(frames.back());
    }
    return Put(relative, z1.Bytes());
  }

  // Writes the file and snapshots the bytes read back from disk under its full generic path. The
  // returned path is the key that Unchanged looks up.
  std::string Put(const std::string& relative, const Bytes& bytes) {
    const std::string path = (dir_.path() / relative).generic_string();
    dir_.Write(relative, bytes);
    before_[path] = ReadFileBytes(path);
    return path;
  }

  const fs::path& Root() const { return dir_.path(); }
  std::string Path(const std::string& relative) const {
    return (dir_.path() / relative).generic_string();
  }
  // before_.at throws std::out_of_range for a path not written through Put or AddZ1, so only this
  // tree's own files can be checked.
  bool Unchanged(const std::string& path) const { return ReadFileBytes(path) == before_.at(path); }

  // The file is KVXSEQZ4 now and holds the frames it was written with.
  bool ConvertedWithFrames(const std::string& relative) const {
    seqz::Z4Reader reader;
    // The probe must report 4 and the reader must load. Otherwise the file is not counted as
    // converted, whatever its frames would be.
    if (seqz::ProbeSequenceFormat(Path(relative)) != 4 || !reader.Load(Path(relative))) {
      return false;
    }
    // frames_.at throws for files added only by Put, so this check applies to files made by AddZ1
    // alone.
    for (const Bytes& frame : frames_.at(relative)) {
      if (!reader.NextFrame() || reader.Frame() != frame) {
        return false;
      }
    }
    // A further frame means the converted file holds more frames than were written.
    return !reader.NextFrame();
  }

  // Matches only the ".tmp" extension. A name such as "seq.binz.z4tmp" has the extension ".z4tmp"
  // and is not reported here.
  bool AnyTemporaryFile() const {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.path().extension() == ".tmp") {
        return true;
      }
    }
    return false;
  }

 private:
  TempDir dir_;
  std::map<std::string, std::vector<Bytes>> frames_;
  std::map<std::string, std::string> before_;
};

// Returns everything the batch prints to stdout. `files` defaults to the standard operations so a
// test can swap in ones that throw.
std::string RunBatch(const SequenceTree& tree, int threads,
                     const seqz::SequenceFileSystem& files = seqz::SequenceFileSystem::Standard()) {
  testing::internal::CaptureStdout();
  seqz::ConvertAllSequencesToZ4(tree.Root(), threads, files);
  return testing::internal::GetCapturedStdout();
}

// Byte counts are divided by 1048576 and printed with one decimal. For example, 3,145,728 before
// and 1,048,576 after give "3.0 MB -> 1.0 MB".
std::string TotalsLine(int count, uint64_t before, uint64_t after) {
  char line[128];
  std::snprintf(line, sizeof line, "\r  %d sequences: %.1f MB -> %.1f MB\n", count,
                double(before) / 1048576.0, double(after) / 1048576.0);
  return line;
}

std::string NotConvertedLine(const std::string& path) {
  return "\r  NOT converted (kept as it was): " + path + "\n";
}

uint64_t SizeOf(const std::string& path) { return fs::file_size(path); }

TEST(SequenceConversion, ConvertsEveryZ1BinzOfTheTreeOnFourThreads) {
  // Only lower-case ".binz" files still in KVXSEQZ1 are counted: a, b and c convert, while f and g
  // are counted but fail. The ".BINZ" file, the KVXSEQZ4 file and notes.txt are neither counted
  // nor touched.
  SequenceTree tree;
  tree.AddZ1("level001/sequence-a.binz", SyntheticStateFrames::Kind::kGameState, 1, 40);
  tree.AddZ1("record001/level002/sequence-b.binz", SyntheticStateFrames::Kind::kMapPlanes, 2, 40);
  tree.AddZ1("record001/level002/deeper/sequence-c.binz", SyntheticStateFrames::Kind::kGameState, 3,
             5);
  const std::string capitals =
      tree.AddZ1("level003/sequence-d.BINZ", SyntheticStateFrames::Kind::kMapPlanes, 4, 3);
  Z4Builder z4;
  z4.frame_size = 8;
  const std::string already = tree.Put("level003/sequence-e.binz", z4.Bytes());
  // A KVXSEQZ1 header whose frame size is one above the limit. The batch counts it as a sequence,
  // but it cannot be converted.
  Z1Writer over_limit(seqz::kMaxSequenceFrameSize + 1);
  const std::string damaged = tree.Put("level004/sequence-f.binz", over_limit.Bytes());
  // The eight magic bytes plus one further byte: a header cut short.
  const std::string cut_header =
      tree.Put("level004/sequence-g.binz", Bytes{'K', 'V', 'X', 'S', 'E', 'Q', 'Z', '1', 1});
  tree.Put("level004/notes.txt", Bytes{'h', 'i'});

  // These are the five files the batch is expected to count. Their sizes, summed before and after,
  // must equal the numbers in the totals line.
  const std::vector<std::string> listed = {
      tree.Path("level001/sequence-a.binz"), tree.Path("record001/level002/sequence-b.binz"),
      tree.Path("record001/level002/deeper/sequence-c.binz"), damaged, cut_header};
  uint64_t before = 0;
  for (const std::string& path : listed) {
    before += SizeOf(path);
  }

  const std::string output = RunBatch(tree, 4);

  EXPECT_TRUE(tree.ConvertedWithFrames("level001/sequence-a.binz"));
  EXPECT_TRUE(tree.ConvertedWithFrames("record001/level002/sequence-b.binz"));
  EXPECT_TRUE(tree.ConvertedWithFrames("record001/level002/deeper/sequence-c.binz"));
  for (const std::string& path : {capitals, already, damaged, cut_header}) {
    EXPECT_TRUE(tree.Unchanged(path)) << path;
  }
  EXPECT_FALSE(tree.AnyTemporaryFile());

  // Failed files keep their size, so `after` differs from `before` only by what the three
  // conversions changed.
  uint64_t after = 0;
  for (const std::string& path : listed) {
    after += SizeOf(path);
  }
  // rfind with position 0 only matches at the start, so the header must open the output.
  EXPECT_EQ(output.rfind("Converting 5 sequences to KVXSEQZ4...\n", 0), 0u) << output;
  EXPECT_NE(output.find(NotConvertedLine(damaged)), std::string::npos) << output;
  EXPECT_NE(output.find(NotConvertedLine(cut_header)), std::string::npos) << output;
  size_t progress = 0;
  // Each search starts at the previous hit, so the counters 1/5 to 5/5 must appear in increasing
  // order.
  for (int done = 1; done <= 5; ++done) {
    progress = output.find("\r  " + std::to_string(done) + "/5", progress);
    EXPECT_NE(progress, std::string::npos) << done;
  }
  const std::string totals = TotalsLine(5, before, after);
  ASSERT_GE(output.size(), totals.size());
  // The totals line must be the very last thing printed.
  EXPECT_EQ(output.substr(output.size() - totals.size()), totals);

  // Converted files are KVXSEQZ4 now: without the failed ones there is nothing left to do.
  fs::remove(damaged);
  fs::remove(cut_header);
  // The first run left only KVXSEQZ4 files, so a second run counts nothing and prints nothing, not
  // even its header.
  EXPECT_EQ(RunBatch(tree, 4), "");
}

TEST(SequenceConversion, SingleFileFailuresKeepTheFileAndTheBatchGoesOn) {
  struct Case {
    const char* name;
    std::function<seqz::SequenceFileSystem(const std::string& victim)> files;
    // If the rename fails, the victim's size is known, so it counts on both sides of the totals
    // with its unchanged size. If its size query fails, it adds nothing.
    bool victim_counts_in_totals;
  };
  const Case cases[] = {
      {"the rename fails",
       [](const std::string& victim) {
         seqz::SequenceFileSystem files = seqz::SequenceFileSystem::Standard();
         // Wraps the standard rename and throws only when the destination is the victim, which is
         // the step that would replace it with its converted form.
         const auto rename = files.rename;
         files.rename = [victim, rename](const fs::path& from, const fs::path& to) {
           if (to.generic_string() == victim) {
             throw fs::filesystem_error("rename", from, to,
                                        std::make_error_code(std::errc::io_error));
           }
           rename(from, to);
         };
         return files;
       },
       true},
      {"the size query fails",
       [](const std::string& victim) {
         seqz::SequenceFileSystem files = seqz::SequenceFileSystem::Standard();
         // Wraps the standard size query and throws only for the victim; every other path gets the
         // real size.
         const auto file_size = files.file_size;
         files.file_size = [victim, file_size](const fs::path& path) {
           if (path.generic_string() == victim) {
             throw fs::filesystem_error("file_size", path,
                                        std::make_error_code(std::errc::io_error));
           }
           return file_size(path);
         };
         return files;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SequenceTree tree;
    const std::string victim =
        tree.AddZ1("a/victim.binz", SyntheticStateFrames::Kind::kMapPlanes, 8, 12);
    const std::string good =
        tree.AddZ1("b/good.binz", SyntheticStateFrames::Kind::kMapPlanes, 9, 12);
    // Both sizes are read through the real filesystem, before the failing operations are
    // installed.
    const uint64_t victim_size = SizeOf(victim);
    const uint64_t good_before = SizeOf(good);

    const std::string output = RunBatch(tree, 4, c.files(victim));

    EXPECT_TRUE(tree.Unchanged(victim));
    EXPECT_TRUE(tree.ConvertedWithFrames("b/good.binz"));
    EXPECT_FALSE(tree.AnyTemporaryFile());
    EXPECT_NE(output.find(NotConvertedLine(victim)), std::string::npos) << output;
    EXPECT_EQ(output.find(NotConvertedLine(good)), std::string::npos) << output;
    // In the rename case the expected totals are good_before + victim_size -> SizeOf(good) +
    // victim_size. In the size case they are good_before -> SizeOf(good).
    const uint64_t victim_counted = c.victim_counts_in_totals ? victim_size : 0;
    EXPECT_NE(
        output.find(TotalsLine(2, good_before + victim_counted, SizeOf(good) + victim_counted)),
        std::string::npos)
        << output;
  }
}

// The temporary file cannot be made: the folder is not the run's to write.
TEST(SequenceConversion, AFolderThatTakesNoTemporaryFileKeepsTheFile) {
  SequenceTree tree;
  const std::string victim =
      tree.AddZ1("a/victim.binz", SyntheticStateFrames::Kind::kMapPlanes, 8, 12);
  // The lambda reports 1 for a conversion claiming success and 0 otherwise. kChildSetUpFailed is
  // checked first, so a child that could not be set up is not mistaken for a refused conversion.
  const int status = RunWithReadOnlyFolder(
      tree.Root() / "a", [&] { return seqz::ConvertSequenceToZ4(victim) ? 1 : 0; });
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(tree.Unchanged(victim));
  EXPECT_FALSE(tree.AnyTemporaryFile());
}

// mend: the conversion wrote "<file>.z4tmp", which two harness runs on one folder shared and a
// run killed while converting left for good. A run's temporary file is its own, and the next
// conversion of the file removes what an ended run left, and nothing that only looks alike.
TEST(SequenceConversion, TheNextConversionRemovesWhatAnEndedRunLeft) {
  SequenceTree tree;
  const std::string path = tree.AddZ1("a/seq.binz", SyntheticStateFrames::Kind::kGameState, 5, 9);
  // `left` has the dot-prefixed ".tmp" form of a run's temporary file and must be removed. `alike`
  // only resembles an older temporary name and must survive byte for byte.
  const std::string left = tree.Put("a/.seq.binz.4321-0.tmp", {'h', 'a', 'l', 'f'});
  const std::string alike = tree.Put("a/seq.binz.z4tmp", {'o', 'l', 'd'});
  ASSERT_TRUE(seqz::ConvertSequenceToZ4(path));
  EXPECT_TRUE(tree.ConvertedWithFrames("a/seq.binz"));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(tree.Unchanged(alike));
}

TEST(SequenceConversion, ATruncatedLastRecordIsDroppedAndVerified) {
  SequenceTree tree;
  SyntheticStateFrames source(SyntheticStateFrames::Kind::kGameState, 11);
  Z1Writer z1(source.FrameSize());
  std::vector<Bytes> frames;
  for (int i = 0; i < 6; ++i) {
    frames.push_back(source.Next());
    z1.AddFrame(frames.back());
  }
  // The seventh frame is not added to `frames`. CutTail(3) then shortens its record, so only the
  // six whole frames may come out of the conversion.
  z1.AddFrame(source.Next());
  z1.CutTail(3);
  const std::string path = tree.Put("seq.binz", z1.Bytes());

  ASSERT_TRUE(seqz::ConvertSequenceToZ4(path));
  seqz::Z4Reader reader;
  ASSERT_TRUE(reader.Load(path));
  ASSERT_EQ(reader.FrameCount(), frames.size());
  for (const Bytes& frame : frames) {
    ASSERT_TRUE(reader.NextFrame());
    EXPECT_EQ(reader.Frame(), frame);
  }
}

}  // namespace
