/*
 * Checks how a macro context expands "@name." macros in a text, from the user's settings, the
 * answered message, the reply being written and, for Internet packets, the message's header block.
 * A context is built from settings, then given its sources through the setters; a source that was
 * not set makes its macros expand to nothing. All expansions of a context share one output buffer,
 * so a result has to be used or copied before the next call to expand.
 */
#include "writer/macro_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "platform/environment.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

// The kind decides where message values come from: with the Internet kind the date and the author
// are read from the header block.
MacroSettings settings(int kind = kPacketBluewave) {
  MacroSettings s;
  s.user_name = "Ann Lee Smith";
  s.fido = "2:250/1";
  s.internet = "ann@example.org";
  s.www = "http://example.org/";
  s.place = "Leeds";
  s.host_id = "MYBBS";
  s.packet_kind = kind;
  return s;
}

// The sender has a middle word, which must drop out of the first name, the last name and the
// initials.
FtiRecord answered() {
  FtiRecord f;
  u4ncpy(f.from, "John Q Public", sizeof f.from);
  u4ncpy(f.to, "Ann Smith", sizeof f.to);
  u4ncpy(f.subject, "Lunch", sizeof f.subject);
  u4ncpy(f.date, "24 Dec 26  05:18:00", sizeof f.date);
  return f;
}

ReplyRecord written() {
  ReplyRecord r;
  u4ncpy(r.from, "Ann Smith", sizeof r.from);
  u4ncpy(r.to, "John Q Public", sizeof r.to);
  return r;
}

TEST(MacroContext, Table) {
  const FtiRecord message = answered();
  const ReplyRecord reply = written();
  // The records are handed over by address. They are declared before the context and so outlive
  // it.
  MacroContext c(settings());
  c.set_answered(&message);
  c.set_reply(&reply);
  struct Case {
    const char* text;
    std::string expanded;
  };
  // The full stop that ends a macro is swallowed: "Hi @mFfirst.," gives "Hi John,". Names match in
  // any case, unknown names give nothing, and a backslash is dropped only before "@". "@t." fills
  // up to the next multiple of eight counted from the start of the line: after "b" that is seven
  // blanks. A bar is cut at 79, and one without a valid number is empty.
  const Case cases[] = {
      {"Hi @mFfirst.,", "Hi John,"},
      {"@mFinitial.>", "JP>"},
      {"@mfname.|@MFLAST.|@mTname.|@mTfirst.|@mTlast.|@mTinitial.",
       "John Q Public|Public|Ann Smith|Ann|Smith|AS"},
      {"@mSubj. of @mDate.", "Lunch of 24 Dec 26  05:18:00"},
      {"@rFname.,@rFfirst.,@rFlast.,@rTname.,@rTfirst.,@rTlast.",
       "Ann Smith,Ann,Smith,John Q Public,John,Public"},
      {"@name./@first./@last.", "Ann Lee Smith/Ann/Smith"},
      {"@fido. @internet. @www. @place. @BBS_ID.",
       "2:250/1 ann@example.org http://example.org/ Leeds MYBBS"},
      {"a@n.b@t.c", "a\r\nb       c"},
      {"mail me\\@home", "mail me@home"},
      {"a\\b", "a\\b"},
      {"x@nosuch.y", "xy"},
      {"[@bar10.]", "[----------]"},
      {"[@Bar3.][@bar.][@bar200.][@barx.]", "[---][][" + std::string(79, '-') + "][]"},
      {"@Message_ID. @Author. @iFrom. @iTo.", "N/A for Fido John Q Public John Q Public Ann Smith"},
      {"@mFname", "John Q Public"},  // the end of the text ends the name
      {"@mFnameXYZW.", ""},          // eleven characters, not in the table
      {"@mFinitialXYZ.", "Z."},      // the name stops after eleven: "mFinitialXY"
      {"@mFfirstABC", ""},           // "mFfirstABC" is no macro
      {"@", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(std::string(c.expand(k.text)), k.expanded) << k.text;

  EXPECT_EQ(std::string(c.expand("@omr.")), std::string(program_id(0)) + " v1.20b");
  // The processor and system names depend on the machine, so the expected text comes from the same
  // functions and not from a literal.
  EXPECT_EQ(std::string(c.expand("@cpu.")), cpu_name());
  EXPECT_EQ(std::string(c.expand("@os.")), os_name());
  // The clock moves on, so only the shape is checked. The pattern allows a full stop after the
  // month.
  EXPECT_TRUE(std::regex_match(c.expand("@date."), std::regex(R"(\d\d [A-Z][a-z]{2}\.? \d{4})")))
      << c.expand("@date.");
  EXPECT_TRUE(std::regex_match(c.expand("@time."), std::regex(R"(\d\d:\d\d:\d\d)")));
}

TEST(MacroContext, NewMessagesAndMissingValues) {
  MacroSettings s = settings();
  // An empty setting must leave nothing between the brackets of "<@internet.>" below.
  s.internet.clear();
  MacroContext c(s);
  // Nothing answered: those macros give nothing; the written record is not set either.
  EXPECT_STREQ(c.expand("Hi @mFfirst.,"), "Hi ,");
  EXPECT_STREQ(c.expand("@mFname.@mDate.@Message_ID.@Author.@iTo.@rFname."), "");
  EXPECT_STREQ(c.expand("<@internet.>"), "<>");
  // No tagline list yet: "@quote." is empty; with one, the tagline follows "... ".
  EXPECT_STREQ(c.expand("@quote."), "");
  // The "... " belongs to the macro and appears only when a tagline source is set.
  c.set_tagline_source([] { return std::string("Live long"); });
  EXPECT_STREQ(c.expand("@quote."), "... Live long");
}

TEST(MacroContext, OutputIsCutAt1024) {
  MacroContext c(settings());
  const std::string text(1100, 'x');
  // The limit counts characters without the closing null.
  EXPECT_EQ(std::strlen(c.expand(text.c_str())), 1024u);
  // A macro value is cut as well: 13 bars of 79 are 1027 characters.
  std::string bars;
  // Twelve bars make 12 * 79 = 948 characters, so only 76 of the thirteenth fit and the cut falls
  // inside a macro's value.
  for (int i = 0; i < 13; ++i) bars += "@bar79.";
  EXPECT_EQ(std::string(c.expand(bars.c_str())), std::string(1024, '-'));
  EXPECT_EQ(std::strlen(c.expand("@bar79.@bar79.")), 158u);  // the buffer is reused
}

TEST(MacroContext, InternetValuesComeFromTheHeaderBlock) {
  const std::string text =
      "From: John Public <john@example.com>\n"
      "To: ann@example.org\n"
      "Date: Thu, 24 Dec 2026 05:18:00 +0000\n"
      "Message-Id: <1@example.com>\n"
      "\n"
      "Body\n";
  // The last argument is the offset of the body, just past the blank line. The reader gets a
  // pointer into text, which is declared first and outlives it.
  RfcHeaderReader headers;
  headers.set(text.c_str(), text.size(), text.find("\n\n") + 2);
  const FtiRecord message = answered();
  // The answered record holds other values for the date and the sender, so the expectations show
  // which source was used.
  MacroContext c(settings(kPacketInternet));
  c.set_answered(&message);
  c.set_headers(&headers);
  EXPECT_STREQ(c.expand("@mDate."), "Thu, 24 Dec 2026 05:18:00 +0000");
  EXPECT_STREQ(c.expand("@Message_ID."), "<1@example.com>");
  EXPECT_STREQ(c.expand("@Author.|@iFrom.|@iTo."),
               "John Public <john@example.com>|John Public <john@example.com>|ann@example.org");
  EXPECT_STREQ(c.expand("@mFfirst."), "John");  // the header record still names the sender
}

TEST(MacroContext, NamePieces) {
  struct Case {
    const char* name;
    const char* first;
    const char* last;
    const char* initials;
  };
  // The first word ends at the first blank, so a leading blank makes it empty, and the last word
  // is what follows the last blank, empty for "Cher" and "Bob ". The initials skip leading blanks:
  // "  Ann Lee" still gives "AL".
  const Case cases[] = {
      {"John Q Public", "John", "Public", "JP"},
      {"Cher", "Cher", "", "C"},
      {"  Ann Lee", "", "Lee", "AL"},
      {"", "", "", ""},
      {"Bob ", "Bob", "", "B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_word(c.name), c.first) << c.name;
    EXPECT_EQ(last_word(c.name), c.last) << c.name;
    EXPECT_EQ(initials(c.name), c.initials) << c.name;
  }
}

TEST(MacroContext, SettingsFromTheConfigRecord) {
  // The braces zero the record, so the text fields not set below are empty strings.
  ConfigRecord r{};
  u4ncpy(r.name, "Ann Smith", sizeof r.name);
  u4ncpy(r.Place, "Leeds", sizeof r.Place);
  u4ncpy(r.host_id, "MYBBS", sizeof r.host_id);
  // Differs from the kind the other tests use, so the "@omr." check below shows that the kind is
  // carried over from the record.
  r.packet_type = kPacketSoup;
  const MacroSettings s = macro_settings_from(r);
  EXPECT_EQ(s.user_name, "Ann Smith");
  EXPECT_EQ(s.place, "Leeds");
  EXPECT_EQ(s.host_id, "MYBBS");
  EXPECT_EQ(s.packet_kind, kPacketSoup);
  MacroContext c(s);
  EXPECT_EQ(std::string(c.expand("@omr.")), std::string(program_id(kPacketSoup)) + " v1.20b");
}

}  // namespace
}  // namespace kelpo
