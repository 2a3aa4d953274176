/*
 * Tests the shell's file layer against real files in a temporary directory: opening by mode,
 * case-insensitive lookup of backslash or slash paths, directory checks, whole-file reads and
 * writes, sorted listings, DOS wildcard searches and the data-path search under HOME or the
 * executable's folder. Each test builds its own tree with TempDir or GameTree, so no test depends
 * on another's files. Calls that end the process run under ScopedProcessHooks, so the end arrives
 * as a FatalStop the test can catch.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "tests/support/game_tree.h"
#include "tests/support/process_hooks.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads from the current position to the end in 256-byte chunks. The loop stops when fread returns
// 0, which happens at end of file and on a read error alike, so an error shows up only as missing
// bytes.
std::string ReadAll(FILE* f) {
  std::string bytes;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) {
    bytes.append(buf, n);
  }
  return bytes;
}

TEST(FileLayer, OpenModes) {
  TempDir dir;
  const std::string path = dir.Write("DATA/FILE.DAT", "hello");

  FILE* f = myopen(path.c_str(), kOpenRead);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "hello");
  EXPECT_EQ(std::fputc('x', f), EOF) << "mode 512 is read-only";
  std::fclose(f);

  f = myopen(path.c_str(), kOpenCreateRW);  // empties an existing file
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "");
  std::fputs("new", f);
  // A rewind is needed between writing and reading on one stream; the read then sees only the
  // three bytes just written, which shows the old five were discarded.
  std::fseek(f, 0, SEEK_SET);
  EXPECT_EQ(ReadAll(f), "new");
  std::fclose(f);

  // A missing file opened for reading gives nullptr and the process goes on, unlike an unaccepted
  // mode.
  EXPECT_EQ(myopen((dir.str() + "/missing.dat").c_str(), kOpenRead), nullptr);
}

TEST(FileLayer, OtherModesEndTheProcessWithCode1) {
  ScopedProcessHooks hooks;
  // Zero and each of these other values must end the process with code 1 instead of returning a
  // stream.
  for (int mode : {0, 513, 545, 547, 0x8000}) {
    try {
      myopen("/nonexistent", mode);
      ADD_FAILURE() << "mode " << mode << " returned";
    } catch (const FatalStop& e) {
      EXPECT_EQ(e.code, 1);
    }
  }
}

TEST(FileLayer, BackslashPathsAndAnyLetterCase) {
  TempDir dir;
  dir.Write("cd_files/data/levels.dat", "lv");
  // Backslashes and a different letter case on every component: each component is matched against
  // the names on disk ignoring case, and ResolveDataPath gives back the on-disk spelling.
  const std::string dos = dir.str() + "\\CD_Files\\DATA\\LEVELS.DAT";
  FILE* f = myopen(dos.c_str(), kOpenRead);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "lv");
  std::fclose(f);
  EXPECT_EQ(ResolveDataPath(dos), dir.str() + "/cd_files/data/levels.dat");

  // Creating a missing file inside a differently-cased folder lands in that folder.
  f = myopen((dir.str() + "/CD_FILES/DATA/NEW.DAT").c_str(), kOpenCreateRW);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The new file keeps the case given for its own name, NEW.DAT, while the folders above it
  // resolve to their existing lower-case names.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "cd_files/data/NEW.DAT"));
  // An exact name is preferred when several case variants exist.
  dir.Write("cd_files/data/LEVELS.DAT", "exact");
  // With both levels.dat and LEVELS.DAT on disk, the exact-case name must win, so the read gives
  // exact rather than lv.
  f = myopent(dos.c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), "exact");
  std::fclose(f);
}

TEST(FileLayer, AccessAcceptsDirectoriesOnly) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "x");
  // myaccess answers 1 only for a directory and -1 for both a plain file and a missing path;
  // IsDirectory tells those two apart, -1 for a file and 0 for nothing there.
  EXPECT_EQ(myaccess(dir.str().c_str()), 1);
  EXPECT_EQ(myaccess(file.c_str()), -1);
  EXPECT_EQ(myaccess((dir.str() + "/none").c_str()), -1);
  EXPECT_EQ(IsDirectory(dir.str().c_str()), 1);
  EXPECT_EQ(IsDirectory(file.c_str()), -1);
  EXPECT_EQ(IsDirectory((dir.str() + "/none").c_str()), 0);
}

TEST(FileLayer, MkdirAndWholeFileWrite) {
  TempDir dir;
  const std::string sub = dir.str() + "/SAVE";
  // A second mymkdir of the same folder fails with -1 rather than succeeding again.
  EXPECT_EQ(mymkdir(sub.c_str()), 0);
  EXPECT_EQ(mymkdir(sub.c_str()), -1) << "exists already";
  EXPECT_EQ(WriteWholeFile((sub + "/F.BIN").c_str(), "abc", 3), 3);
  EXPECT_EQ(ReadFileBytes(sub + "/F.BIN"), "abc");
  // WriteWholeFile does not create missing parent folders; it returns -1.
  EXPECT_EQ(WriteWholeFile((dir.str() + "/no/such/F.BIN").c_str(), "abc", 3), -1);
  EXPECT_EQ(GetFileSize((sub + "/F.BIN").c_str()), 3u);
  // A missing file reports 0xFFFFFFFF, so it is not mistaken for an empty file of size 0.
  EXPECT_EQ(GetFileSize((sub + "/NONE").c_str()), 0xFFFFFFFFu);
}

TEST(FileLayer, WholeFileReadsStopAtTheirLimit) {
  TempDir dir;
  dir.Write("F.BIN", "abcde");
  dir.Write("EMPTY.BIN", "");
  struct Case {
    const char* name;
    std::size_t limit;
    bool read;
    std::string bytes;
  };
  // "f.bin": any letter case, as every call here.
  const Case cases[] = {
      {"F.BIN", 5, true, "abcde"}, {"f.bin", 5, true, "abcde"},  {"F.BIN", 4, false, ""},
      {"EMPTY.BIN", 0, true, ""},  {"NONE.BIN", 100, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    // The vector starts non-empty, so each case shows that a refused read leaves it empty and a
    // successful one replaces it. Five bytes with limit 4 are refused, while an empty file with
    // limit 0 reads.
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(ReadWholeFile((dir.str() + "/" + c.name).c_str(), bytes, c.limit), c.read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
  }
}

TEST(FileLayer, ListingsAreSortedSkipDotNamesAndStopAt300) {
  TempDir dir;
  // An empty directory and a missing one both list zero names.
  EXPECT_EQ(ListDirectory(dir.str().c_str()).count, 0);
  EXPECT_EQ(ListDirectory((dir.str() + "/none").c_str()).count, 0);
  // 302 files are written in descending order, so a sorted result cannot come from creation order.
  // Only the first 300 by name, f1000 to f1299, are kept, and .hidden is skipped.
  for (int i = 301; i >= 0; --i) {
    dir.Write("f" + std::to_string(1000 + i), "");
  }
  dir.Write(".hidden", "");
  auto listing = std::make_unique<DirectoryListing>(ListDirectory(dir.str().c_str()));
  ASSERT_EQ(listing->count, 300);
  EXPECT_STREQ(listing->names[0], "f1000");
  EXPECT_STREQ(listing->names[299], "f1299");
}

TEST(FileLayer, FindFirstMatchesDosWildcardsInSortedOrder) {
  TempDir dir;
  dir.Write("SAVE/SAVE2.GAM", "22");
  dir.Write("SAVE/save1.gam", "1");
  dir.Write("SAVE/OTHER.TXT", "");
  FindData found;
  // The pattern names the folder save with backslashes although it is SAVE on disk. Results come
  // in byte order, so SAVE2.GAM ('S' is 0x53) comes before save1.gam ('s' is 0x73).
  const intptr_t handle = my_findfirst((dir.str() + "\\save\\SAVE*.GAM").c_str(), &found);
  ASSERT_NE(handle, -1);
  EXPECT_STREQ(found.name, "SAVE2.GAM");
  EXPECT_EQ(found.size, 2u);
  EXPECT_EQ(found.attrib, kFindAttribArchive);
  ASSERT_EQ(my_findnext(handle, &found), 0);
  EXPECT_STREQ(found.name, "save1.gam");
  // -1 marks the end of the results; the handle must still go to my_findclose.
  EXPECT_EQ(my_findnext(handle, &found), -1);
  EXPECT_EQ(my_findclose(handle), 0);
  // With no match, my_findfirst itself returns -1 and gives no handle to close.
  EXPECT_EQ(my_findfirst((dir.str() + "/SAVE/*.XYZ").c_str(), &found), -1);
}

TEST(FileLayer, DosWildcardsMatchTheDosWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // DOS rules, not shell globbing: *.* matches a name without a dot, a trailing ? may match
  // nothing, so SAVE?.GAM accepts SAVE.GAM, ? never matches a dot, brackets are plain characters,
  // and letter case is ignored.
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", "SAVE1.GAM", true},
      {"*.*", ".hidden", true},
      {"*", "SAVE1.GAM", true},
      {"*.GAM", "save1.gam", true},
      {"*.GAM", "SAVE1.GAMX", false},
      {"SAVE?.GAM", "SAVE1.GAM", true},
      {"SAVE?.GAM", "SAVE.GAM", true},
      {"SAVE?.GAM", "SAVE12.GAM", false},
      {"SAVE??.GAM", "SAVE1.GAM", true},
      {"FILE?", "FILE", true},
      {"FILE?", "FILE.X", false},
      {"?", ".", false},
      {"A?B", "A.B", false},
      {"A?B", "AXB", true},
      {"[A].DAT", "[a].dat", true},
      {"[AB].DAT", "A.DAT", false},
      {"LEVEL]", "level]", true},
      {"MAP*.DAT", "MAP.DAT", true},
      {"MAP*.DAT", "MAP12.DAT", true},
      {"MAP*.DAT", "MAP12.TAB", false},
      {"*1*", "SAVE1.GAM", true},
      {"", "", true},
      {"", "A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(DataPathSearch, HomeBeforeExeFolderAndNoRootPaths) {
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  // With HOME set, the folder is found under the game tree's root. An absolute path comes back
  // unchanged without any check that it exists.
  EXPECT_EQ(FindDataFile("GLOAMRE"), tree.root() + "/GLOAMRE");
  EXPECT_EQ(FindDataFile("/absolute/that/does/not/exist"), "/absolute/that/does/not/exist");
  EXPECT_EQ(FindDataFileIn("GLOAMRE", "CDATA", "TMAPS0-0.DAT"),
            tree.root() + "/GLOAMRE/CDATA/TMAPS0-0.DAT");
  // A folder that is not found gives failure, never a path at the file-system root.
  EXPECT_EQ(FindDataFile("NOSUCHFOLDER"), "");
  EXPECT_EQ(FindDataFileIn("NOSUCHFOLDER", "CDATA", "X"), "");
  EXPECT_EQ(BufferOutPath("shot.bmp"), "");
  EXPECT_EQ(SaveGamePath("NOSUCHFOLDER", 3), "");
  // SaveGamePath finds the folder only once its SAVE subfolder exists, so the .keep file is
  // written first. The slot number then appears in the file name as SAVE3.GAM.
  tree.Write("GLOAMRE/SAVE/.keep", "");
  EXPECT_EQ(SaveGamePath("GLOAMRE", 3), tree.root() + "/GLOAMRE/SAVE/SAVE3.GAM");
}

TEST(DataPathSearch, LowerCaseInstallIsFound) {
  // An install whose names are all lower case must still be found through the upper-case names the
  // callers use, and the path returned must open.
  GameTree tree({.lowerCaseNames = true});
  ScopedEnv home("HOME", tree.home().c_str());
  const std::string marker = FindDataFileIn("GLOAMRE", "CDATA", "TMAPS0-0.DAT");
  ASSERT_FALSE(marker.empty());
  FILE* f = myopen(marker.c_str(), kOpenRead);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

TEST(DataPathSearch, WithoutHomeOnlyTheExeFolderIsSearched) {
  GameTree tree;
  // With HOME unset, only the executable's folder is tried. GLOAMRE is not there, and "." resolves
  // to that folder joined with "/.".
  ScopedEnv home("HOME", nullptr);
  EXPECT_EQ(FindDataFile("GLOAMRE"), "");
  EXPECT_FALSE(GetExeDirectory().empty());
  EXPECT_EQ(FindDataFile("."), GetExeDirectory() + "/.");
}

}  // namespace
