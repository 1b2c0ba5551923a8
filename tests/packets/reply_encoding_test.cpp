/*
 * Checks how the text of outgoing replies gets its character set named, by MIME header lines in
 * Internet messages and by a kludge line in Fidonet texts. Labelled messages are then passed to
 * the decoder, so the two sides are tested against each other and not only against fixed strings.
 * The last test follows one reply along the whole path: written as a message, put in a mailbox,
 * imported, cut out again by the offsets of its index record and decoded. Letters typed in the
 * literals are UTF-8, while bytes given as \x escapes stand for text in an 8-bit code page.
 */
#include "packets/reply_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>

#include "packets/bluewave_records.h"
#include "packets/mailbox_import.h"
#include "packets/rfc_writer.h"
#include "packets/text_decoding.h"
#include "settings/identity.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

// The value of the first header line `name` of a decoded message.
std::string header(const std::string& message, const std::string& name) {
  // The newline put in front lets a header on the first line be found like the others. Positions
  // are then counted in this copy and not in `message`.
  const std::string lines = "\n" + message;
  const std::size_t at = lines.find("\n" + name + ": ");
  if (at == std::string::npos) return "(none)";
  // Skips the newline, the name, the colon and the blank: for "To" the value starts 5 characters
  // after `at`.
  const std::size_t from = at + name.size() + 3;
  return lines.substr(from, lines.find('\n', from) - from);
}

TEST(ReplyEncoding, LabelsOnlyWhatIsNotAscii) {
  const std::string ascii = "To: sam@example.org\nSubject: plain\n\nhello\n";
  // A message of ASCII alone comes back byte for byte, with no MIME lines added.
  EXPECT_EQ(label_rfc_reply(ascii), ascii);

  // The From line has the older form, address first and name in parentheses. The name is encoded
  // with the address left readable, and decoding gives the form with angle brackets.
  const std::string utf8 =
      "From: pat@example.org (Jürgen Müller)\nTo: Zoë <zoe@example.org>\nSubject: Grüße\n"
      "Newsgroups: de.test\nX-Mailer: Kelpo\n\nПривет\n";
  const std::string labelled = label_rfc_reply(utf8);
  for (const char* line :
       {"MIME-Version: 1.0\n", "Content-Type: text/plain; charset=UTF-8\n",
        "Content-Transfer-Encoding: 8bit\n", "Newsgroups: de.test\nX-Mailer: Kelpo\n"})
    EXPECT_NE(labelled.find(line), std::string::npos) << line << labelled;
  // The first empty line splits the message: what is before it must be ASCII, what is after it
  // must be unchanged.
  const std::size_t blank = labelled.find("\n\n");
  ASSERT_NE(blank, std::string::npos);
  // The header block is ASCII now, the addresses plain; the text is as it was written.
  for (std::size_t i = 0; i < blank; ++i)
    ASSERT_LT(static_cast<unsigned char>(labelled[i]), 0x80) << labelled;
  EXPECT_NE(labelled.find("<pat@example.org>"), std::string::npos);
  EXPECT_NE(labelled.find("<zoe@example.org>"), std::string::npos);
  EXPECT_EQ(labelled.substr(blank + 2), "Привет\n");
  const std::string decoded = decode_rfc_message(labelled);
  EXPECT_EQ(header(decoded, "Subject"), "Grüße");
  EXPECT_EQ(header(decoded, "To"), "Zoë <zoe@example.org>");
  EXPECT_EQ(header(decoded, "From"), "Jürgen Müller <pat@example.org>");

  // Text in the code page of the program's own screens; a message that declares its type
  // already (the MIME packer's) gets no second one; only a header outside ASCII: no MIME lines.
  const std::string cp437 = label_rfc_reply("Subject: x\n\nK\x84se\n");
  // A lone 0x84 cannot be valid UTF-8, so the text is taken for code page 437, where that byte is
  // ä.
  EXPECT_NE(cp437.find("Content-Type: text/plain; charset=IBM437\n"), std::string::npos);
  EXPECT_EQ(decode_rfc_message(cp437).substr(decode_rfc_message(cp437).find("\n\n")), "\n\nKäse\n");
  const std::string typed =
      "Subject: Grüße\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
      "Content-Type: text/plain; charset=utf-8\n\nä\n--b--\n";
  const std::string typed_labelled = label_rfc_reply(typed);
  // The first and the last match are the same position, so the line that was in the message has
  // not been doubled.
  EXPECT_EQ(typed_labelled.find("MIME-Version"), typed_labelled.rfind("MIME-Version"));
  EXPECT_EQ(typed_labelled.find("Grüße"), std::string::npos);
  const std::string header_only = label_rfc_reply("Subject: Grüße\n\nplain\n");
  EXPECT_EQ(header_only.find("MIME-Version"), std::string::npos);
  EXPECT_EQ(header_only.find("Grüße"), std::string::npos);
  // No header block, or no text: nothing breaks.
  EXPECT_EQ(label_rfc_reply("\nä\n"),
            "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
            "Content-Transfer-Encoding: 8bit\n\nä\n");
  // Without an empty line there is no text to label, and no empty line is added.
  EXPECT_EQ(label_rfc_reply("Subject: x\n"), "Subject: x\n");
  // Whatever the value, the header block that leaves is ASCII.
  for (const char* to : {"Zoë", "zoë@example.org", "\"Zoë\" <", "a@b, (Zoë"}) {
    const std::string out = label_rfc_reply(std::string("To: ") + to + "\n\nx\n");
    bool ascii = true;
    for (char c : out) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    EXPECT_TRUE(ascii) << out;
    // Quotes and brackets may be rewritten on the way, so only "oë" is looked for, which the
    // spellings with Z and with z share.
    EXPECT_NE(header(decode_rfc_message(out), "To").find("oë"), std::string::npos) << out;
  }
}

TEST(ReplyEncoding, FidonetKludgeNamesTheCharset) {
  struct Case {
    std::string text, kludge;
  };
  // The literals are split after \x01 because a hex escape takes in every hex digit that follows,
  // and the C of CHRS is one. The last case has a kludge that names no character set, so the lone
  // 0xE9, which is no valid UTF-8, still asks for CP437.
  const Case cases[] = {
      {"plain text\r\n", ""},
      {"Grüße\r\n",
       "\x01"
       "CHRS: UTF-8 4\r\n"},
      {"K\x84se\r\n",
       "\x01"
       "CHRS: CP437 2\r\n"},
      {"\x01"
       "CHRS: CP866 2\r\n\x8f\r\n",
       ""},  // the writer named it already
      {"Hi\r\n\x01"
       "CHARSET: LATIN-1\r\n\xe9",
       ""},
      {"\x01"
       "MSGID: 1:2/3 4\r\n\xe9",
       "\x01"
       "CHRS: CP437 2\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(fidonet_charset_kludge(c.text), c.kludge) << c.text;
}

// The strings are copied unchecked into fixed arrays, so callers must keep them shorter than the
// fields, counted in UTF-8 bytes and not in letters.
struct StoredUtf8Reply {
  StoredReply r{};
  StoredUtf8Reply(const std::string& to, const std::string& subject, const std::string& file) {
    std::strcpy(r.internet_address, to.c_str());
    std::strcpy(r.subject, subject.c_str());
    std::strcpy(r.text_file, file.c_str());
    std::strcpy(r.from, "Jürgen Müller");
    std::strcpy(r.area_tag, "1");
    r.time_stamp = 820454400;
  }
};

// A UTF-8 reply written by the RFC 822 writer, imported from a mailbox like mail from the
// provider and decoded for the viewer, reads as the user wrote it.
TEST(ReplyEncoding, Utf8ReplyRoundTripsThroughWriterImportAndDecoder) {
  test::TempDir dir;
  // Cyrillic, Greek, curly quotes and the euro sign together fit in no single 8-bit code page, so
  // the text survives only if it is treated as UTF-8 all the way.
  const std::string text = "Hallo Zoë,\nПривет мир. Καλημέρα κόσμε.\n\n> quoted: “ok” – €5\n";
  dir.write("r.txt", text);
  // These 58 bytes make 80 characters of base64, more than the 75 that one encoded word may have.
  const std::string subject = "Grüße aus Köln, länger als üblich für Überschriften";
  const StoredUtf8Reply reply("Zoë Example <zoe@example.org>", subject, "r.txt");
  RfcIdentity id;
  id.append_from_line = true;
  id.address = "pat@example.org";
  id.name = "Jürgen Müller";
  id.kind = kPacketInternet;
  const std::string written = rfc_message_text(dir.path(), reply.r, id);

  // The "From " line is what separates messages in a mailbox; the newline at the end closes the
  // message with an empty line.
  const std::string box = "From pat@example.org Mon Jan  1 10:00:00 1996\n" + written + "\n";
  dir.write("BOX.dat", box);
  ASSERT_EQ(write_internet_inf(dir.file("BOX.inf").c_str(), kPacketInternet, "Demo User"), 1);
  MailboxImport job;
  job.inf_path = dir.file("BOX.inf");
  job.base_name = "BOX";
  job.file_path = dir.file("BOX.dat");
  ASSERT_EQ(import_mailbox(job).count, 1);
  const std::string fti = dir.read("BOX.fti");
  // The span below takes 186 bytes whatever the file holds, so a short file has to stop the test
  // here.
  ASSERT_GE(fti.size(), 186u);
  const FtiRecord r = fti_record_from_bytes(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(fti.data()), 186));
  // The offset and length of the record count from the start of the mailbox file, so this cut also
  // proves that they are right.
  const std::string stored = box.substr(r.text_offset, r.text_length);

  const std::string decoded = decode_rfc_message(stored);
  EXPECT_EQ(header(decoded, "Subject"), subject);
  EXPECT_EQ(header(decoded, "From"), "Jürgen Müller <pat@example.org>");
  EXPECT_EQ(header(decoded, "To"), "Zoë Example <zoe@example.org>");
  const std::size_t blank = decoded.find("\n\n");
  ASSERT_NE(blank, std::string::npos);
  // Only the length of the text is compared, as the newline that closes the mailbox entry may
  // follow it.
  EXPECT_EQ(decoded.substr(blank + 2, text.size()), text);
}

}  // namespace
}  // namespace kelpo
