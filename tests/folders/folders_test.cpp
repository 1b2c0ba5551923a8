/*
 * Checks how messages are turned into folder entries and how replies are written as mail or news.
 * Received messages are tested first as plain strings from received_entry() and then through a
 * real folder, where save_to_received() reads the text from an open file by offset and length.
 * Replies go through save_to_sent() or, a whole index at a time, through import_reply_index(). The
 * folder tests read a record first and take its text afterwards, because the text call works on
 * the current record. Many expected values are byte positions and lengths, so a changed header
 * line changes them as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace std::string_literals;

#include "folders/received_folder.h"
#include "folders/sent_folder.h"
#include "packets/rfc_writer.h"
#include "settings/identity.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

using test::le16;
using test::le32;
using test::text_at;

// The strings are copied without a length check, so they must fit the fields of the record; fields
// not set here keep their defaults.
FtiRecord header_of(const char* from, const char* to, const char* subject) {
  FtiRecord h;
  std::strcpy(h.from, from);
  std::strcpy(h.to, to);
  std::strcpy(h.subject, subject);
  std::strcpy(h.date, "05 Jan 24  10:00:00");
  return h;
}

// Blue Wave bodies lose one leading blank if there is one, and their CR LF becomes a line feed.
// QWK ends a line with the byte E3. Blanks and zero bytes after the last line go, blanks before a
// line end stay, and a last line without an end gets one.
TEST(ReceivedEntry, BodiesBecomeLineFeedLinesWithoutTrailingBlanks) {
  struct Case {
    int kind;
    std::string body;
    std::string lines;
  };
  // The s suffix on the first body keeps its two zero bytes; a plain literal would end at the
  // first of them.
  const Case cases[] = {
      {kPacketBluewave, " Hello\r\nWorld  \r\n\0\0"s, "Hello\nWorld  \n"},
      {kPacketBluewave, "No blank\r\nend   ", "No blank\nend\n"},
      {kPacketQwk, "Line one  \xe3Line two   \xe3   ", "Line one  \nLine two   \n"},
      {kPacketQwk, "", ""},
  };
  for (const Case& c : cases) {
    const ReceivedEntry e =
        received_entry(header_of("A", "B", "S"), c.body, c.kind, "General", "MYBBS");
    const std::string article = std::string("X-Format:") + kind_long_name(c.kind) +
                                "\nX-Title:General\nX-Board:MYBBS\nFrom:A\nTo:B\nSubject:S\n"
                                "Date:05 Jan 24  10:00:00\n\n";
    // The number in the "#! rnews" line counts the header lines, the blank line and the body, but
    // not the "#! rnews" line itself.
    EXPECT_EQ(e.entry, "#! rnews " + std::to_string(article.size() + c.lines.size()) + "\n" +
                           article + c.lines)
        << c.body;
    // This line feed is stored behind the entry and is not part of the counted length. Internet
    // mail, checked below, gets none.
    EXPECT_EQ(e.after, "\n");
    // Here the header length takes in the "#! rnews" line and the blank line, so it is the offset
    // at which the body begins.
    EXPECT_EQ(e.header_length, e.entry.size() - c.lines.size());
  }

  // Internet mail is kept exactly as the packet holds it, behind the three X- lines.
  FtiRecord h = header_of("a@b", "c@d", "Hi");
  const std::string message = "From: a@b\nSubject: Hi\n\nbody  \n";
  // For Internet mail this field carries the length of the message's own header lines: "From: a@b"
  // and "Subject: Hi" with their line feeds are 10 + 12 = 22 bytes.
  h.origin_zone = 22;
  const ReceivedEntry e = received_entry(h, message, kPacketInternet, "INBOX", "MAIL");
  const std::string article = "X-Format:Internet\nX-Title:INBOX\nX-Board:MAIL\n" + message;
  const std::string batch = "#! rnews " + std::to_string(article.size()) + "\n";
  EXPECT_EQ(e.entry, batch + article);
  EXPECT_EQ(e.after, "");
  // The three X- lines have 18 + 14 + 13 = 45 bytes, followed by the 22 of the message's header.
  // Unlike above, the blank line is not counted.
  EXPECT_EQ(e.header_length, batch.size() + 45 + 22);
}

TEST(ReceivedFolder, SavesMarksAndReadsBack) {
  test::TempDir dir;
  // The message starts behind the four x at offset 4. Its 15 bytes are the leading blank, "Saved
  // text", two blanks and CR LF.
  dir.write("MSGS.DAT", "xxxx Saved text  \r\n");
  const File text_file = File::open(dir.file("MSGS.DAT").c_str(), kOpenRead);
  ASSERT_TRUE(text_file);
  const Handle text = text_file.get();
  RecordFile folder(FolderLayout::kReceived);
  ASSERT_EQ(rf_create(folder, dir.file("MYBBS"), "Default"), 1);

  // Saving sets a bit in the second byte of the caller's array, while the first byte is copied
  // into the folder record.
  uint8_t status[2] = {0x05, 0x00};
  ReceivedMessage m{.header = header_of("Sysop", "Demo User", "Welcome"),
                    .status = status,
                    .area_title = "General",
                    .text = text,
                    .kind = kPacketBluewave};
  m.header.text_offset = 4;
  m.header.text_length = 15;
  ASSERT_EQ(save_to_received(folder, m, "MYBBS"), 1);
  EXPECT_EQ(status[1], kXtiSavedBit);
  m.kind = kPacketSoup;
  m.header.origin_net = 1;  // from a mailing list
  ASSERT_EQ(save_to_received(folder, m, "NEWS"), 1);
  ASSERT_EQ(folder.record_count(), 2u);

  ASSERT_EQ(rf_read(folder, 0), kReceivedRecordSize);
  // Points into the record buffer of the folder, so after the next rf_read() the same pointer
  // shows record 1.
  const uint8_t* r = folder.record();
  EXPECT_EQ(text_at(r, 36), "Sysop");
  EXPECT_EQ(le16(r + 164), 1);
  EXPECT_EQ(le16(r + kReceivedKindAt), kPacketBluewave);
  EXPECT_EQ(text_at(r + kReceivedBaseNameAt, 9), "MYBBS");
  EXPECT_EQ(r[kReceivedStatusAt], 0x05);
  EXPECT_EQ(le16(r + kReceivedListMarkAt), 0);
  char entry[512];
  rf_read_text(folder, entry, sizeof entry);
  EXPECT_NE(std::strstr(entry, "Subject:Welcome\nDate:05 Jan 24  10:00:00\n\nSaved text  \n"),
            nullptr)
      << entry;

  ASSERT_EQ(rf_read(folder, 1), kReceivedRecordSize);
  EXPECT_EQ(le16(r + 164), 2);
  // The list mark is set for the SOUP message with origin_net 1, while the Blue Wave message
  // before it has 0 there.
  EXPECT_EQ(le16(r + kReceivedListMarkAt), 0xFFFF);
  EXPECT_EQ(le16(r + kReceivedListFlagsAt), 1);

  // A message whose text cannot be reached is not stored and not marked.
  status[1] = 0;
  m.header.text_offset = 0x7FFFFFF0;
  folder.record()[0] = 0;
  // With no valid text handle the save has to fail before anything is appended, and the saved bit
  // in the status must stay clear.
  m.text = -1;
  EXPECT_EQ(save_to_received(folder, m, "MYBBS"), 0);
  EXPECT_EQ(status[1], 0);
  EXPECT_EQ(folder.record_count(), 2u);
}

// The time is fixed so that the stored record can be compared with it. text_file is a bare name,
// looked up in the directory given to the saving call.
StoredReply reply_of(const char* to, const char* subject, const char* text_file) {
  StoredReply r;
  std::strcpy(r.from, "Demo User");
  std::strcpy(r.to, to);
  std::strcpy(r.subject, subject);
  std::strcpy(r.text_file, text_file);
  r.time_stamp = 1700000000;
  return r;
}

TEST(SentFolder, KeepsRepliesAsFolderMessages) {
  test::TempDir dir;
  dir.write("KP000001", "First line\r\nSecond line\r\n");
  RecordFile folder(FolderLayout::kSent);
  ASSERT_EQ(rf_create(folder, dir.file("MYBBS"), "Default"), 1);
  RfcIdentity bbs;
  bbs.kind = kPacketQwk;
  ASSERT_EQ(save_to_sent(folder, dir.path(), reply_of("Sysop", "Hello", "KP000001"), bbs), 1);

  ASSERT_EQ(rf_read(folder, 0), kSentRecordSize);
  const uint8_t* r = folder.record();
  EXPECT_EQ(text_at(r + kSentToAt, 36), "Sysop");
  EXPECT_EQ(text_at(r + kSentSubjectAt, 72), "Hello");
  EXPECT_EQ(le32(r + kSentTimeAt), 1700000000u);
  char text[512];
  rf_read_text(folder, text, sizeof text);
  const std::string message = text;
  // The Date line comes first and is checked just by its beginning; everything after it is
  // compared whole.
  const std::string head = message.substr(message.find('\n') + 1);
  EXPECT_EQ(message.rfind("Date: ", 0), 0u);
  EXPECT_EQ(head,
            "From: Demo User\nTo: Sysop\nSubject: Hello\nX-Newsreader: Kelpo v1.20b\n"
            "Lines: 2\n\nFirst line\nSecond line\n");
  // The stored length reaches to the end of the last header line, Date line included, and leaves
  // out the blank line that follows.
  EXPECT_EQ(le16(r + kSentHeaderLengthAt), message.find("\n\n") + 1);

  // A news reply to nobody shows its newsgroups; a reply index is imported record by record.
  StoredReply news = reply_of("", "Question", "KP000001");
  // The newsgroups are read from offset 580 of this block. With an empty `to` they take the place
  // of the recipient in the folder record.
  std::strcpy(reinterpret_cast<char*>(news.internet_texts + 580), "comp.lang.c++");
  RfcIdentity soup;
  soup.kind = kPacketSoup;
  ASSERT_EQ(save_to_sent(folder, dir.path(), news, soup), 1);
  ASSERT_EQ(rf_read(folder, 1), kSentRecordSize);
  EXPECT_EQ(text_at(folder.record() + kSentToAt, 36), "comp.lang.c++");

  {
    // The inner block closes the index before import_reply_index() opens it by name.
    const File h_file = File::create(dir.file("MYBBS.UPL").c_str(), 0);
    ASSERT_TRUE(h_file);
    const Handle h = h_file.get();
    ReplyIndexHeader header;
    header.header_length = 256;
    header.record_length = 320;
    ASSERT_EQ(write_reply_index_header(h, header), 1);
    for (int n = 0; n < 2; ++n)
      ASSERT_EQ(write_stored_reply(h, header, n, reply_of("All", "Hi", "KP000001")), 1);
  }
  // The result is the number of replies taken over. They are added to the two already in the
  // folder, which makes four; an index that does not exist gives 0.
  EXPECT_EQ(import_reply_index(folder, dir.path(), dir.file("MYBBS.UPL"), bbs), 2);
  EXPECT_EQ(folder.record_count(), 4u);
  EXPECT_EQ(import_reply_index(folder, dir.path(), dir.file("NONE.UPL"), bbs), 0);
}

TEST(RfcWriter, AddressFilesAndPrefixes) {
  test::TempDir dir;
  // A line with nothing but "//" is passed over, and a remark behind an address is cut off
  // together with the blanks before it.
  dir.write("list",
            "one@example.org\r\n//\r\ntwo@example.org  // a friend\r\n"
            "three.with.a.long.name@example.org\r\nfour@example.org\r\n"
            "five.also.long.enough@example.org\r\n");
  std::string out;
  EXPECT_EQ(expand_address_file("To: ", ("#" + dir.file("list")).c_str(), out), 1);
  // The list is folded between addresses. The first line has 73 characters, and the fourth address
  // would have made it 91; the next line starts with a blank, which marks it as a continuation of
  // the header.
  EXPECT_EQ(out,
            "To: one@example.org, two@example.org, three.with.a.long.name@example.org,\n"
            " four@example.org, five.also.long.enough@example.org\n");
  // 0 means that the text is a plain address and not a "#" reference to a file, -1 that the file
  // named cannot be read.
  EXPECT_EQ(expand_address_file("To: ", "plain@example.org", out), 0);
  EXPECT_EQ(expand_address_file("To: ", ("#" + dir.file("none")).c_str(), out), -1);

  // A prefixed message of 300 bytes starts with 0, 0, 1, 44; without append_from_line the
  // program writes no From line of its own.
  StoredReply news = reply_of("", "S", "TEXT");
  std::strcpy(reinterpret_cast<char*>(news.internet_texts + 580), "alt.test");
  RfcIdentity id;
  id.kind = kPacketSoup;
  const std::string head =
      "Newsgroups: alt.test\nSubject: S\nX-Newsreader: Kelpo v1.20b\n"
      "Lines: 1\n\n";
  // Fills the message up to exactly 300 bytes: 69 of header and blank line, 230 x and a line feed.
  dir.write("TEXT", std::string(300 - head.size() - 1, 'x') + "\n");
  File out_file = File::create(dir.file("out").c_str(), 0);
  ASSERT_TRUE(out_file);
  const Handle h = out_file.get();
  uint16_t header_length = 0;
  // The result counts the message alone, without the four bytes of the prefix.
  EXPECT_EQ(write_prefixed_message(dir.path(), h, news, id, &header_length, false), 300);
  out_file.close();
  const std::string written = dir.read("out");
  // The length stands with its highest byte first: 300 = 1 * 256 + 44, and 44 is 2C. The size has
  // to be given to std::string because the text begins with zero bytes.
  EXPECT_EQ(written.substr(0, 4), std::string("\0\0\x01\x2c", 4));
  EXPECT_EQ(written.substr(4, head.size()), head);
  // The blank line is left out here as well, and so is the prefix: 69 - 1 = 68.
  EXPECT_EQ(header_length, head.size() - 1);
}

}  // namespace
}  // namespace kelpo
