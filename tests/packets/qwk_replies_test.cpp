/*
 * Exercises the conversion between a stored reply index, whose records name separate text files,
 * and a QWK reply file of 128-byte blocks, in both directions and then as a round trip. The
 * fixture makes a temporary directory current, so that the relative names in the records and calls
 * resolve there. Tests of the writing side put the texts and the index in place first, because
 * write_qwk_replies reads the texts by name and deletes those it has written. Its output is cut
 * apart again by following the block counts, while the reading side is checked through the index
 * and the numbered text files it leaves.
 */
#include "packets/qwk_replies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/reply_index_layout.h"
#include "platform/clock.h"
#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// The padding blanks stay in the result, so expected values must carry them too, as in "17     "
// for a width of 7.
std::string field(const std::string& block, std::size_t at, std::size_t width) {
  return block.substr(at, width);
}

// resize cuts as well as pads, so the result has exactly the given width even for a longer text.
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

// Whatever LocalTime holds below the minute stays zero. The QWK time field has room for hours and
// minutes only, so such a stamp can come back unchanged from a round trip.
int64_t epoch(int year, int month, int day, int hour, int minute) {
  LocalTime t{};
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return epoch_of_local(t);
}

// strcpy checks no length: each argument must fit its StoredReply array together with the
// terminator. Flags and reply_to are left for the caller to set.
StoredReply reply(const char* to, const char* subject, const char* area, const char* file) {
  StoredReply r;
  std::strcpy(r.from, "Demo User");
  std::strcpy(r.to, to);
  std::strcpy(r.subject, subject);
  std::strcpy(r.area_tag, area);
  std::strcpy(r.text_file, file);
  r.time_stamp = static_cast<uint32_t>(epoch(1996, 1, 5, 9, 7));
  return r;
}

// The replies are written and read in the current directory, as the reply packer works.
class QwkReplies : public ::testing::Test {
 protected:
  // The old directory has to be noted before the change, or TearDown would have nowhere to return
  // to.
  void SetUp() override {
    previous = fs::current_path();
    fs::current_path(dir.path());
  }
  // Runs before the members are destroyed, so the temporary directory is no longer current when
  // its TempDir goes away.
  void TearDown() override { fs::current_path(previous); }

  void write_index(const std::vector<StoredReply>& replies, const char* name = "MYBBS.upl") {
    Handle h = file_create(name, 0);
    // A failed ASSERT here leaves this helper only; the calling test carries on.
    ASSERT_GE(h, 0);
    ReplyIndexHeader header;
    header.header_length = 256;
    header.record_length = 320;
    ASSERT_EQ(write_reply_index_header(h, header), 1);
    for (std::size_t i = 0; i < replies.size(); ++i)
      ASSERT_EQ(write_stored_reply(h, header, static_cast<int32_t>(i), replies[i]), 1);
    file_close(h);
  }

  // Returns a value, which rules out the ASSERT macros; hence EXPECT and the explicit return when
  // the file does not open.
  std::vector<StoredReply> read_index(const char* name, ReplyIndexHeader& header) {
    std::vector<StoredReply> out;
    Handle h = file_open(name, kOpenRead);
    EXPECT_GE(h, 0);
    if (h < 0) return out;
    EXPECT_EQ(read_reply_index_header(h, header), 1);
    // The number of records follows from the file length: 896 bytes with a header of 256 and
    // records of 320 give 2.
    const int32_t n = stored_reply_count(header, file_length(h));
    for (int32_t i = 0; i < n; ++i) {
      StoredReply r;
      EXPECT_EQ(read_stored_reply(h, header, i, r), 1);
      out.push_back(r);
    }
    file_close(h);
    return out;
  }

  // The messages of a reply file: header block and text, each a string.
  std::vector<std::pair<std::string, std::string>> messages(const std::string& msg) {
    std::vector<std::pair<std::string, std::string>> out;
    // Starts behind the first block, which holds the board id and is no message.
    std::size_t at = 128;
    while (at + 128 <= msg.size()) {
      std::string header = msg.substr(at, 128);
      // The count includes the header block, so "3     " means 256 bytes of text. It must be at
      // least 1 here, or the position would not move forward.
      const int blocks = std::stoi(field(header, 116, 6));
      out.emplace_back(header, msg.substr(at + 128, static_cast<std::size_t>(blocks - 1) * 128));
      at += static_cast<std::size_t>(blocks) * 128;
    }
    // Fails when bytes are left over behind the last message or when a count points past the end.
    EXPECT_EQ(at, msg.size());
    return out;
  }

  test::TempDir dir;
  fs::path previous;
};

TEST_F(QwkReplies, TheReplyFileHoldsEveryReplyInQwkBlocks) {
  StoredReply priv = reply("Sam Sysop", "Private question", "17", "KP000001");
  priv.flags = kReplyPrivate;
  priv.reply_to = 4321;
  StoredReply plain = reply("All", "An answer for everybody!", "0", "KP000002");
  StoredReply empty = reply("All", "Nothing to say", "3", "KP000003");
  // No file of this name is created, which makes it the reply whose text cannot be found.
  StoredReply missing = reply("All", "Text is gone", "3", "KP000004");
  StoredReply escaping = reply("All", "Outside", "3", "../outside");
  dir.write("KP000001", "Line one\r\n\r\nLine three\r\n");
  dir.write("KP000002", std::string(200, 'z') + "\nno line end at the end");
  dir.write("KP000003", "");
  fs::create_directories(dir.path() + "/sub");
  dir.write("sub/outside", "never read");
  // Lies in the current directory under the last part of "../outside". A writer that dropped the
  // directory part would find it and produce a fourth message.
  dir.write("outside", "not this one either");
  write_index({priv, plain, empty, missing, escaping});

  // Leaving out two of the five replies still counts as success.
  ASSERT_EQ(write_qwk_replies("MYBBS.upl", "MYBBS.msg", "MYBBS"), 1);
  const std::string msg = dir.read("MYBBS.msg");
  EXPECT_EQ(msg.substr(0, 128), padded("MYBBS", 128));
  auto got = messages(msg);
  ASSERT_EQ(got.size(), 3u);  // the missing and the unsafe text are left out

  const std::string& h = got[0].first;
  // The status byte carries the private flag: '*' with it, a blank without it, as the second
  // message shows.
  EXPECT_EQ(h[0], '*');
  EXPECT_EQ(field(h, 1, 7), "17     ");
  EXPECT_EQ(field(h, 8, 8), "01-05-96");
  EXPECT_EQ(field(h, 16, 5), "09:07");
  // Both names are written in capitals, while the subject keeps its case.
  EXPECT_EQ(field(h, 21, 25), padded("SAM SYSOP", 25));
  EXPECT_EQ(field(h, 46, 25), padded("DEMO USER", 25));
  EXPECT_EQ(field(h, 71, 25), padded("Private question", 25));
  EXPECT_EQ(field(h, 96, 12), std::string(12, ' '));
  EXPECT_EQ(field(h, 108, 8), "4321    ");
  // "Line one", two line ends and "Line three" make 8 + 2 + 10 = 20 bytes, so one text block plus
  // the header block.
  EXPECT_EQ(field(h, 116, 6), "2     ");
  EXPECT_EQ(static_cast<uint8_t>(h[122]), 225);
  // The area tag "17" is also written as a binary number, low byte first.
  EXPECT_EQ(static_cast<uint8_t>(h[123]), 17);
  EXPECT_EQ(static_cast<uint8_t>(h[124]), 0);
  EXPECT_EQ(field(h, 125, 3), "   ");
  // The empty line keeps its 227; none after the last line.
  EXPECT_EQ(got[0].second, padded("Line one\xE3\xE3Line three", 128));

  EXPECT_EQ(got[1].first[0], ' ');
  // A reply that refers to no message gets a blank reference, not a zero.
  EXPECT_EQ(field(got[1].first, 108, 8), std::string(8, ' '));
  // A bare LF counts as a line end as well: 200 + 1 + 22 = 223 bytes need two text blocks, three
  // with the header.
  EXPECT_EQ(field(got[1].first, 116, 6), "3     ");
  EXPECT_EQ(got[1].second, padded(std::string(200, 'z') + "\xE3no line end at the end", 256));

  // An empty text is a message of the header block alone.
  EXPECT_EQ(field(got[2].first, 116, 6), "1     ");
  EXPECT_EQ(got[2].second, "");

  // Written texts are deleted; the others stay.
  EXPECT_FALSE(fs::exists("KP000001"));
  EXPECT_FALSE(fs::exists("KP000002"));
  EXPECT_FALSE(fs::exists("KP000003"));
  EXPECT_TRUE(fs::exists("sub/outside"));
  EXPECT_TRUE(fs::exists("outside"));
}

TEST_F(QwkReplies, LongLinesAndOddIndexes) {
  dir.write("KPLONG", std::string(3000, 'w') + "\r\nend\r\n");
  write_index({reply("All", "Long", "1", "KPLONG")});
  ASSERT_EQ(write_qwk_replies("MYBBS.upl", "MYBBS.msg", "MYBBS"), 1);
  auto got = messages(dir.read("MYBBS.msg"));
  // The expected text below is split after \xE3 because a hex escape runs on over every hex digit,
  // and the "e" of "end" is one.
  ASSERT_EQ(got.size(), 1u);
  // A long line travels whole: no line end is put into it.
  EXPECT_EQ(got[0].second.substr(0, 3004), std::string(3000, 'w') +
                                               "\xE3"
                                               "end");

  // An index without a whole header holds no replies; a missing one is a failure.
  dir.write("short.upl", std::string(100, 0));
  // 100 bytes are fewer than the 256 of a header, yet the call succeeds and writes the id block
  // alone.
  EXPECT_EQ(write_qwk_replies("short.upl", "S.msg", "S"), 1);
  EXPECT_EQ(dir.read("S.msg"), padded("S", 128));
  EXPECT_EQ(write_qwk_replies("none.upl", "N.msg", "N"), 0);
  EXPECT_FALSE(fs::exists("N.msg"));
}

std::string qwk_reply_block(char status, const std::string& conference, const std::string& to,
                            const std::string& subject, const std::string& ref, int blocks,
                            uint8_t active = 225) {
  // Bytes 123 and 124 stay blank, so a reader that took the area from the binary number instead of
  // the text field would not get the expected tag.
  std::string h(128, ' ');
  h[0] = status;
  // Each replacement is padded to the width it replaces; otherwise the block would change its
  // length and shift the fields behind it.
  h.replace(1, 7, padded(conference, 7));
  h.replace(8, 8, "12-31-99");
  h.replace(16, 5, "23:59");
  h.replace(21, 25, padded(to, 25));
  h.replace(46, 25, padded("DEMO USER", 25));
  h.replace(71, 25, padded(subject, 25));
  h.replace(108, 8, padded(ref, 8));
  h.replace(116, 6, padded(std::to_string(blocks), 6));
  h[122] = static_cast<char>(active);
  return h;
}

TEST_F(QwkReplies, AReplyFileBecomesAnIndexWithTexts) {
  InfHeader inf;
  std::strcpy(inf.login_name, "Demo User");
  std::strcpy(inf.alias_name, "Demo");
  const std::string msg =
      padded("MYBBS", 128) + qwk_reply_block('*', "17", "SAM SYSOP", "Question", "99", 2) +
      padded("one\xE3two\xE3", 128) + qwk_reply_block(' ', "5", "ALL", "Killed", "", 2, 226) +
      padded("killed text", 128) + qwk_reply_block('+', "3", "ALL", "Hello", "", 3) +
      padded(std::string(128, 'a'), 128) + padded("b", 128);
  dir.write("MYBBS.msg", msg);
  ASSERT_EQ(read_qwk_replies("MYBBS.msg", "MYBBS.upl", inf), 1);

  const std::string index = dir.read("MYBBS.upl");
  ASSERT_EQ(index.size(), 256u + 2 * 320u);
  // A zeroed header but for its lengths and the two names.
  for (std::size_t i = 0; i < 256; ++i) {
    // The skipped bytes are the two lengths at 112 to 115, "Demo User" with its NUL at 116 to 125,
    // and "Demo" with its NUL at 160 to 164. The unused rest of the name fields must be zero.
    if ((i >= 112 && i < 116) || (i >= 116 && i < 126) || (i >= 160 && i < 165)) continue;
    EXPECT_EQ(index[i], 0) << "header byte " << i;
  }
  ReplyIndexHeader header;
  auto replies = read_index("MYBBS.upl", header);
  EXPECT_EQ(header.header_length, 256);
  EXPECT_EQ(header.record_length, 320);
  EXPECT_STREQ(header.login_name, "Demo User");
  EXPECT_STREQ(header.alias_name, "Demo");
  ASSERT_EQ(replies.size(), 2u);

  EXPECT_STREQ(replies[0].to, "SAM SYSOP");
  EXPECT_STREQ(replies[0].from, "DEMO USER");
  EXPECT_STREQ(replies[0].subject, "Question");
  EXPECT_STREQ(replies[0].area_tag, "17");
  EXPECT_EQ(replies[0].flags, kReplyPrivate);
  EXPECT_EQ(replies[0].reply_to, 99u);
  // The two-digit year 99 has to be read as 1999.
  EXPECT_EQ(replies[0].time_stamp, static_cast<uint32_t>(epoch(1999, 12, 31, 23, 59)));
  EXPECT_STREQ(replies[0].text_file, "qwkmsg.1");
  EXPECT_EQ(dir.read("qwkmsg.1"), "one\r\ntwo\r\n");

  // The inactive message is skipped; "+" is not private; only the last block loses blanks.
  EXPECT_STREQ(replies[1].text_file, "qwkmsg.2");
  EXPECT_EQ(replies[1].flags, 0);
  EXPECT_EQ(replies[1].reply_to, 0u);
  EXPECT_EQ(dir.read("qwkmsg.2"), std::string(128, 'a') + "b");
}

TEST_F(QwkReplies, RoundTripThroughTheReplyFile) {
  StoredReply a = reply("Sam Sysop", "First reply", "17", "KPA");
  a.flags = kReplyPrivate;
  a.reply_to = 12;
  StoredReply b = reply("All", "Second reply", "3", "KPB");
  dir.write("KPA", "Hello Sam,\r\n\r\nA question.\r\n");
  dir.write("KPB", "Short.\r\n");
  write_index({a, b});
  // Deletes KPA and KPB, so from here on the originals exist only as a and b in memory and as the
  // literals below.
  ASSERT_EQ(write_qwk_replies("MYBBS.upl", "MYBBS.msg", "MYBBS"), 1);
  InfHeader inf;
  std::strcpy(inf.login_name, "Demo User");
  ASSERT_EQ(read_qwk_replies("MYBBS.msg", "again.upl", inf), 1);
  ReplyIndexHeader header;
  auto back = read_index("again.upl", header);
  ASSERT_EQ(back.size(), 2u);
  const StoredReply* originals[] = {&a, &b};
  for (std::size_t i = 0; i < 2; ++i) {
    const StoredReply& o = *originals[i];
    // Names come back in capitals, so they are compared with literals and not with the original
    // records.
    EXPECT_STREQ(back[i].from, "DEMO USER");
    EXPECT_STREQ(back[i].subject, o.subject);
    EXPECT_STREQ(back[i].area_tag, o.area_tag);
    EXPECT_EQ(back[i].flags, o.flags);
    EXPECT_EQ(back[i].reply_to, o.reply_to);
    EXPECT_EQ(back[i].time_stamp, o.time_stamp);
  }
  EXPECT_STREQ(back[0].to, "SAM SYSOP");
  // The texts come back with CR LF line ends; the last line end was never sent.
  EXPECT_EQ(dir.read("qwkmsg.1"), "Hello Sam,\r\n\r\nA question.");
  EXPECT_EQ(dir.read("qwkmsg.2"), "Short.");
}

TEST_F(QwkReplies, DamagedReplyFilesEndCleanly) {
  InfHeader inf;
  struct Case {
    const char* what;
    std::string msg;
    std::size_t replies;
  };
  // A count of 99 with one text block left still yields its reply. Counts of 0 and -5 are taken as
  // a header block alone, so the next header is looked for 128 bytes on and both replies are
  // found.
  const Case cases[] = {
      {"empty", "", 0},
      {"id block only", padded("X", 128), 0},
      {"half a header", padded("X", 128) + std::string(50, ' '), 0},
      {"count beyond the file",
       padded("X", 128) + qwk_reply_block(' ', "1", "ALL", "S", "", 99) + padded("text", 128), 1},
      {"zero and bad counts",
       padded("X", 128) + qwk_reply_block(' ', "1", "ALL", "S", "", 0) +
           qwk_reply_block(' ', "1", "ALL", "T", "", -5),
       2},
  };
  for (const Case& c : cases) {
    dir.write("X.msg", c.msg);
    ASSERT_EQ(read_qwk_replies("X.msg", "X.upl", inf), 1) << c.what;
    ReplyIndexHeader header;
    EXPECT_EQ(read_index("X.upl", header).size(), c.replies) << c.what;
  }
  // Holds only if the last call replaced any qwkmsg.1 left by the case before it, whose message
  // had a text.
  EXPECT_EQ(dir.read("qwkmsg.1"), "");  // the last case: header blocks alone
  EXPECT_EQ(read_qwk_replies("none.msg", "N.upl", inf), 0);
}

}  // namespace
}  // namespace kelpo
