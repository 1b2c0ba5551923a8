// Damaged and hostile mailboxes and SOUP packets: each gets a clear result, every header
// points inside its file, the file itself is never changed, and nothing outside the work
// directory is touched. Also the size a mailbox may have: 50,000 messages import whole, and
// past what the layout can number the user is told and the first 65,535 are kept.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/mailbox_import.h"
#include "packets/mailbox_reader.h"
#include "packets/message_base.h"
#include "packets/soup_packet.h"
#include "settings/identity.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Puts a four-byte length before the message, highest byte first: 300 becomes 00 00 01 2C. The
// length is given apart from the message so that a test can claim more or fewer bytes than there
// are. The braces build the string from four characters, so zero bytes stay in it.
std::string prefixed(const std::string& m, uint32_t n) {
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                     static_cast<char>(n >> 8), static_cast<char>(n)} +
         m;
}
// The honest form, whose prefix is the message's real length.
std::string prefixed(const std::string& m) {
  return prefixed(m, static_cast<uint32_t>(m.size()));
}

// The sender is fixed, as the cases tell their messages apart by subject. `extra` stands between
// From: and Subject: and must bring its own line feed.
std::string mail(const std::string& subject, const std::string& body,
                 const std::string& extra = "") {
  return "From pat@example.org Mon Jan  1 10:00:00 1996\nFrom: pat@example.org\n" + extra +
         "Subject: " + subject + "\n\n" + body;
}

// Every file below `root` with its bytes, but those of the work directory.
std::map<std::string, std::string> files_outside(const std::string& root, const std::string& work) {
  // Keyed by path, so comparing two such maps shows a file added, removed or changed.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string p = e.path().string();
    // rfind from position 0 can match at the very start alone, which makes it a test for a leading
    // `work`. Directories are passed over, since they have no bytes to compare.
    if (p.rfind(work, 0) == 0 || !e.is_regular_file()) continue;
    std::ifstream in(p, std::ios::binary);
    out[p] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

// A scratch tree: the work directory "work" inside it, next to files that must stay as they
// are.
class Sandbox {
 public:
  Sandbox() : work(outer.file("work")) {
    fs::create_directories(work);
    // Files outside the work directory give the later comparison something to find altered or
    // missing, not just something added.
    outer.write("keep.txt", "not to be touched\n");
    outer.write("other/AREAS", "kept\n");
  }
  std::string in_work(const std::string& name) const { return work + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    outer.write("work/" + name, bytes);
  }
  std::string read(const std::string& name) const { return outer.read("work/" + name); }

  // Must stay declared before `work`: members are built in the order of their declaration, and
  // `work` takes its path from `outer`.
  test::TempDir outer;
  std::string work;
};

// What one import returned, what it left in the index on disk, and the texts it gave the user, in
// their order.
struct Imported {
  ImportResult result;
  std::vector<FtiRecord> fti;
  std::vector<std::string> notices;
};

// Writes the mailbox and a fresh INF into the sandbox, runs the import on them and reads the index
// back from disk, so the tests see what later readers would see and not just the returned count.
Imported import(const Sandbox& box, const std::string& bytes, int type, bool news) {
  box.write("BOX.dat", bytes);
  EXPECT_EQ(write_internet_inf(box.in_work("BOX.inf").c_str(), kPacketInternet, "Demo User"), 1);
  Imported out;
  MailboxImport job;
  job.type = type;
  job.news = news;
  job.inf_path = box.in_work("BOX.inf");
  job.base_name = "BOX";
  job.file_path = box.in_work("BOX.dat");
  // Captures `out` by reference, which holds because the job runs and ends within this function.
  job.notice = [&out](const char* text) { out.notices.push_back(text); };
  out.result = import_mailbox(job);
  const std::string fti = box.read("BOX.fti");
  // Takes whole records; a shorter tail would not be decoded. The test compares the number of
  // records with the returned count.
  for (std::size_t at = 0; at + kFtiRecordSize <= fti.size(); at += kFtiRecordSize)
    out.fti.push_back(fti_record_from_bytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(fti.data()) + at, kFtiRecordSize)));
  return out;
}

TEST(MailboxBadInput, EachDamageGetsAClearResultAndTheFileStaysAsItWas) {
  // 102,400 letters in one header line. The subject comes after it, so it is found only if the
  // reader gets past the long line.
  const std::string huge_line = "X-Huge: " + std::string(100 * 1024, 'x') + "\n";
  // "--B" opens one part and no closing "--B--" follows. The next separator has to end the part,
  // which makes three messages: the head, the part and the mail after it.
  const std::string no_close =
      mail("open digest", "head\n--B\n\nFrom: p@x\nSubject: part one\n\nnever closed\n",
           "Content-Type: multipart/digest; boundary=\"B\"\n");
  const std::string article = "From: a@x\nNewsgroups: comp.mail\nSubject: article\n\ntext\n";
  // Each row gives the exact number of messages, while the subjects need only be among those
  // found. Some rows turn on where a message ends: with a count of 99999999 the first article runs
  // to the end of the file, so the second "#! rnews" line is part of its text and the result is
  // one message. A NUL in a subject comes out as a blank, giving "with nul".
  const struct Case {
    const char* name;
    std::string bytes;
    int type;
    bool news;
    int count;                          // messages indexed
    std::vector<std::string> subjects;  // some of them
  } cases[] = {
      {"no separator at all", "Subject: hello\n\njust a letter\n", kMailboxAny, false, 0, {}},
      {"an empty file", "", kMailboxAny, false, 0, {}},
      {"a separator-like line never confirmed",
       "From here on, this is a letter\nwithout any header\n\nFrom me, too\nbye\n",
       kMailboxAny,
       false,
       0,
       {}},
      {"unconfirmed From lines inside a body",
       mail("first", "text\nFrom now on\nmore text\n\n") + mail("second", "end\n"),
       kMailboxAny,
       false,
       2,
       {"first", "second"}},
      {"a header line of 100 KB",
       mail("after the long line", "x\n", huge_line) + mail("next", ""),
       kMailboxAny,
       false,
       2,
       {"after the long line", "next"}},
      {"NUL bytes in a body and a header",
       mail("with\0nul"s.substr(0, 8), std::string("a\0b\0\n\0\n", 7)) + mail("after", "z\n"),
       kMailboxAny,
       false,
       2,
       {"with nul", "after"}},
      {"a digest whose boundary never closes",
       no_close + mail("after the digest", "z\n"),
       kMailboxAny,
       false,
       3,
       {"!open digest", "part one", "after the digest"}},
      {"folded headers",
       mail("Weekend meet", "x\n") + "From q@x Mon Jan 1 1996\nFrom: q@x\n" +
           "Subject: Weekend meet\n\tand the modem swap\n\nbody\n",
       kMailboxAny,
       false,
       2,
       {"Weekend meet and the modem swap"}},
      {"a length prefix larger than the file",
       prefixed(article) + prefixed("Subject: cut short\n\nshort", 0x7FFFFFFF),
       kMailboxLength,
       true,
       2,
       {"article", "cut short"}},
      {"a length prefix of every bit",
       prefixed("Subject: all ones\n\nx\n", 0xFFFFFFFF),
       kMailboxLength,
       true,
       1,
       {"all ones"}},
      {"length prefixes of nothing",
       prefixed("", 0) + prefixed(article) + prefixed("", 0),
       kMailboxLength,
       true,
       1,
       {"article"}},
      {"a length prefix cut off by the end",
       prefixed(article) + std::string("\0\0", 2),
       kMailboxLength,
       true,
       1,
       {"article"}},
      {"an rnews count larger than the file",
       "#! rnews 99999999\n" + article + "#! rnews 12\nFrom: b@x\n",
       kMailboxRnews,
       true,
       1,
       {"article"}},
      {"an rnews count that is no number",
       "#! rnews lots\n" + article,
       kMailboxRnews,
       true,
       1,
       {"article"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each row, so no index of an earlier row can be read by mistake.
    Sandbox box;
    const auto before = files_outside(box.outer.path(), box.work);
    const Imported r = import(box, c.bytes, c.type, c.news);
    // Damage is no failure of the import: even a file without any message ends as done, with a
    // count of zero.
    EXPECT_EQ(r.result.status, ImportStatus::kDone);
    EXPECT_EQ(r.result.count, c.count);
    EXPECT_EQ(static_cast<int>(r.fti.size()), c.count);
    EXPECT_EQ(box.read("BOX.dat"), c.bytes);  // the mailbox is never changed
    EXPECT_EQ(files_outside(box.outer.path(), box.work), before);
    std::vector<std::string> subjects;
    for (const FtiRecord& f : r.fti) {
      subjects.push_back(f.subject);
      // Added in 64 bits, so a huge offset and length cannot wrap around to a small sum and pass.
      EXPECT_LE(static_cast<uint64_t>(f.text_offset) + f.text_length, c.bytes.size());
      // origin_zone holds the length of the header here, counted from text_offset. A value above
      // text_length would make the body's length negative.
      EXPECT_LE(f.origin_zone, f.text_length);  // the header lies within the message
    }
    for (const std::string& s : c.subjects)
      EXPECT_NE(std::find(subjects.begin(), subjects.end(), s), subjects.end())
          << s << " in " << ::testing::PrintToString(subjects);
  }
}

TEST(MailboxBadInput, SoupAreasNamingFilesElsewhereOrOfAnyLengthAreLeftOut) {
  const std::string article = "From: a@x\nSubject: article\n\ntext\n";
  const std::string rnews = "#! rnews " + std::to_string(article.size()) + "\n" + article;
  const std::string long_prefix(200, '7');
  Sandbox box;
  // Three of the ten lines are kept. Names with a path are refused; eight characters are still
  // allowed and nine are not, nor are 200; "a1" counts as the same prefix as "A1", so the earlier
  // line wins; and "BOX" would collide with the packet's own files.
  box.write("AREAS",
            "../keep\toutside\tu\n/etc/passwd\tabsolute\tu\nother/AREAS\tsub\tu\n"
            "1\tone letter\tu\n12345678\teight\tu\n123456789\tnine\tu\n" +
                long_prefix +
                "\tlong\tu\nA1\tfirst\tu\na1\tsame prefix\tu\n"
                "BOX\tthe packet's own name\tu\n");
  for (const char* f : {"1.MSG", "12345678.MSG", "12345678.MSG", "A1.MSG"}) box.write(f, rnews);
  // This file exists, so its area is refused for the length of the name and not because the file
  // is missing.
  box.write("123456789.MSG", rnews);
  const auto before = files_outside(box.outer.path(), box.work);
  std::vector<std::string> notices;
  SoupJob job;
  job.work_dir = box.work;
  job.notice = [&](const char* t) { notices.push_back(t); };
  // No INF is written beforehand, unlike for a direct import: the opening gets just the work
  // directory and the packet's name.
  ASSERT_EQ(open_soup_packet("BOX", job).status, SoupOpen::kDone);
  EXPECT_EQ(files_outside(box.outer.path(), box.work), before);
  // The areas kept, numbered in their order: no number went to a refused line.
  const std::string mix = box.read("BOX.mix");
  ASSERT_EQ(mix.size(), 3u * kAreaEntrySize);
  std::vector<std::string> prefixes;
  for (std::size_t at = 0; at < mix.size(); at += kAreaEntrySize) {
    const AreaEntry e =
        area_entry_from_bytes(reinterpret_cast<const uint8_t*>(mix.data()) + at, kAreaEntrySize);
    prefixes.push_back(e.prefix);
    // Entries at offsets of 0, 1 and 2 times the entry size carry the numbers 1, 2 and 3, with no
    // gap where lines were refused.
    EXPECT_EQ(std::string(e.area_number), std::to_string(at / kAreaEntrySize + 1));
  }
  EXPECT_EQ(prefixes, (std::vector<std::string>{"1", "12345678", "A1"}));
  // One notice covers all the refused lines together, so a long list of them does not mean a long
  // row of messages to the user.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("left out"), std::string::npos) << notices[0];
  for (const char* p : {"../keep", "/etc/passwd", "other/AREAS", "123456789"})
    EXPECT_NE(notices[0].find(p), std::string::npos) << p << ": " << notices[0];
  // Each kept area indexes its own file, and only when entered.
  AreaEntry one =
      area_entry_from_bytes(reinterpret_cast<const uint8_t*>(mix.data()), kAreaEntrySize);
  // The first entry is prefix "1", whose file 1.MSG holds a single article.
  ASSERT_EQ(index_soup_area(one, job, box.in_work("BOX.inf")).count, 1);
}

TEST(MailboxBadInput, FiftyThousandMessagesImportWholeAndMoreThanTheLayoutIsTold) {
  // The smallest useful message: a separator, a From: line to confirm it, a blank line and a body,
  // 20 bytes in all. Reserving 24 for each avoids regrowing the string, which reaches 1,000,000
  // bytes for 50,000 messages.
  auto tiny = [](int n) {
    std::string box;
    box.reserve(static_cast<std::size_t>(n) * 24);
    for (int i = 0; i < n; ++i) box += "From a\nFrom: a@x\n\nb\n";
    return box;
  };
  {
    Sandbox box;
    const Imported r = import(box, tiny(50000), kMailboxAny, false);
    EXPECT_EQ(r.result.count, 50000);
    EXPECT_EQ(r.fti.size(), 50000u);
    EXPECT_TRUE(r.notices.empty());
    // Numbers count from zero, so the last of 50,000 is 49,999.
    EXPECT_EQ(r.fti.back().message_number, 49999);
  }
  {
    Sandbox box;
    // 65 messages more than can be numbered. They are dropped with a single notice, not one for
    // each.
    const Imported r = import(box, tiny(65600), kMailboxAny, false);
    EXPECT_EQ(r.result.count, 65535);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0], mailbox_too_many_messages_text());
  }
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// The reader's quick skip to likely separator lines finds exactly the lines that reading every
// line would, also across its block ends and past lines longer than a block.
TEST(MailboxReaderSkip, FindsTheLinesThatReadingEveryLineFinds) {
  std::string text;
  // A fixed seed gives the same text on every run, so a failure can be repeated.
  uint64_t seed = 12345;
  // Returns a number from 0 to n - 1. The unsigned product wraps by rule, and the shift keeps the
  // upper bits, as the low bits of such a generator repeat quickly.
  auto next = [&seed](int n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
  };
  // Line feeds and carriage returns are among the letters on purpose: they cut a generated line
  // into empty and very short ones. next(8) picks one of these eight and cannot reach the closing
  // NUL.
  const char starts[] = "FfRrx#\n\r";
  while (text.size() < 3 * 1024 * 1024) {
    const int kind = next(1000);
    // About one line in a thousand is 1.5 MB long; the others have 0 to 119 characters.
    const std::size_t length = kind == 0 ? 1536 * 1024 : static_cast<std::size_t>(next(120));
    std::string line(length, 'a');
    // The first six places get letters from `starts`, so that matches turn up at both columns
    // tested, 0 and 4.
    for (std::size_t i = 0; i < line.size() && i < 6; ++i) line[i] = starts[next(8)];
    text += line + (next(10) == 0 ? "\r\n" : "\n");
  }
  // The last line has no line feed, yet it must be found at column 0. At column 4 it holds a blank
  // and must not be.
  text += "From the end without a line feed";
  for (const std::size_t column : {std::size_t{0}, std::size_t{4}}) {
    SCOPED_TRACE(column);
    test::TempDir dir;
    dir.write("box", text);
    File h = File::open(dir.file("box").c_str(), kOpenRead);
    ASSERT_TRUE(h);
    std::vector<int64_t> wanted, found;
    {
      MailboxReader in(h.get());
      MailboxLine line;
      while (in.next_line(line)) {
        const std::size_t at = static_cast<std::size_t>(line.start);
        const std::size_t nl = text.find('\n', at);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        // The column must lie before the line's end, or the letter looked at would belong to the
        // next line. strchr would also match a NUL, but the text contains none.
        if (at + column < end && std::strchr("Ff", text[at + column])) wanted.push_back(line.start);
      }
    }
    MailboxReader in(h.get());
    MailboxLine line;
    for (;;) {
      // The skip stops before a matching line, and next_line then reads it and moves past it, so
      // the next skip goes on from there. With no match left, next_line fails and ends the loop.
      in.skip_to_line_with(column, "Ff");
      if (!in.next_line(line)) break;
      found.push_back(line.start);
    }
    EXPECT_EQ(found.size(), wanted.size());
    EXPECT_EQ(found, wanted);
  }
}

}  // namespace
}  // namespace kelpo
