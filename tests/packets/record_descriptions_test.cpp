// The record descriptions themselves: every field inside its record, in order, never
// overlapping, and as wide as the memory that holds it; and the QWK header's bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/qwk_fields.h"
#include "packets/reply_index_layout.h"
#include "reader/offline_config.h"

namespace kelpo {
namespace {

// Collects what a description says, to be checked against the record's size.
class LayoutCheck {
 public:
  // describe() calls one of these methods for each field. A non-const reference binds only to its
  // exact type, so a field described with the wrong integer width does not compile, and width and
  // held can be the same constant.
  void u8(int at, uint8_t&) { note(at, 1, 1); }
  void u16(int at, uint16_t&) { note(at, 2, 2); }
  void u32(int at, uint32_t&) { note(at, 4, 4); }
  template <std::size_t N>
  void text(int at, int width, char (&)[N]) {
    // NUL-terminated within its width, or held with one byte more for the terminator.
    note(at, width, static_cast<int>(N) == width + 1 ? width : static_cast<int>(N));
  }
  // Row i lies i widths behind the first: rows of width 13 at 100 are noted at 100, 113 and so on,
  // each checked like a single text.
  template <std::size_t R, std::size_t N>
  void texts(int at, int width, char (&f)[R][N]) {
    for (std::size_t i = 0; i < R; ++i) text(at + static_cast<int>(i) * width, width, f[i]);
  }
  template <std::size_t N>
  void blank_text(int at, int width, char (&)[N]) {
    // Here the extra byte for the terminator is required: a width of 25 needs char[26], and
    // char[25] is noted as 24 and reported.
    note(at, width, static_cast<int>(N) - 1);
  }
  template <std::size_t N>
  void bytes(int at, uint8_t (&)[N]) {
    // The width comes from the array itself, so only the place of such a field can be wrong.
    note(at, static_cast<int>(N), static_cast<int>(N));
  }

  // Compares each field with the end of the one noted before it, so a description must go by
  // rising offsets. After a field at 10 of width 4, one at 12 is reported. Gaps are not; covered()
  // reveals those.
  std::vector<std::string> faults(int size) const {
    std::vector<std::string> out;
    int end = 0;
    for (const Field& f : fields_) {
      const std::string where = "field at " + std::to_string(f.at);
      if (f.at < end) out.push_back(where + " overlaps the one before");
      if (f.at + f.width > size) out.push_back(where + " runs past the record");
      if (f.width != f.held) out.push_back(where + " is not as wide as its memory");
      end = f.at + f.width;
    }
    return out;
  }
  // The plain sum of widths equals the number of bytes named only as long as faults() finds no
  // overlap.
  int covered() const {
    int n = 0;
    for (const Field& f : fields_) n += f.width;
    return n;
  }

 private:
  struct Field {
    int at, width, held;
  };
  void note(int at, int width, int held) { fields_.push_back({at, width, held}); }
  std::vector<Field> fields_;
};

// Record cannot be deduced and must be given by the caller. The result may outlive r because it
// keeps numbers and no references.
template <class Record>
LayoutCheck checked() {
  Record r{};
  LayoutCheck v;
  describe(v, r);
  return v;
}

TEST(RecordDescriptions, FieldsLieInOrderInsideTheirRecords) {
  struct Case {
    const char* record;
    LayoutCheck check;
    int size;
    int covered;  // bytes named by a field; the rest is carried raw or written as padding
  };
  // The QWK header's 125 leaves bytes 125 to 127 of its 128 unnamed. A field added to or dropped
  // from a description changes its sum and needs a new figure here.
  const Case cases[] = {
      {"InfHeader", checked<InfHeader>(), kInfHeaderSize, 975},
      {"AreaInfo", checked<AreaInfo>(), kAreaInfoSize, kAreaInfoSize},
      {"MixRecord", checked<MixRecord>(), kMixRecordSize, kMixRecordSize},
      {"AreaEntry", checked<AreaEntry>(), kAreaEntrySize, kAreaEntrySize},
      {"FtiRecord", checked<FtiRecord>(), kFtiRecordSize, kFtiRecordSize},
      {"XtiRecord", checked<XtiRecord>(), kXtiRecordSize, kXtiRecordSize},
      {"ReplyIndexHeader", checked<ReplyIndexHeader>(), kReplyIndexHeaderSize,
       kReplyIndexHeaderSize},
      {"StoredReply", checked<StoredReply>(), kStoredReplyInternetSize, kStoredReplyInternetSize},
      {"QwkHeader", checked<QwkHeader>(), kQwkBlockSize, 125},
      {"OfflineConfigHeader", checked<OfflineConfigHeader>(), kOfflineConfigHeaderSize,
       kOfflineConfigHeaderSize},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.check.faults(c.size), std::vector<std::string>{}) << c.record;
    EXPECT_EQ(c.check.covered(), c.covered) << c.record;
  }
}

TEST(RecordDescriptions, PlacesTakenFromTheDescriptions) {
  // constexpr makes the compiler work out the places, so field_of must remain usable in constant
  // expressions.
  constexpr FieldSpan slot = field_of(&InfHeader::archiver_slot);
  constexpr FieldSpan creator = field_of(&InfHeader::creator);
  constexpr FieldSpan rows = field_of(&InfHeader::readerfiles);
  EXPECT_EQ(slot.offset, 1038);
  EXPECT_EQ(slot.width, 1);
  EXPECT_EQ(creator.offset, 66);
  EXPECT_EQ(creator.end(), 76);
  // The rows are taken as one span: 1 + 65 = 66, just where creator begins.
  EXPECT_EQ(rows.offset, 1);
  EXPECT_EQ(rows.width, 65);
  // The longer form of the record only appends: its extra texts start where the shorter one ends.
  EXPECT_EQ(field_of(&StoredReply::internet_texts).offset, kStoredReplySize);
}

TEST(QwkHeaderLayout, FieldsAtTheirOffsetsBothWays) {
  // The filler marks bytes that no field covers; after the calls below it remains only at 125 to
  // 127.
  std::string b(128, 'x');
  auto put = [&](std::size_t at, const std::string& text) { b.replace(at, text.size(), text); };
  put(0, "*");
  put(1, "1234   ");
  put(8, "01-05-96");
  put(16, "13:45");
  put(21, "SAM SYSOP                ");
  // The explicit length of 9 is needed, since a string built from the bare literal would stop at
  // the NUL and lose "USER".
  put(46, std::string("DEMO\0USER", 9) + std::string(16, ' '));  // a NUL ends the text
  put(71, "Subject with blanks      ");
  put(96, "PASSWORD    ");
  put(108, "4321    ");
  put(116, "3     ");
  b[122] = static_cast<char>(225);
  b[123] = 0x11;
  b[124] = 0x01;
  const QwkHeader h = qwk_header_from_bytes(reinterpret_cast<const uint8_t*>(b.data()));
  struct Text {
    const char* field;
    const char* got;
    const char* want;
  };
  // Trailing blanks survive reading; only the NUL shortens a text, so "from" ends at "DEMO".
  for (const Text& t : std::vector<Text>{{"number", h.number, "1234   "},
                                         {"date", h.date, "01-05-96"},
                                         {"time", h.time, "13:45"},
                                         {"to", h.to, "SAM SYSOP                "},
                                         {"from", h.from, "DEMO"},
                                         {"subject", h.subject, "Subject with blanks      "},
                                         {"password", h.password, "PASSWORD    "},
                                         {"reference", h.reference, "4321    "},
                                         {"blocks", h.blocks, "3     "}})
    EXPECT_STREQ(t.got, t.want) << t.field;
  EXPECT_EQ(h.status, '*');
  EXPECT_EQ(h.active, 225);
  // Low byte first: 0x11 and 0x01 give 0x0111, which is 273.
  EXPECT_EQ(h.conference, 0x0111);
  EXPECT_EQ(qwk_number(h.blocks), 3);

  // Written back: texts padded with blanks, the bytes no field names blank too.
  const auto out = qwk_header_bytes(h);
  // Two places differ from the input: what followed the NUL in the name becomes blanks, and so
  // does the filler at the end.
  std::string want = b;
  want.replace(46, 25, "DEMO" + std::string(21, ' '));
  want.replace(125, 3, "   ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.size()), want);
}

}  // namespace
}  // namespace kelpo
