/*
 * Tests the writer that turns stored replies into Internet messages, and the packet files made
 * from them. A reply is built in memory, its text lies as a file in the temporary directory, and
 * the sender comes from an identity; the writer joins the three into header lines, an empty line
 * and the body. Single messages are checked as strings, with an attachment unpacked again by an
 * outside tool. For whole packets the replies are first stored in an index file, which the
 * Internet, SOUP and summary writers then read.
 */
#include "packets/rfc_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/reply_index_layout.h"
#include "packets/reply_summary.h"
#include "packets/soup_packet.h"
#include "settings/identity.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

// Copies no NUL, so the bytes behind the value must already be zero to end it, and the caller has
// to see that it fits.
void put(uint8_t* texts, std::size_t at, const std::string& value) {
  std::memcpy(texts + at, value.data(), value.size());
}

// Builds a stored reply for the tests. The setters return the object, so several can be chained;
// each one writes its value at a fixed offset of the Internet texts.
struct Reply {
  StoredReply r;
  Reply(const std::string& to, const std::string& subject, const std::string& text_file) {
    std::strcpy(r.internet_address, to.c_str());
    std::strcpy(r.subject, subject.c_str());
    std::strcpy(r.text_file, text_file.c_str());
    std::strcpy(r.from, "Pat Example");
    std::strcpy(r.area_tag, "1");
    r.time_stamp = 820454400;
  }
  Reply& newsgroups(const std::string& v) {
    put(r.internet_texts, 580, v);
    return *this;
  }
  Reply& attachment(const std::string& v) {
    // The texts are 938 bytes long, which leaves 65 for the path of the attachment from 873 on,
    // its NUL included.
    put(r.internet_texts, 873, v);
    return *this;
  }
  Reply& cc(const std::string& v) {
    put(r.internet_texts, 0, v);
    return *this;
  }
};

// With `from_line` set, the message opens with the program's own From line, which moves the other
// header lines down by one.
RfcIdentity identity(bool from_line = true) {
  RfcIdentity id;
  id.append_from_line = from_line;
  id.address = "pat@example.org";
  id.name = "Pat Example";
  id.kind = kPacketInternet;
  return id;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    // Needed to end the loop: npos + 1 wraps to 0 and would start again from the first line. A
    // last line without a newline has been stored by then, and a newline at the very end adds no
    // empty line.
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  return lines;
}

// The reply index of `replies` at `path`, with Internet records.
void write_index(const std::string& path, const std::vector<StoredReply>& replies) {
  File h = File::create(path.c_str(), 0);
  ReplyIndexHeader header;
  header.header_length = kReplyIndexHeaderSize;
  header.record_length = kStoredReplyInternetSize;
  // The summary writer copies this signature and the version to the start of its own file, where
  // ReplySummaryLayout looks for them.
  std::strcpy(reinterpret_cast<char*>(header.reserved_0), "KELPOIDX");
  std::strcpy(header.version, "'$&(X");
  ASSERT_EQ(write_reply_index_header(h.get(), header), 1);
  for (std::size_t n = 0; n < replies.size(); ++n)
    ASSERT_EQ(write_stored_reply(h.get(), header, static_cast<int32_t>(n), replies[n]), 1);
}

class RfcWriter : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(RfcWriter, AddressFilesAreExpandedOverLines) {
  // The list mixes a remark behind an address, a line that is only a remark, and an empty line;
  // five addresses must remain.
  dir.write("list.adr",
            "first.person@example.org  // the first\n//\nsecond.person@example.org\n"
            "third.person@example.org\n\nfourth.person@example.org\nfifth.person@example.org\n");
  dir.write("t.txt", "hello\n");
  // A leading # makes the rest of the value the path of an address file.
  const Reply reply("#" + dir.file("list.adr"), "to many", "t.txt");
  const std::vector<std::string> lines =
      lines_of(rfc_message_text(dir.path(), reply.r, identity(false)));
  ASSERT_GE(lines.size(), 3u);
  // rfind with position 0 matches only at the start of the string, so this is a test for a prefix.
  EXPECT_EQ(lines[0].rfind("To: first.person@example.org, second.person@example.org", 0), 0u);
  std::vector<std::string> to;
  // The header goes on as long as the lines begin with a blank; the first other line ends it.
  for (std::size_t i = 0; i < lines.size() && (i == 0 || lines[i][0] == ' '); ++i)
    to.push_back(lines[i]);
  ASSERT_GE(to.size(), 2u);
  std::string all;
  for (std::size_t i = 0; i < to.size(); ++i) {
    EXPECT_LT(to[i].size(), 80u);
    // Each line but the last ends in a comma and the next one begins with a blank, so no address
    // is cut by the folding.
    if (i + 1 < to.size()) {
      EXPECT_EQ(to[i].back(), ',');
    }
    if (i > 0) {
      EXPECT_EQ(to[i][0], ' ');
    }
    all += to[i];
  }
  for (const char* a : {"first", "second", "third", "fourth", "fifth"})
    EXPECT_NE(all.find(std::string(a) + ".person@example.org"), std::string::npos) << a;
  EXPECT_EQ(all.find("//"), std::string::npos);
  // No From line of the program's own when it is not asked for.
  for (const std::string& l : lines) EXPECT_NE(l.rfind("From:", 0), 0u);
  // A missing address file: the value goes as it is.
  const Reply missing("#" + dir.file("nothing.adr"), "s", "t.txt");
  EXPECT_EQ(lines_of(rfc_message_text(dir.path(), missing.r, identity()))[1],
            "To: #" + dir.file("nothing.adr"));
}

TEST_F(RfcWriter, NewsCarriesLinesAndTheLengthPrefix) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "line " + std::to_string(i) + "\n";
  dir.write("n.txt", text);
  Reply news("", "news subject", "n.txt");
  news.newsgroups("comp.mail.misc");
  uint16_t header_length = 0;
  const std::string m =
      prefixed_message_text(dir.path(), news.r, identity(), &header_length, false);
  EXPECT_NE(m.find("\nLines: 12\n"), std::string::npos);
  EXPECT_NE(m.find("Newsgroups: comp.mail.misc\n"), std::string::npos);
  EXPECT_EQ(m.substr(header_length, 2), "\nl");
  // A message of 300 bytes behind its prefix starts 0, 0, 1, 44.
  const std::size_t pad = 300 - m.size() - 1;
  dir.write("n.txt", text + std::string(pad, 'x') + "\n");
  {
    // The block ends the life of `out` before the file is read back.
    File out = File::create(dir.file("p.msg").c_str(), 0);
    EXPECT_EQ(
        write_prefixed_message(dir.path(), out.get(), news.r, identity(), &header_length, false),
        300);
  }
  const std::string p = dir.read("p.msg");
  // The returned 300 counts the message alone; the file has the 4 bytes of the prefix besides,
  // highest byte first.
  ASSERT_EQ(p.size(), 304u);
  EXPECT_EQ(p.substr(0, 4), std::string("\0\0\x01\x2c", 4));
}

TEST_F(RfcWriter, AttachmentComesBackFromMunpackAsTheSameBytes) {
  dir.write("a.txt", "See the file attached.\n");
  std::string binary;
  // Gives zero bytes and bytes above 0x7F, which a conversion meant for text would damage.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7 + i / 13) & 0xFF);
  dir.write("data.bin", binary);
  Reply reply("sam@example.org", "with a file", "a.txt");
  reply.attachment(dir.file("data.bin")).cc("kim@example.org");
  std::vector<std::string> told;
  RfcIdentity id = identity();
  // Collects the progress messages; `told` is captured by reference and has to outlive the calls
  // made with `id`.
  id.attaching = [&](const char* t) { told.push_back(t); };
  const std::string m = rfc_message_text(dir.path(), reply.r, id);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Attaching " + dir.file("data.bin") + " to message, wait...");
  EXPECT_FALSE(std::filesystem::exists(dir.file("mime.$$$")));
  // The program's header lines carry no subject; the MIME headers that follow do.
  const std::size_t own_end = m.find("X-Mailer:");
  ASSERT_NE(own_end, std::string::npos);
  // Searches backwards from X-Mailer, so npos means that no subject stands before it.
  EXPECT_EQ(m.rfind("Subject:", own_end), std::string::npos);
  const std::size_t subject = m.find("Subject: with a file", own_end);
  ASSERT_NE(subject, std::string::npos);
  EXPECT_LT(subject, m.find("MIME-Version:"));
  EXPECT_NE(m.find("multipart/mixed"), std::string::npos);
  EXPECT_NE(m.find("Content-Md5:"), std::string::npos);
  EXPECT_NE(m.find("Cc: kim@example.org"), std::string::npos);

  dir.write("out.eml", m);
  std::filesystem::create_directory(dir.file("unpacked"));
  // Needs munpack installed at this path; an independent unpacker shows that others can read the
  // attachment.
  const test::Session s = test::run_program_for_test(
      "/usr/bin/munpack", {"-q", "-C", dir.file("unpacked"), dir.file("out.eml")}, {}, dir.path(),
      60);
  ASSERT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_EQ(dir.read("unpacked/data.bin"), binary);
}

TEST_F(RfcWriter, ReplyFilesOfInternetAndSoup) {
  dir.write("m.txt", "mail text\n");
  dir.write("n.txt", "news text\n");
  Reply mail("sam@example.org", "to sam", "m.txt");
  Reply news("kim@example.org", "to the group", "n.txt");
  news.newsgroups("comp.mail.misc");  // news, even with a To address
  write_index(dir.file("DEMO.upl"), {mail.r, news.r});

  const std::string txt =
      write_internet_replies(dir.path(), dir.file("DEMO.upl"), dir.path(), identity());
  EXPECT_EQ(txt, dir.file("DEMO.TXT"));
  const std::string all = dir.read("DEMO.TXT");
  EXPECT_EQ(all.rfind("From: pat@example.org (Pat Example)\nTo: sam@example.org\n", 0), 0u);
  std::size_t markers = 0;
  // Adds 1 for a line that is exactly the marker: two replies, two markers.
  for (const std::string& l : lines_of(all)) markers += l == "$KELPO$";
  EXPECT_EQ(markers, 2u);

  ASSERT_EQ(write_soup_replies(dir.path(), dir.file("DEMO.upl"), dir.path(), identity()), 1);
  // News is listed first although the mail reply comes first in the index.
  EXPECT_EQ(dir.read("REPLIES"), "RNEWS\tnews\tBn\nRMAIL\tmail\tbn\n");
  const std::string rnews = dir.read("RNEWS.MSG"), rmail = dir.read("RMAIL.MSG");
  EXPECT_NE(rnews.find("Newsgroups: comp.mail.misc"), std::string::npos);
  EXPECT_EQ(rnews.find("to sam"), std::string::npos);
  EXPECT_NE(rmail.find("To: sam@example.org"), std::string::npos);
  ASSERT_GE(rmail.size(), 4u);
  // The casts keep bytes from 0x80 up from turning negative before they are shifted. The file
  // holds one mail, so its length and the 4 prefix bytes make up the whole size.
  const uint32_t length = static_cast<uint8_t>(rmail[0]) << 24 |
                          static_cast<uint8_t>(rmail[1]) << 16 |
                          static_cast<uint8_t>(rmail[2]) << 8 | static_cast<uint8_t>(rmail[3]);
  EXPECT_EQ(length + 4, rmail.size());
}

TEST_F(RfcWriter, ReplySummaryLayout) {
  dir.write("m.txt", "x\n");
  Reply a("sam@example.org", "first subject", "KP000001");
  Reply b("kim@example.org", "second", "KP000002");
  write_index(dir.file("DEMO.upl"), {a.r, b.r});
  // The text files named by the two replies do not exist here; the summary is made from the index
  // alone.
  ASSERT_EQ(write_reply_summary(dir.file("DEMO.upl")), 1);
  const std::string s = dir.read("DEMO.upI");
  // A head of 55 bytes and 184 for each reply, 423 in all.
  ASSERT_EQ(s.size(), 55u + 2 * 184);
  EXPECT_EQ(s.substr(0, 9), std::string("KELPOIDX\0", 9));
  EXPECT_EQ(s.substr(9, 6), std::string("'$&(X\0", 6));
  EXPECT_EQ(s.substr(22, 33), std::string(33, '\0'));
  const std::string e = s.substr(55, 184);
  EXPECT_EQ(e.substr(0, 12), std::string("Pat Example\0", 12));
  EXPECT_EQ(e.substr(72, 13), "first subject");
  // 820454400 is 0x30E72400, stored with the lowest byte first.
  EXPECT_EQ(e.substr(144, 4), std::string("\x00\x24\xe7\x30", 4));  // 820454400
  EXPECT_EQ(e.substr(148, 8), "KP000001");
  EXPECT_EQ(e.substr(161, 1), "1");
  EXPECT_EQ(e.substr(182, 2), std::string(2, '\0'));
  // The second entry starts at 55 + 184 = 239, and its file name 148 bytes further on, at 387.
  EXPECT_EQ(s.substr(55 + 184 + 148, 8), "KP000002");
}

}  // namespace
}  // namespace kelpo
