// Folders whose index and texts disagree: each opens with the records that are sound, says how
// many it could not read, shows those without a text and is neither overwritten nor packed
// away.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "folders/folder_entry.h"
#include "folders/received_folder.h"
#include "folders/visit_folders.h"
#include "storage/record_layout.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

constexpr int kHeader = 242;
constexpr int kRecord = 265;

FtiRecord header_of(const char* subject) {
  FtiRecord h;
  std::strcpy(h.from, "Sysop");
  std::strcpy(h.to, "Demo User");
  std::strcpy(h.subject, subject);
  std::strcpy(h.date, "05 Jan 24  10:00:00");
  return h;
}

// A received folder of three saved messages "one", "two", "three"; `damage` then changes the
// index (`rdx`) or the texts (`rdt`) as a crash or a bad disk would.
struct Damage {
  const char* what;
  std::function<void(std::string& rdx, std::string& rdt)> damage;
  uint32_t unreadable;  // records reported
  uint32_t count;       // records the folder opens with
  int unsound_record;   // the record shown without text; -1 none
};

std::string record_of(const std::string& rdx, int n) {
  return rdx.substr(kHeader + n * kRecord, kRecord);
}

void put32(std::string& bytes, std::size_t at, uint32_t value) {
  put_le32(reinterpret_cast<uint8_t*>(bytes.data() + at), value);
}
uint32_t get32(const std::string& bytes, std::size_t at) {
  return get_le32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

TEST(FolderDamage, SoundRecordsOpenTheRestIsReportedAndKept) {
  const Damage cases[] = {
      {"texts cut inside the last message",
       [](std::string& rdx, std::string& rdt) {
         rdt.resize(get32(rdx, kHeader + 2 * kRecord + 170) + 20);
       },
       1, 3, 2},
      {"a record pointing past the end of the texts",
       [](std::string& rdx, std::string&) { put32(rdx, kHeader + kRecord + 170, 0x00100000); }, 1,
       3, 1},
      {"a record with a wrong length",
       [](std::string& rdx, std::string&) {
         put32(rdx, kHeader + 170 + 4, get32(rdx, kHeader + 174) - 7);
       },
       1, 3, 0},
      {"a record pointing into the middle of another entry",
       [](std::string& rdx, std::string&) {
         put32(rdx, kHeader + kRecord + 170, get32(rdx, kHeader + kRecord + 170) + 3);
       },
       1, 3, 1},
      {"an index cut inside its last record (its count says three)",
       [](std::string& rdx, std::string&) { rdx.resize(kHeader + 2 * kRecord + 100); }, 1, 2, -1},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string name = dir.file("MYBBS");
    dir.write("PACKET.DAT", " one\r two\r three\r");
    {
      RecordFile folder(FolderLayout::kReceived);
      ASSERT_EQ(rf_create(folder, name, "Default"), 1);
      const File text = File::open(dir.file("PACKET.DAT").c_str(), kOpenRead);
      const char* subjects[] = {"one", "two", "three"};
      for (int i = 0; i < 3; ++i) {
        ReceivedMessage m;
        m.header = header_of(subjects[i]);
        m.text = text.get();
        m.header.text_offset = static_cast<uint32_t>(
            std::string(" one\r two\r three\r").find(std::string(" ") + subjects[i]));
        m.header.text_length = static_cast<uint32_t>(std::strlen(subjects[i]) + 2);
        ASSERT_EQ(save_to_received(folder, m, "PACKET"), 1);
      }
    }
    std::string rdx = dir.read("MYBBS.rdx"), rdt = dir.read("MYBBS.rdt");
    c.damage(rdx, rdt);
    dir.write("MYBBS.rdx", rdx);
    dir.write("MYBBS.rdt", rdt);

    {
      RecordFile folder(FolderLayout::kReceived);
      const std::string said = open_or_create_folder(folder, name, "Default");
      ASSERT_TRUE(folder.is_open());
      EXPECT_EQ(said, std::to_string(c.unreadable) + " records of the folder " + name +
                          ".rdx can not be read;they are kept as they are");
      EXPECT_EQ(folder.unsound_records(), c.unreadable);
      ASSERT_EQ(folder.record_count(), c.count);
      for (uint32_t n = 0; n < c.count; ++n) {
        ASSERT_EQ(rf_read(folder, n), kRecord);
        const LoadedEntry e = load_entry(folder, 32767, 31742);
        if (static_cast<int>(n) == c.unsound_record) {
          EXPECT_TRUE(e.unreadable) << n;
          EXPECT_EQ(e.text, "") << n;
        } else {
          EXPECT_FALSE(e.unreadable) << n;
          EXPECT_TRUE(e.complete) << n;
          EXPECT_EQ(e.text.rfind("#! rnews ", 0), 0u) << n;
          EXPECT_NE(e.text.find(n == 0   ? "\n\none\n"
                                : n == 1 ? "\n\ntwo\n"
                                         : "\n\nthree\n"),
                    std::string::npos)
              << n << e.text;
        }
      }
      // Packing would lose the unsound records: the folder stays as it is.
      ASSERT_EQ(rf_read(folder, 0), kRecord);
      folder.set_deleted(true);
      ASSERT_EQ(rf_update(folder, 0), 1);
      const PackResult packed = rf_pack(folder, dir.path());
      EXPECT_FALSE(packed.replaced);
      EXPECT_EQ(packed.unreadable, c.unreadable);
      folder.set_deleted(false);
      ASSERT_EQ(rf_update(folder, 0), 1);
    }
    // Closed again, the folder's texts and records are what they were.
    EXPECT_EQ(dir.read("MYBBS.rdt"), rdt);
    const std::string now = dir.read("MYBBS.rdx");
    for (uint32_t n = 0; n < c.count; ++n)
      EXPECT_EQ(record_of(now, static_cast<int>(n)), record_of(rdx, static_cast<int>(n))) << n;
    EXPECT_EQ(now.substr(0, 10), rdx.substr(0, 10));
  }
}

// A folder that is not one (no signature, a wrong record length, a header cut short) is
// refused and left as it is, never created anew over what is there.
TEST(FolderDamage, AnIndexThatIsNoFolderIsLeftAsItIs) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"signature", [](std::string& rdx) { rdx[3] = 'X'; }},
      {"record length", [](std::string& rdx) { rdx[8] = 7; }},
      {"header cut", [](std::string& rdx) { rdx.resize(100); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    {
      RecordFile folder(FolderLayout::kReceived);
      ASSERT_EQ(rf_create(folder, dir.file("MYBBS"), "Default"), 1);
      ASSERT_EQ(rf_append(folder, "#! rnews 3\nabc", "\n"), 1);
    }
    std::string rdx = dir.read("MYBBS.rdx");
    c.damage(rdx);
    dir.write("MYBBS.rdx", rdx);
    const std::string rdt = dir.read("MYBBS.rdt");
    {
      RecordFile folder(FolderLayout::kReceived);
      const std::string said = open_or_create_folder(folder, dir.file("MYBBS"), "Default");
      EXPECT_FALSE(folder.is_open());
      EXPECT_NE(said.find("can not be opened;it is left as it is"), std::string::npos) << said;
    }
    EXPECT_EQ(dir.read("MYBBS.rdx"), rdx);
    EXPECT_EQ(dir.read("MYBBS.rdt"), rdt);
  }
}

}  // namespace
}  // namespace kelpo
