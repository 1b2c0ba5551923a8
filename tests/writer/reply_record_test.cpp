#include "writer/reply_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/config_record.h"
#include "settings/identity.h"
#include "support/record_bytes.h"
#include "text/text_utils.h"
#include "writer/reply_subject.h"

namespace kelpo {
namespace {

using test::le16;
using test::le32;
using test::text_at;

// Every text field filled to its last usable byte, so that a wrong width shows as a neighbour
// overwritten.
ReplyRecord full_record() {
  ReplyRecord r;
  auto fill = [](char* field, std::size_t size, char c) {
    std::memset(field, c, size - 1);
    field[size - 1] = '\0';
  };
  fill(r.from, sizeof r.from, 'a');
  fill(r.to, sizeof r.to, 'b');
  fill(r.subject, sizeof r.subject, 'c');
  fill(r.fido_address, sizeof r.fido_address, 'd');
  fill(r.internet_address, sizeof r.internet_address, 'e');
  fill(r.text_file, sizeof r.text_file, 'f');
  fill(r.area_tag, sizeof r.area_tag, 'g');
  r.time_stamp = 0x01020304;
  r.area_flags = 0x0506;
  r.is_private = 1;
  r.source_number = 0x0708;
  fill(r.area_number, sizeof r.area_number, 'h');
  fill(r.cc, sizeof r.cc, 'i');
  fill(r.bcc, sizeof r.bcc, 'j');
  fill(r.reply_to, sizeof r.reply_to, 'k');
  fill(r.in_reply_to, sizeof r.in_reply_to, 'l');
  fill(r.references, sizeof r.references, 'm');
  fill(r.newsgroups, sizeof r.newsgroups, 'n');
  fill(r.followup_to, sizeof r.followup_to, 'o');
  fill(r.keywords, sizeof r.keywords, 'p');
  fill(r.summary, sizeof r.summary, 'q');
  fill(r.attach_file, sizeof r.attach_file, 'r');
  r.source_text = "kept in memory only";
  r.source = FtiRecord{};
  return r;
}

TEST(ReplyRecord, ImageLayout) {
  const ReplyRecord r = full_record();
  const auto bytes = reply_record_bytes(r);
  const uint8_t* b = bytes.data();
  struct Text {
    int offset, width;
    char c;
  };
  const Text texts[] = {{0, 36, 'a'},    {36, 36, 'b'},  {72, 72, 'c'},  {144, 36, 'd'},
                        {180, 72, 'e'},  {252, 13, 'f'}, {265, 21, 'g'}, {302, 6, 'h'},
                        {312, 81, 'i'},  {393, 81, 'j'}, {474, 81, 'k'}, {555, 81, 'l'},
                        {636, 256, 'm'}, {892, 50, 'n'}, {942, 81, 'o'}, {1023, 81, 'p'},
                        {1104, 81, 'q'}, {1185, 65, 'r'}};
  for (const Text& t : texts) {
    EXPECT_EQ(text_at(b + t.offset, t.width), std::string(t.width - 1, t.c)) << t.offset;
    EXPECT_EQ(b[t.offset + t.width - 1], 0) << t.offset;
  }
  EXPECT_EQ(le32(b + 286), 0x01020304u);
  EXPECT_EQ(le16(b + 290), 0x0506);
  EXPECT_EQ(le16(b + 292), 1);
  EXPECT_EQ(le16(b + 300), 0x0708);
  // The in-memory source fields have no bytes: 294-299 and 308-311 stay zero.
  for (int i : {294, 295, 296, 297, 298, 299, 308, 309, 310, 311}) EXPECT_EQ(b[i], 0) << i;

  const ReplyRecord back = reply_record_from_bytes(bytes);
  EXPECT_EQ(reply_record_bytes(back), bytes);
  EXPECT_TRUE(back.source_text.empty());
  EXPECT_FALSE(back.source.has_value());
}

TEST(ReplyRecord, StoredTextsAreTheImageFromCc) {
  const ReplyRecord r = full_record();
  const auto image = reply_record_bytes(r);
  std::array<uint8_t, kReplyStoredTextsSize> stored{};
  reply_texts_to_bytes(r, stored);
  EXPECT_EQ(0, std::memcmp(stored.data(), image.data() + 312, stored.size()));
  EXPECT_EQ(kReplyStoredTextsSize, 938);

  // Reading the stored part sets the texts from Cc on and nothing before them.
  ReplyRecord target;
  u4ncpy(target.from, "Me", sizeof target.from);
  reply_texts_from_bytes(stored, target);
  EXPECT_STREQ(target.from, "Me");
  EXPECT_STREQ(target.attach_file, r.attach_file);
  EXPECT_STREQ(target.references, r.references);
  // A short or damaged input reads as zeros past its end, and texts end inside their fields.
  std::vector<uint8_t> damaged(100, 'x');
  reply_texts_from_bytes(damaged, target);
  EXPECT_EQ(std::strlen(target.cc), 80u);
  EXPECT_EQ(std::string(target.bcc), std::string(19, 'x'));
  EXPECT_STREQ(target.reply_to, "");
}

TEST(ReplySubject, Table) {
  struct Case {
    const char* source;
    bool add_re;
    const char* subject;
  };
  const std::string long_subject(80, 's');
  const Case cases[] = {
      {"Lunch", true, "Re: Lunch"},
      {"Re: Lunch", true, "Re: Lunch"},
      {"RE : Lunch", true, "RE : Lunch"},
      {"re:Lunch", true, "re:Lunch"},
      {"Reply wanted", true, "Re: Reply wanted"},
      {"RE", true, "Re: RE"},
      {"", true, "Re: "},
      {"Lunch", false, "Lunch"},
      {"Re: Lunch", false, "Re: Lunch"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_subject(c.source, c.add_re), c.subject) << c.source;
  // Cut to fit the 72-byte field.
  EXPECT_EQ(reply_subject(long_subject.c_str(), true), "Re: " + std::string(67, 's'));
  EXPECT_EQ(reply_subject(long_subject.c_str(), false), std::string(71, 's'));
  // A UTF-8 subject is cut before a character; code page 437 bytes are cut where they fall.
  std::string cyrillic;
  for (int i = 0; i < 40; ++i) cyrillic += "\xD0\x96";
  EXPECT_EQ(reply_subject(cyrillic.c_str(), true), "Re: " + cyrillic.substr(0, 66));
  const std::string cp437(80, '\x82');
  EXPECT_EQ(reply_subject(cp437.c_str(), false), std::string(71, '\x82'));
}

// The subject a reply starts from: the header block's whole value decoded when the record's
// is cut short, in code page 437 where it fits.
TEST(ReplySubject, AnsweredSubject) {
  config() = default_config_record();
  const std::string whole =
      "=?ISO-8859-1?Q?Gr=FC=DFe_aus_der_Stadt_am_Flu=DF_und_noch_viel_mehr_Text?= "
      "=?UTF-8?Q?_=C3=A9t=C3=A9?=";
  const std::string record = whole.substr(0, 71);  // the record cut it inside a word
  EXPECT_EQ(answered_subject(record, whole, kPacketInternet),
            "Gr\x81\xE1"
            "e aus der Stadt am Flu\xE1 und noch viel mehr Text \x82t\x82");
  EXPECT_EQ(answered_subject(record, whole, kPacketSoup),
            answered_subject(record, whole, kPacketInternet));
  // No header block: the record's subject, decoded.
  EXPECT_EQ(answered_subject("=?UTF-8?Q?caf=C3=A9?=", "", kPacketInternet), "caf\x82");
  // Characters code page 437 lacks stay UTF-8.
  EXPECT_EQ(answered_subject("=?UTF-8?B?0JbQtg==?=", "", kPacketInternet), "\xD0\x96\xD0\xB6");
  // Fidonet kinds, and decoding off, keep the stored bytes.
  EXPECT_EQ(answered_subject("=?UTF-8?Q?caf=C3=A9?=", "", kPacketBluewave),
            "=?UTF-8?Q?caf=C3=A9?=");
  config().Decode_Messages = 0;
  EXPECT_EQ(answered_subject(record, whole, kPacketInternet), record);
  config() = default_config_record();
}

// The name a reply is addressed to: the header block's From name decoded, code page 437 where
// it fits, cut to the field before a character.
TEST(ReplySubject, AnsweredName) {
  config() = default_config_record();
  const std::string from = "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.org>";
  EXPECT_EQ(answered_name("=?UTF-8?Q?J=C3=BCrgen_M=C3=BC", from, kPacketInternet),
            "J\x81rgen M\x81ller");
  EXPECT_EQ(answered_name("=?UTF-8?Q?Zo=C3=AB?=", "", kPacketSoup), "Zo\x89");
  EXPECT_EQ(answered_name("Pat", "", kPacketQwk), "Pat");
  std::string cyrillic;
  for (int i = 0; i < 20; ++i) cyrillic += "\xD0\x96";
  EXPECT_EQ(fit_reply_field(cyrillic, 36), cyrillic.substr(0, 34));
  EXPECT_EQ(fit_reply_field("short", 36), "short");
  config().Decode_Messages = 0;
  EXPECT_EQ(answered_name("=?UTF-8?Q?Zo=C3=AB?=", from, kPacketInternet), "=?UTF-8?Q?Zo=C3=AB?=");
  config() = default_config_record();
}

}  // namespace
}  // namespace kelpo
