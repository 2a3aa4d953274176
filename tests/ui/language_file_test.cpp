// Language files: the texts by number through the three loaders, the two pictures, the
// names, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/ui.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/draw_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> AllTexts() {
  std::vector<std::string> texts;
  for (int n = 0; n < kGameTextCount; ++n) {
    texts.push_back(GameText(n));
  }
  return texts;
}

// Texts "<prefix><n>" for n below `count`, "" after.
std::vector<std::string> Numbered(const std::string& prefix, int count = kGameTextCount) {
  std::vector<std::string> texts(kGameTextCount);
  for (int n = 0; n < count; ++n) {
    texts[std::size_t(n)] = prefix + std::to_string(n);
  }
  return texts;
}

LanguageFileWriter Prefixed(const std::string& prefix) {
  LanguageFileWriter file;
  for (int n = 0; n < kGameTextCount; ++n) {
    file.Text(n, prefix + std::to_string(n));
  }
  return file;
}

// The working folder for a scope.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~ScopedWorkingFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

class LanguageFileTest : public UiTest {
 protected:
  // The saved folder is taken in the initialiser list, before the body points ResolvedCdFolder and
  // ConfigGlobals.cdFolder at the temporary folder; the destructor puts the saved folder back and
  // clears the texts so no test starts with another test's texts.
  LanguageFileTest() : savedCd_(ResolvedCdFolder) {
    ResolvedCdFolder = cd_.str();
    ConfigGlobals.cdFolder = cd_.str();
  }
  ~LanguageFileTest() override {
    ResolvedCdFolder = savedCd_;
    ClearGameTexts();
  }

  // Every language file lives in the LANGUAGE subfolder of the temporary CD folder.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    cd_.Write("LANGUAGE/" + name, bytes);
  }

  // The three loaders of file `name` (L<number>.TXT), the pictures going to `pictures_`.
  struct Loader {
    const char* name;
    std::function<void(LanguageFileTest&, const std::string&)> load;
  };
  // The by-number loader ignores the fixture and turns the name into a number with std::stoi after
  // its first character, so "L7.TXT" loads language 7 (stoi stops at the dot); the other two load
  // the named file into the fixture's picture buffer, table pointers and descriptors.
  static std::vector<Loader> Loaders() {
    return {
        {"by number",
         [](LanguageFileTest&, const std::string& name) {
           LoadLanguageTexts(uint8_t(std::stoi(name.substr(1))));
         }},
        {"LoadLanguageFile",
         [](LanguageFileTest& t, const std::string& name) {
           LoadLanguageFile(t.tabStart_, t.tabEnd_, t.pictures_.data(), name.c_str(),
                            t.descriptors_);
         }},
        {"LoadNextLanguageFile",
         [](LanguageFileTest& t, const std::string& name) {
           LoadNextLanguageFile(t.tabStart_, t.tabEnd_, t.pictures_.data(), name.c_str(),
                                t.descriptors_);
         }},
    };
  }

  TempDir cd_;
  std::string savedCd_;
  // Filled with 0xEE so a test can tell whether a loader wrote to the buffer; the pictures and the
  // table end up inside it (the table at 4773 to 4785 in the picture test).
  std::vector<uint8_t> pictures_ = std::vector<uint8_t>(kLanguageTextOffset + 16, 0xEE);
  uint8_t* tabStart_ = nullptr;
  uint8_t* tabEnd_ = nullptr;
  // Zeroed, so a null data pointer shows a picture slot the loader left empty.
  SpriteDescriptor descriptors_[kLanguagePictures] = {};
};

// The writer's default file holds "t<n>" for every text, and each loader must fill the whole table
// from an empty one.
TEST_F(LanguageFileTest, EveryLoaderGivesTextsZeroToFourHundredSeventy) {
  Write("L7.TXT", LanguageFileWriter().Bytes());
  for (const Loader& loader : Loaders()) {
    SCOPED_TRACE(loader.name);
    // Clearing before each loader keeps one loader's result from passing for the next one's.
    ClearGameTexts();
    EXPECT_EQ(AllTexts(), std::vector<std::string>(kGameTextCount));
    loader.load(*this, "L7.TXT");
    EXPECT_EQ(std::string(GameText(0)), "t0");
    EXPECT_EQ(std::string(GameText(1)), "t1");
    EXPECT_EQ(std::string(GameText(470)), "t470");
    EXPECT_EQ(AllTexts(), Numbered("t"));
    // Numbers outside the table, as callers compute them, are empty.
    EXPECT_STREQ(GameText(-1), "");
    EXPECT_STREQ(GameText(471), "");
  }
}

// A file is rejected with one warning at 4,000 and 4,785 bytes; at 4,786 the single text byte
// becomes text 0 as "t". A file with 470 texts leaves the last slot empty, a missing final NUL
// still gives every text, and a 60,000-byte text in a 70,000-byte file comes back whole.
TEST_F(LanguageFileTest, DamagedFilesGiveTheirStatedTexts) {
  LanguageFileWriter longTexts;
  longTexts.Text(5, std::string(60000, 'y'));
  std::vector<std::string> longExpected = Numbered("t");
  longExpected[5] = std::string(60000, 'y');
  std::vector<std::string> oneByte(kGameTextCount);
  oneByte[0] = "t";
  std::vector<std::string> lastWithoutNul = Numbered("t");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool changes;  // false: the texts stay as they were, with a warning
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"4,000 bytes", LanguageFileWriter().Sized(4000), false, {}},
      {"4,785 bytes: no text byte", LanguageFileWriter().Sized(4785), false, {}},
      {"4,786 bytes: one text byte", LanguageFileWriter().Sized(4786), true, oneByte},
      {"470 texts", LanguageFileWriter().TextCount(470).Bytes(), true, Numbered("t", 470)},
      {"no NUL after the last text", LanguageFileWriter().WithoutLastNul().Bytes(), true,
       lastWithoutNul},
      {"70,000 bytes", longTexts.Sized(70000), true, longExpected},
  };
  // Each case first loads L0, which has the "old" texts, so a rejected file can be seen leaving
  // those texts in place.
  Write("L0.TXT", Prefixed("old").Bytes());
  for (const Loader& loader : Loaders()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(loader.name) + ": " + c.name);
      loader.load(*this, "L0.TXT");
      ASSERT_EQ(std::string(GameText(3)), "old3");
      Write("L1.TXT", c.bytes);
      // The capture starts after the good load, so only warnings from the damaged file are
      // counted.
      ScopedLogCapture log;
      loader.load(*this, "L1.TXT");
      EXPECT_EQ(AllTexts(), c.changes ? c.texts : Numbered("old"));
      EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn).size(), c.changes ? 0u : 1u);
    }
  }
}

// Loading a file that is not there leaves the texts of the previous load in place.
TEST_F(LanguageFileTest, AMissingFileKeepsTheTexts) {
  Write("L0.TXT", Prefixed("old").Bytes());
  for (const Loader& loader : Loaders()) {
    SCOPED_TRACE(loader.name);
    loader.load(*this, "L0.TXT");
    loader.load(*this, "L9.TXT");
    EXPECT_EQ(AllTexts(), Numbered("old"));
  }
  // Without any file at all the texts are empty.
  ClearGameTexts();
  // After ClearGameTexts, with no L9.TXT present, every text stays empty.
  LoadLanguageTexts(9);
  EXPECT_EQ(AllTexts(), std::vector<std::string>(kGameTextCount));
}

// Both loaders return the number read after the first character of the name: "LX" gives 0, and
// "L300" gives 44, which is 300 minus 256, so the number is kept in one byte. Each file's texts
// start with its own name, so text 2 shows which file was read.
TEST_F(LanguageFileTest, TheNumberComesFromTheNameAfterItsFirstCharacter) {
  const std::pair<const char*, int> names[] = {
      {"L0.TXT", 0}, {"L12.TXT", 12}, {"D3.TXT", 3}, {"LX.TXT", 0}, {"L300.TXT", 44}};
  for (const auto& [name, number] : names) {
    SCOPED_TRACE(name);
    Write(name, Prefixed(std::string(name) + ":").Bytes());
    EXPECT_EQ(LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), name, descriptors_), number);
    EXPECT_EQ(std::string(GameText(2)), std::string(name) + ":2");
    // Clearing between the two calls makes the second check prove that LoadNextLanguageFile read
    // the file itself.
    ClearGameTexts();
    EXPECT_EQ(LoadNextLanguageFile(tabStart_, tabEnd_, pictures_.data(), name, descriptors_),
              number);
    EXPECT_EQ(std::string(GameText(2)), std::string(name) + ":2");
  }
}

// A lower-case folder and file name are found both by number and through LoadLanguageFile with the
// upper-case name "L12.TXT".
TEST_F(LanguageFileTest, FoldersAndNamesInAnyLetterCase) {
  cd_.Write("language/l12.txt", Prefixed("lower").Bytes());
  LoadLanguageTexts(12);
  EXPECT_EQ(std::string(GameText(9)), "lower9");
  ClearGameTexts();
  EXPECT_EQ(LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L12.TXT", descriptors_), 12);
  EXPECT_EQ(std::string(GameText(9)), "lower9");
}

// A file that exists only in the working folder is found by LoadLanguageFile but not by
// LoadNextLanguageFile, and once the same name exists in the CD folder, the CD folder's copy is
// read.
TEST_F(LanguageFileTest, OnlyTheFirstLoadOfTheScreenLooksInTheWorkingFolder) {
  TempDir work;
  work.Write("LANGUAGE/L4.TXT", Prefixed("work").Bytes());
  ScopedWorkingFolder folder(work.path());
  LoadNextLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L4.TXT", descriptors_);
  EXPECT_EQ(std::string(GameText(1)), "");
  LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L4.TXT", descriptors_);
  EXPECT_EQ(std::string(GameText(1)), "work1");
  // The CD folder comes first.
  Write("L4.TXT", Prefixed("cd").Bytes());
  LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L4.TXT", descriptors_);
  EXPECT_EQ(std::string(GameText(1)), "cd1");
}

// Picture 0 is the writer's default 20 by 10 and picture 1 is a 30 by 8 gradient. Mode 8 keeps
// those sizes and mode 1 doubles them, and bytesLeft counts from the picture's offset up to the
// table at 4773.
TEST_F(LanguageFileTest, PicturesBecomeDescriptorsDoubledInTheLowResolutionMode) {
  InstalledScreen screen(640, 480);
  LanguageFileWriter file;
  file.Picture(1, Gradient(30, 8));
  Write("L0.TXT", file.Bytes());
  for (const uint16_t mode : {uint16_t{8}, uint16_t{1}}) {
    SCOPED_TRACE(mode);
    ScreenMode = mode;
    // The scale is 2 in mode 1 and 1 in mode 8. The pixel checks divide the drawing position by
    // it, so in mode 1 the gradient's last pixel lands at (50 + 29, 25 + 7), and the pixel one
    // column further right stays 0.
    const int size = mode == 1 ? 2 : 1;
    // The load by number leaves the pictures alone.
    LoadLanguageTexts(0);
    EXPECT_EQ(descriptors_[0].data, nullptr);
    EXPECT_EQ(pictures_[0], 0xEE);

    LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L0.TXT", descriptors_);
    EXPECT_EQ(tabStart_, pictures_.data() + 4773);
    EXPECT_EQ(tabEnd_, pictures_.data() + 4785);
    EXPECT_EQ(descriptors_[0].width, 20 * size);
    EXPECT_EQ(descriptors_[0].height, 10 * size);
    EXPECT_EQ(descriptors_[1].width, 30 * size);
    EXPECT_EQ(descriptors_[1].height, 8 * size);
    EXPECT_EQ(descriptors_[1].data, pictures_.data() + file.PictureOffset(1));
    EXPECT_EQ(descriptors_[1].bytesLeft, 4773 - file.PictureOffset(1));
    // The engine draws what the writer wrote.
    screen.target.Fill(0);
    DrawSprite(100, 50, descriptors_[1], 1);
    EXPECT_EQ(screen.target.at(100 / size + 29, 50 / size + 7), 1 + (29 + 7 * 7) % 200);
    EXPECT_EQ(screen.target.at(100 / size + 30, 50 / size + 7), 0);
    // Resetting the buffer and descriptors lets the second mode's by-number check again see
    // untouched pictures.
    std::fill(pictures_.begin(), pictures_.end(), 0xEE);
    descriptors_[0] = descriptors_[1] = {};
  }
}

// An offset of 5000 lies past the table start at 4773, so picture 1 gets null data and a size of 0
// by 0, while picture 0 and the texts still load. An offset of 4772 leaves 4773 minus 4772, which
// is 1 byte.
TEST_F(LanguageFileTest, APictureOffsetPastTheRowsGivesAnEmptyPicture) {
  LanguageFileWriter file;
  file.TabEntry(1, 5000, 30, 8);
  Write("L0.TXT", file.Bytes());
  LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L0.TXT", descriptors_);
  EXPECT_EQ(descriptors_[0].width, 20);
  EXPECT_EQ(descriptors_[1].data, nullptr);
  EXPECT_EQ(descriptors_[1].width, 0);
  EXPECT_EQ(descriptors_[1].height, 0);
  EXPECT_EQ(AllTexts(), Numbered("t"));
  // The last byte of the rows as an offset: a picture of one byte that ends there.
  file.TabEntry(1, 4772, 30, 8);
  Write("L0.TXT", file.Bytes());
  LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L0.TXT", descriptors_);
  EXPECT_EQ(descriptors_[1].bytesLeft, 1u);
}

// Alternating two languages three times checks that each load replaces the previous texts
// completely.
TEST_F(LanguageFileTest, ReloadsReplaceTheBlockAndClearEmptiesEveryText) {
  Write("L0.TXT", Prefixed("a").Bytes());
  Write("L1.TXT", Prefixed("b").Bytes());
  // Every load replaces the block; LeakSanitizer sees any block that is not freed.
  for (int round = 0; round < 3; ++round) {
    LoadLanguageTexts(0);
    EXPECT_EQ(AllTexts(), Numbered("a"));
    LoadLanguageFile(tabStart_, tabEnd_, pictures_.data(), "L1.TXT", descriptors_);
    EXPECT_EQ(AllTexts(), Numbered("b"));
  }
  ClearGameTexts();
  EXPECT_EQ(AllTexts(), std::vector<std::string>(kGameTextCount));
}

}  // namespace
