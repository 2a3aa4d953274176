// SOUND.DAT banks: raw and packed blocks, counts and columns, and damaged files that must
// fail the bank (so the start-up steps the quality down) without a read outside a buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/sound_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Loads `bank` of the file `writer` makes at quality 822 (column 3); true when it failed.
bool Load(SoundTree& tree, const SoundDatWriter& writer, uint8_t bank = 0) {
  // Writing the file comes first, then the quality, so every call reads a fresh SOUND.DAT. The
  // test files place their banks in column 3 because 822 selects that column.
  writer.Write(tree.SoundDat());
  SoundQualityCode = 822;
  return LoadSoundBank(bank);
}

void ExpectEntriesAreTheImages(const SoundDatBank& bank) {
  // For a bank of 5 samples the count must be 6. The one extra entry is the zero record checked
  // after the loop.
  ASSERT_EQ(SoundBankSampleCount, int32_t(bank.samples.size()) + 1);
  for (size_t i = 0; i < bank.samples.size(); ++i) {
    const SoundBankEntry& entry = SoundBank.entries[i];
    EXPECT_STREQ(entry.name, bank.samples[i].name.c_str());
    ASSERT_NE(entry.image, nullptr);
    // The extent may run past the image, so only the image's own bytes are compared.
    ASSERT_GE(entry.extent, bank.samples[i].image.size());
    EXPECT_EQ(std::memcmp(entry.image, bank.samples[i].image.data(), bank.samples[i].image.size()),
              0);
  }
  // kept: the count takes in the table header, so one zero record follows the last entry.
  const SoundBankEntry& zero = SoundBank.entries[bank.samples.size()];
  EXPECT_STREQ(zero.name, "");
  EXPECT_EQ(zero.image, SoundBankData.data());
}

TEST(SoundBankTest, LoadsRawAndPackedBanksOfTheQualitysColumn) {
  struct Case {
    const char* name;
    bool packData, packTable;
  };
  for (const Case& c : {Case{"raw", false, false}, Case{"packed data", true, false},
                        Case{"packed table", false, true}, Case{"both packed", true, true}}) {
    SCOPED_TRACE(c.name);
    SoundTree tree;
    SoundDatBank bank = ShortBank(5, 300);
    bank.tag = "DAYBANK";
    bank.packData = c.packData;
    bank.packTable = c.packTable;
    SoundDatWriter writer;
    // Column 3 holds ShortBank(2) as bank 0 and the tagged bank as bank 1. Loading bank 1 must
    // therefore skip both the column-0 bank and the first column-3 bank.
    writer.Bank(0, ShortBank(1)).Bank(3, ShortBank(2)).Bank(3, bank);
    ASSERT_FALSE(Load(tree, writer, 1));
    EXPECT_EQ(std::string(SoundBank.tag, 7), "DAYBANK");
    ExpectEntriesAreTheImages(bank);
    // soundBank records the bank that is loaded now. The damaged-file cases expect it to read 0xFF
    // after a failure.
    EXPECT_EQ(FrontEndData.soundBank, 1);
    // The preference slot must equal the size of the buffer that holds the bank just loaded.
    EXPECT_EQ(AilPreferences[19], int32_t(SoundBankData.size()));
  }
}

TEST(SoundBankTest, ALargerSecondBankGrowsTheBufferAndTheSameBankIsNotReloaded) {
  SoundTree tree;
  const SoundDatBank small = ShortBank(2, 16);
  const SoundDatBank large = ShortBank(6, 5000);
  SoundDatWriter writer;
  writer.Bank(3, small).Bank(3, large);
  ASSERT_FALSE(Load(tree, writer, 0));
  const size_t first = SoundBankData.size();
  ASSERT_FALSE(LoadSoundBank(1));
  // The 6 × 5000-byte bank needs more room than the 2 × 16-byte bank, so the buffer has to grow.
  EXPECT_GT(SoundBankData.size(), first);
  ExpectEntriesAreTheImages(large);
  // The same bank again: nothing read (the file may even be gone).
  std::filesystem::remove(tree.SoundDat());
  // Asking again for the loaded bank succeeds with the file gone, so nothing is read. Bank 0 then
  // fails because it would have to be read.
  EXPECT_FALSE(LoadSoundBank(1));
  EXPECT_TRUE(LoadSoundBank(0));
}

TEST(SoundBankTest, CountStopsAt95Entries) {
  SoundTree tree;
  SoundDatWriter writer;
  writer.Bank(3, ShortBank(96, 8));
  // 32 + 96 x 32 bytes is 3,104: the table fits, the count stops at 95.
  ASSERT_FALSE(Load(tree, writer));
  EXPECT_EQ(SoundBankSampleCount, 95);
  // The 95th entry, at index 94, is S95.WAV. The 96th sample gets no entry.
  EXPECT_STREQ(SoundBank.entries[94].name, "S95.WAV");
}

TEST(SoundBankTest, DamagedFilesFailTheBankWithALogLine) {
  struct Case {
    const char* name;
    std::function<void(SoundDatWriter&)> make;
    const char* why;
  };
  // Every damaged case starts from a sound 3-sample bank of 40-byte ramps in column 3 and changes
  // one field before the writer lays it out.
  auto damaged = [](std::function<void(SoundDatBank&)> damage) {
    return [damage](SoundDatWriter& w) {
      SoundDatBank bank = ShortBank(3, 40);
      damage(bank);
      w.Bank(3, bank);
    };
  };
  const std::vector<Case> cases = {
      {"bank beyond the count", [](SoundDatWriter& w) { w.Bank(2, ShortBank(1)); }, "no such bank"},
      {"count claims a bank the directory lacks", [](SoundDatWriter& w) { w.Count(3, 5); },
       "bank entry outside the file"},
      {"absent column", [](SoundDatWriter& w) { w.Bank(3, ShortBank(1)).Absent(3, 0); },
       "column absent"},
      {"lying RNC length", damaged([](SoundDatBank& b) {
         b.packData = true;
         // 0x7FFFFFF is 134,217,727, which is above 64 MiB (67,108,864). The claimed length is
         // refused before any buffer is sized from it.
         b.packedUnpackedSizeLie = 0x7FFFFFF;
       }),
       "larger than 64 MiB"},
      {"RNC length a little long", damaged([](SoundDatBank& b) {
         b.packData = true;
         // A claimed length of 1,000 passes the size limit, so this failure must come from the
         // unpacking itself.
         b.packedUnpackedSizeLie = 1000;
       }),
       "damaged"},
      {"data offset past the end", damaged([](SoundDatBank& b) { b.dataOffsetField = 1u << 30; }),
       "outside the file"},
      {"data size past the end", damaged([](SoundDatBank& b) { b.dataSizeField = 0x7FFFFFF; }),
       "larger than 64 MiB"},
      {"table offset past the end",
       damaged([](SoundDatBank& b) { b.tableOffsetField = 0xFFFFFFF0u; }), "outside the file"},
      {"table of 3,105 bytes",
       damaged([](SoundDatBank& b) { b.extraTableBytes.assign(3105 - 32 - 3 * 32, 0); }), "3,104"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundTree tree;
    ScopedLogCapture log;
    SoundDatWriter writer;
    c.make(writer);
    // The capture may hold other lines. A case passes only when a single line carries both the
    // bank-0 prefix and the case's reason.
    EXPECT_TRUE(Load(tree, writer, 0));
    EXPECT_EQ(FrontEndData.soundBank, 0xFF);
    bool logged = false;
    for (const std::string& line : log.sink().Lines()) {
      logged = logged || (line.find("sound bank 0 not loaded") != std::string::npos &&
                          line.find(c.why) != std::string::npos);
    }
    EXPECT_TRUE(logged);
  }
}

TEST(SoundBankTest, ADamagedBankStepsTheStartUpDownAndBadEntryOffsetsHaveNoImage) {
  SoundTree tree;
  SoundDatBank broken = ShortBank(3, 40);
  // The table comes to 32 + 3 × 32 + 2,977 = 3,105 bytes, one more than the 3,104 limit.
  broken.extraTableBytes.assign(3105 - 32 - 3 * 32, 0);
  SoundDatBank outside = ShortBank(3, 40);
  outside.sampleOffsetField = 1u << 20;
  SoundDatWriter writer;
  // Column 3 holds the bank whose table is too long. Column 2 holds a readable bank whose sample
  // offsets lie 1 MiB out.
  writer.Bank(3, broken).Bank(2, outside);
  tree.StartDigital(writer);
  // Column 3 fails, so the start-up steps down to 1611, which reads column 2.
  EXPECT_EQ(SoundQualityCode, 1611);
  ASSERT_EQ(SoundBankSampleCount, 4);
  for (int i = 0; i < 3; ++i) {
    // An entry whose offset falls outside the data gets a null image. The count of 4 is the 3
    // samples plus the zero record.
    EXPECT_EQ(SoundBank.entries[i].image, nullptr) << i;
  }
  EXPECT_EQ(SoundBank.entries[3].image, SoundBankData.data());  // the zero record
}

TEST(SoundBankTest, ABankLoadClearsEveryHqSignature) {
  SoundTree tree;
  SoundDatWriter writer;
  writer.Bank(3, ShortBank(2)).Bank(3, ShortBank(2));
  tree.StartDigital(writer);
  ASSERT_FALSE(GameSamples.empty());
  // This signature points into the bank buffer. Loading bank 1 refills that buffer, and the load
  // must zero the length and null the source.
  GameSamples[0]->hqSignatureLength = 100;
  GameSamples[0]->hqSource = SoundBankData.data();
  ASSERT_FALSE(LoadSoundBank(1));
  EXPECT_EQ(GameSamples[0]->hqSignatureLength, 0u);
  EXPECT_EQ(GameSamples[0]->hqSource, nullptr);
}

}  // namespace
