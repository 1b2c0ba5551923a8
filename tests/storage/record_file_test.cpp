#include "storage/record_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::le16;
using test::le32;
using test::text_at;

const uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

class RecordFileTest : public ::testing::Test {
 protected:
  std::string name(const char* n = "MYBBS") const { return dir_.file(n); }
  std::string read(const std::string& file) const { return dir_.read(file); }

  // Appends entries "text 1", "text 2", ... as received-layout records.
  static void fill(RecordFile& rf, int count) {
    for (int i = 1; i <= count; ++i) {
      std::memset(rf.record(), 0, kReceivedRecordSize);
      const std::string text = "text " + std::to_string(i);
      ASSERT_EQ(rf_append(rf, text, "\n"), 1);
    }
  }

  test::TempDir dir_;
};

TEST_F(RecordFileTest, HeadersOfBothLayoutsAreByteExact) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 3);
    // The count reaches the disk when the folder is closed.
    EXPECT_EQ(le32(bytes(read("MYBBS.rdx")) + 10), 0u);
    rf_close(rf);
  }
  const std::string rdx = read("MYBBS.rdx");
  ASSERT_EQ(rdx.size(), 242u + 3 * 265u);
  const uint8_t* h = bytes(rdx);
  EXPECT_EQ(le16(h), 0);
  EXPECT_EQ(std::string(rdx.data() + 2, 4), std::string("KPE\0", 4));
  EXPECT_EQ(le16(h + 6), 242);
  EXPECT_EQ(le16(h + 8), 265);
  EXPECT_EQ(le32(h + 10), 3u);
  EXPECT_EQ(text_at(h + 14, 100), "Default");
  for (int i = 114; i < 242; ++i) ASSERT_EQ(h[i], 0) << i;
  // The record points at its entry; the trailer after it is not counted.
  const uint8_t* second = h + 242 + 265;
  EXPECT_EQ(le32(second + 170), 7u);
  EXPECT_EQ(le32(second + 174), 6u);
  EXPECT_EQ(read("MYBBS.rdt"), "text 1\ntext 2\ntext 3\n");

  {
    RecordFile rf(FolderLayout::kSent);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    ASSERT_EQ(rf_append(rf, "Date: x\n\nhello"), 1);
  }
  const std::string idx = read("MYBBS.idx");
  ASSERT_EQ(idx.size(), 238u + 126u);
  const uint8_t* s = bytes(idx);
  EXPECT_EQ(le16(s + 2), 238);
  EXPECT_EQ(le16(s + 4), 126);
  EXPECT_EQ(le32(s + 6), 1u);
  EXPECT_EQ(text_at(s + 10, 100), "Default");
  EXPECT_EQ(le32(s + 238 + 114), 0u);
  EXPECT_EQ(le32(s + 238 + 118), 14u);
  // A 4-byte big-endian length before each message.
  EXPECT_EQ(read("MYBBS.dat"), std::string("\0\0\0\x0e", 4) + "Date: x\n\nhello");
}

TEST_F(RecordFileTest, ReadsRecordsAndTextsBackAndRefusesWhatIsNotAFolder) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Global"), 1);
    fill(rf, 2);
    EXPECT_EQ(rf_append(rf, ""), 0);  // an empty text makes no record
  }
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(rf, name()), 1);
  EXPECT_EQ(rf.record_count(), 2u);
  EXPECT_STREQ(rf.description(), "Global");
  EXPECT_EQ(rf_read(rf, 1), 265);
  char text[64];
  EXPECT_EQ(rf_read_text(rf, text, sizeof text), 6);
  EXPECT_STREQ(text, "text 2");
  EXPECT_EQ(rf_read_text(rf, text, 3), 3);
  rf.record()[0] = 1;
  EXPECT_EQ(rf_read(rf, 2), 0);  // past the end: a zeroed record
  EXPECT_EQ(rf.record()[0], 0);
  rf.set_deleted(true);
  EXPECT_EQ(rf_update(rf, 2), 0);
  rf_close(rf);

  // Bytes 2 to 5 must be the signature; a wrong record length would misplace every field.
  for (int at : {2, 8}) {
    std::string damaged = read("MYBBS.rdx");
    damaged[at] ^= 0x20;
    dir_.write("BAD.rdx", damaged);
    dir_.write("BAD.rdt", read("MYBBS.rdt"));
    RecordFile bad(FolderLayout::kReceived);
    EXPECT_EQ(rf_open(bad, name("BAD")), 0) << at;
    EXPECT_FALSE(bad.is_open());
  }
  RecordFile missing(FolderLayout::kSent);
  EXPECT_EQ(rf_open(missing, name("NONE")), 0);
}

TEST_F(RecordFileTest, PackingRemovesKilledRecordsAndRenumbers) {
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
  fill(rf, 3);
  ASSERT_EQ(rf_read(rf, 1), 265);
  rf.set_deleted(true);
  ASSERT_EQ(rf_update(rf, 1), 1);

  const PackResult packed = rf_pack(rf, dir_.path());
  EXPECT_TRUE(packed.replaced);
  EXPECT_EQ(packed.retained, 2u);
  EXPECT_EQ(packed.removed, 1u);
  ASSERT_TRUE(rf.is_open());
  ASSERT_EQ(rf.record_count(), 2u);
  char text[16];
  for (uint32_t n = 0; n < 2; ++n) {
    ASSERT_EQ(rf_read(rf, n), 265);
    EXPECT_EQ(le16(rf.record() + 164), n + 1);
    rf_read_text(rf, text, sizeof text);
    EXPECT_STREQ(text, n == 0 ? "text 1" : "text 3");
  }
  EXPECT_FALSE(fs::exists(dir_.file("$$$$$$$$.rdx")));
  EXPECT_FALSE(fs::exists(dir_.file("$$$$$$$$.pak")));

  // Nothing to remove: the received folder keeps its files, the sent one is always rewritten.
  const std::string before = read("MYBBS.rdt");
  const PackResult again = rf_pack(rf, dir_.path());
  EXPECT_FALSE(again.replaced);
  EXPECT_EQ(again.retained, 2u);
  EXPECT_EQ(read("MYBBS.rdt"), before);
  EXPECT_FALSE(fs::exists(dir_.file("$$$$$$$$.rdt")));

  RecordFile sent(FolderLayout::kSent);
  ASSERT_EQ(rf_create(sent, name("SENT"), "Default"), 1);
  ASSERT_EQ(rf_append(sent, "one"), 1);
  const PackResult rewritten = rf_pack(sent, dir_.path());
  EXPECT_TRUE(rewritten.replaced);
  EXPECT_EQ(rewritten.retained, 1u);
  ASSERT_EQ(rf_read(sent, 0), 126);
  EXPECT_EQ(rf_read_text(sent, text, sizeof text), 3);
}

TEST_F(RecordFileTest, AKilledRunLosesNothingItHadWritten) {
  // A run killed after three appends never wrote its count: the next open takes the records
  // back, because their texts are whole.
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 3);
    fs::copy_file(dir_.file("MYBBS.rdx"), dir_.file("KILLED.rdx"));
    fs::copy_file(dir_.file("MYBBS.rdt"), dir_.file("KILLED.rdt"));
  }
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name("KILLED")), 1);
    EXPECT_EQ(rf.record_count(), 3u);
    EXPECT_EQ(rf.recovered_records(), 3u);
    EXPECT_EQ(rf.unsound_records(), 0u);
  }
  EXPECT_EQ(le32(bytes(read("KILLED.rdx")) + 10), 3u);

  // A text file cut short (the record of an append written, its text not): the record stays
  // uncounted; a counted record whose text is gone is kept and reported.
  std::string text = read("MYBBS.rdt");
  dir_.write("MYBBS.rdt", text.substr(0, 10));
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    EXPECT_EQ(rf.record_count(), 3u);
    EXPECT_EQ(rf.unsound_records(), 2u);
  }
  // An index cut inside its records: the count follows the whole records left.
  std::string index = read("MYBBS.rdx");
  dir_.write("MYBBS.rdx", index.substr(0, 242 + 265 + 100));
  dir_.write("MYBBS.rdt", text);
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(rf, name()), 1);
  EXPECT_EQ(rf.record_count(), 1u);
  EXPECT_EQ(rf.unsound_records(), 2u);
}

// Opening and reading a folder writes nothing at close (no count, no wait for the disk); a
// change is written as before.
TEST_F(RecordFileTest, OnlyAChangedFolderIsWrittenAtClose) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 2);
  }
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const char* file : {"MYBBS.rdx", "MYBBS.rdt"})
    fs::last_write_time(dir_.file(file), old_time);
  const std::string index = read("MYBBS.rdx");
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    ASSERT_GT(rf_read(rf, 1), 0);
  }
  for (const char* file : {"MYBBS.rdx", "MYBBS.rdt"})
    EXPECT_EQ(fs::last_write_time(dir_.file(file)), old_time) << file;
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    ASSERT_GT(rf_read(rf, 0), 0);
    rf.set_deleted(true);
    ASSERT_EQ(rf_update(rf, 0), 1);
  }
  EXPECT_NE(fs::last_write_time(dir_.file("MYBBS.rdx")), old_time);
  EXPECT_NE(read("MYBBS.rdx"), index);
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(rf, name()), 1);
  ASSERT_GT(rf_read(rf, 0), 0);
  EXPECT_TRUE(rf.deleted());
  EXPECT_EQ(rf.record_count(), 2u);
}

TEST_F(RecordFileTest, AnUncountedRecordWithoutItsTextNeverComesBack) {
  // Three records, the count on disk saying one, the texts of the other two gone: the open
  // counts one; an append and a close must leave two, not bring back a stale record that the
  // new text now seems to cover.
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 3);
    rf_close(rf);
  }
  std::string index = read("MYBBS.rdx");
  index[10] = 1;
  dir_.write("MYBBS.rdx", index + std::string(30, 'x'));  // and a part of a fourth
  dir_.write("MYBBS.rdt", read("MYBBS.rdt").substr(0, 7));
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    ASSERT_EQ(rf.record_count(), 1u);
    std::memset(rf.record(), 0, kReceivedRecordSize);
    ASSERT_EQ(rf_append(rf, "a longer text than any before", "\n"), 1);
  }
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(rf, name()), 1);
  EXPECT_EQ(rf.record_count(), 2u);
  EXPECT_EQ(rf.recovered_records(), 0u);
  EXPECT_EQ(read("MYBBS.rdx").size(), 242u + 2 * 265u);
}

// Appends that leave their texts to the run's commit: a run killed before it comes back whole at
// the next open, and the commit writes the count.
TEST_F(RecordFileTest, AppendsLeftToTheCommitLoseNothing) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    for (int i = 1; i <= 3; ++i) {
      std::memset(rf.record(), 0, kReceivedRecordSize);
      ASSERT_EQ(rf_append(rf, "#! rnews 6\nBody " + std::to_string(i), "\n", {.commit = false}), 1);
    }
    fs::copy_file(dir_.file("MYBBS.rdx"), dir_.file("KILLED.rdx"));
    fs::copy_file(dir_.file("MYBBS.rdt"), dir_.file("KILLED.rdt"));
    ASSERT_EQ(rf_commit(rf), 1);
    EXPECT_EQ(le32(bytes(read("MYBBS.rdx")) + 10), 3u);
  }
  for (const char* folder : {"MYBBS", "KILLED"}) {
    SCOPED_TRACE(folder);
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name(folder)), 1);
    EXPECT_EQ(rf.record_count(), 3u);
    EXPECT_EQ(rf.unsound_records(), 0u);
  }
}

TEST_F(RecordFileTest, AnInterruptedPackIsFinishedOrDroppedAtTheNextOpen) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 2);
  }
  const std::string old_index = read("MYBBS.rdx");
  // The packed files of a run killed before its commit note: the folder stays as it was.
  dir_.write("$$$$$$$$.rdx", "partial");
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    EXPECT_EQ(rf.record_count(), 2u);
  }
  EXPECT_EQ(read("MYBBS.rdx"), old_index);

  // Killed after the note and the first rename: the open finishes the second one. A note of
  // another folder in the same directory is not this folder's business.
  {
    RecordFile other(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(other, name("$$$$$$$$"), "Default"), 1);
    fill(other, 1);
  }
  dir_.write("$$$$$$$$.pak", name("_kelpo_") + "\nrdx\n");
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    EXPECT_EQ(rf.record_count(), 2u);
  }
  dir_.write("$$$$$$$$.pak", name() + "\nrdx\n");
  fs::remove(dir_.file("MYBBS.rdx"));
  fs::rename(dir_.file("$$$$$$$$.rdx"), dir_.file("MYBBS.rdx"));
  RecordFile rf(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(rf, name()), 1);
  EXPECT_EQ(rf.record_count(), 1u);
  EXPECT_EQ(read("MYBBS.rdt"), "text 1\n");
  EXPECT_FALSE(fs::exists(dir_.file("$$$$$$$$.pak")));
  EXPECT_FALSE(fs::exists(dir_.file("$$$$$$$$.rdt")));
}

TEST_F(RecordFileTest, ADamagedPackNoteLeavesTheFolderAsItWas) {
  {
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_create(rf, name(), "Default"), 1);
    fill(rf, 2);
  }
  const std::string old_index = read("MYBBS.rdx");
  for (const std::string& note :
       {name() + "\n" + std::string(600, 'x') + "\n", std::string(3000, '\x01'), std::string()}) {
    dir_.write("$$$$$$$$.pak", note);
    RecordFile rf(FolderLayout::kReceived);
    ASSERT_EQ(rf_open(rf, name()), 1);
    EXPECT_EQ(rf.record_count(), 2u);
  }
  EXPECT_EQ(read("MYBBS.rdx"), old_index);
}

}  // namespace
}  // namespace kelpo
