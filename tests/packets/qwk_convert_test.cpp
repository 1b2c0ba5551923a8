/*
 * Checks the conversion of a QWK packet into Bluewave index files: convert_control_dat turns
 * control.dat into an INF header with area records, and index_messages_dat turns messages.dat into
 * FTI records, one per message, and MIX records, one per run of messages in a conference. The
 * QwkConvert fixture writes the input into a scratch directory, runs the converter and decodes
 * what it wrote. Input is built by hand, by the packet generator or from seeded random numbers.
 * Expected values are written out or come from a second reading of the same bytes, in
 * expect_headers_as_in and reference_index.
 */
#include "packets/qwk_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/qwk_fields.h"
#include "settings/config_record.h"
#include "storage/file_layer.h"
#include "support/packetgen.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

// The pointer goes into the string's own storage, so it is good only as long as the string lives
// and is not changed.
const uint8_t* bytes_of(const std::string& s, std::size_t at = 0) {
  return reinterpret_cast<const uint8_t*>(s.data()) + at;
}

// The result has exactly the given width, cut or filled with blanks. The header builders rely on
// this: a replacement of another length would shift the fields behind it and the block would no
// longer be 128 bytes.
std::string blank_field(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

// One message of messages.dat: a header block and its text in blocks, lines ended by 227.
std::string qwk_message(uint16_t conference, int number, const std::string& from,
                        const std::string& to, const std::string& subject,
                        const std::string& text = "", char status = ' ',
                        const std::string& blocks_field = "") {
  std::string body = text;
  // Rounds the text up to whole blocks: 300 bytes become 384, which is 3 blocks, and the count
  // field then says 4 because it includes the header. An empty text stays empty and gives a count
  // of 1.
  body.resize((body.size() + 127) / 128 * 128, ' ');
  std::string h(128, ' ');
  h[0] = status;
  h.replace(1, 7, blank_field(std::to_string(number), 7));
  h.replace(8, 8, "01-05-96");
  h.replace(16, 5, "13:45");
  h.replace(21, 25, blank_field(to, 25));
  h.replace(46, 25, blank_field(from, 25));
  h.replace(71, 25, blank_field(subject, 25));
  // A test passes its own count here to make it disagree with the text that follows.
  const std::string blocks =
      blocks_field.empty() ? std::to_string(body.size() / 128 + 1) : blocks_field;
  h.replace(116, 6, blank_field(blocks, 6));
  h[122] = static_cast<char>(225);
  // The conference number is stored low byte first; 300 becomes 44 and 1.
  h[123] = static_cast<char>(conference & 0xFF);
  h[124] = static_cast<char>(conference >> 8);
  return h + body;
}

// Fills the first block of messages.dat. It holds no message, which is why the readers here start
// at offset 128.
std::string banner() {
  return blank_field("Produced by a test", 128);
}

// Every header as messages.dat has it, walked here block by block: names without trailing
// blanks and capitalised, the subject with its blanks, the numbers and the text ranges.
void expect_headers_as_in(const std::string& dat, const std::vector<FtiRecord>& fti) {
  std::size_t at = 128;
  for (const FtiRecord& f : fti) {
    // A fatal failure here stops the walk before it reads past the end of the data.
    ASSERT_LE(at + 128, dat.size());
    const uint8_t* b = bytes_of(dat, at);
    // A field is 25 bytes without a terminator of its own, so the copies have one more for the
    // NUL.
    char from[26], to[26], subject[26];
    std::memcpy(from, b + 46, 25), from[25] = 0;
    std::memcpy(to, b + 21, 25), to[25] = 0;
    std::memcpy(subject, b + 71, 25), subject[25] = 0;
    trim_right(from, nullptr);
    trim_right(to, nullptr);
    proper_case(from, nullptr);
    proper_case(to, nullptr);
    EXPECT_STREQ(f.from, from) << at;
    EXPECT_STREQ(f.to, to) << at;
    EXPECT_STREQ(f.subject, subject) << at;  // as the header has it, blanks and all
    // The count includes the header, so anything below 1, or text that is no number, is taken as
    // 1. Otherwise the walk would stand still or go backwards. The six bytes are copied into a
    // string first because atoi needs a terminator.
    const int blocks =
        std::max(1, std::atoi(std::string(reinterpret_cast<const char*>(b + 116), 6).c_str()));
    EXPECT_EQ(f.text_offset, at + 128);
    // The text is what the count claims or what the file still holds, whichever is less. A count
    // of 4 claims 384 bytes; with 184 left, the length is 184.
    EXPECT_EQ(f.text_length, std::min<uint32_t>(static_cast<uint32_t>((blocks - 1) * 128),
                                                static_cast<uint32_t>(dat.size() - at - 128)));
    // The record keeps 16 bits of the number, so 9999999 in the header becomes 38527.
    EXPECT_EQ(f.message_number, static_cast<uint16_t>(std::atoi(
                                    std::string(reinterpret_cast<const char*>(b + 1), 7).c_str())));
    EXPECT_EQ(f.flags, b[0] == '*' ? 1 : 0);
    // The conference number of the message is found in origin_net.
    EXPECT_EQ(f.origin_net, b[123] | b[124] << 8);
    at += static_cast<std::size_t>(blocks) * 128;
  }
  // The walk has to end at or past the end of the data, which shows that no header was left
  // without a record. It can end past it when the last count claims too much.
  EXPECT_GE(at, dat.size());
}

struct Indexed {
  int result = 0;
  std::vector<FtiRecord> fti;
  std::vector<MixRecord> mix;
};

class QwkConvert : public ::testing::Test {
 protected:
  // A total of 0 sets no limit on the messages indexed. The default login is the name that the
  // personal messages in these tests are addressed to.
  InfHeader header_with_total(uint16_t total, const char* login = "DEMO USER") {
    InfHeader h;
    h.total_messages = total;
    std::strcpy(h.login_name, login);
    return h;
  }

  // Writes the messages, indexes them under the base name Q and decodes both output files. The
  // result is handed back unchecked, so a test that cares for it compares it itself.
  Indexed index(const std::string& messages, const InfHeader& header, int* steps = nullptr,
                std::vector<std::string>* notices = nullptr) {
    dir.write("messages.dat", messages);
    Indexed out;
    out.result = index_messages_dat(
        dir.file("messages.dat").c_str(), dir.file("Q").c_str(), header,
        [&] {
          // The optional counter shows how often the converter reports progress; for the generated
          // packet that is once per message.
          if (steps) ++*steps;
        },
        [&](const char* text) {
          if (notices) notices->push_back(text);
        });
    const std::string fti = dir.read("Q.fti"), mix = dir.read("Q.mix");
    // Both files must consist of whole records, 186 bytes in the FTI and 33 in the MIX. The loops
    // below would silently skip an incomplete one at the end.
    EXPECT_EQ(fti.size() % 186, 0u);
    EXPECT_EQ(mix.size() % 33, 0u);
    for (std::size_t at = 0; at + 186 <= fti.size(); at += 186)
      out.fti.push_back(fti_record_from_bytes(std::span<const uint8_t>(bytes_of(fti, at), 186)));
    for (std::size_t at = 0; at + 33 <= mix.size(); at += 33)
      out.mix.push_back(mix_record_from_bytes(std::span<const uint8_t>(bytes_of(mix, at), 33)));
    return out;
  }

  // control.dat text into NAME.inf: the result, the header and the area records.
  int32_t convert(const std::string& control, InfHeader& header, std::vector<AreaInfo>& areas,
                  std::vector<std::string>* notices = nullptr) {
    dir.write("control.dat", control);
    int32_t n = convert_control_dat(dir.file("control.dat").c_str(), dir.file("Q.inf").c_str(),
                                    [&](const char* text) {
                                      if (notices) notices->push_back(text);
                                    });
    const std::string inf = dir.read("Q.inf");
    // The converter returns the length of the file it wrote.
    EXPECT_EQ(static_cast<int32_t>(inf.size()), n);
    header = inf_header_from_bytes(std::span<const uint8_t>(bytes_of(inf), inf.size()));
    // Some tests pass the same vector to several conversions, so the areas of the one before have
    // to go.
    areas.clear();
    // The area records follow the header of 1230 bytes at a distance of 80.
    for (std::size_t at = 1230; at + 80 <= inf.size(); at += 80)
      areas.push_back(area_info_from_bytes(std::span<const uint8_t>(bytes_of(inf, at), 80)));
    return n;
  }

  test::TempDir dir;
};

std::string control_text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::vector<std::string> kControlHead = {
    "My Test BBS",         "Anytown",      "555-0100", "Sam Sysop", "00000,MYBBS",
    "01-05-1996,12:00:00", "DEMO USER   ", "",         "0",         "30"};

TEST_F(QwkConvert, ControlDatBecomesTheHeaderAndAreas) {
  std::vector<std::string> lines = kControlHead;
  // The count line holds the highest index and not the number of conferences, so 2 announces
  // three. After their pairs of number and name come three reader files; the fourth name is not
  // taken.
  for (const char* l : {"2", "0", "Main Board", "17  ", "Seventeen", "300", "Three hundred",
                        "WELCOME", "../../NEWS", "GOODBYE", "ignored"})
    lines.push_back(l);
  InfHeader h;
  std::vector<AreaInfo> areas;
  // Three conferences and the personal area in front of them make four records: 1230 + 320 = 1550
  // bytes.
  EXPECT_EQ(convert(control_text(lines), h, areas), 1230 + 4 * 80);
  EXPECT_STREQ(h.system_name, "My Test BBS");
  EXPECT_STREQ(h.sysop_name, "Sam Sysop");
  EXPECT_STREQ(h.packet_id, "MYBBS");
  EXPECT_STREQ(h.login_name, "DEMO USER");
  EXPECT_EQ(h.total_messages, 30);
  EXPECT_EQ(h.header_length, 1230);
  EXPECT_EQ(h.area_record_length, 80);
  EXPECT_EQ(h.mix_record_length, 33);
  EXPECT_EQ(h.fti_record_length, 186);
  EXPECT_EQ(h.longest_from_to, 25);
  EXPECT_EQ(h.longest_subject, 25);
  EXPECT_STREQ(h.readerfiles[0], "WELCOME");
  EXPECT_STREQ(h.readerfiles[1], "NEWS");  // reduced to its plain name
  EXPECT_STREQ(h.readerfiles[2], "GOODBYE");
  EXPECT_STREQ(h.readerfiles[3], "");

  struct Want {
    const char* number;
    const char* title;
    uint16_t flags;
  };
  // The conferences have the flags of the personal area and 32 more, 60 against 28. The number "17
  // " from the file has lost its trailing blanks.
  const Want want[] = {{"#", "PERSONAL MAIL(INCOMING)", 28},
                       {"0", "Main Board", 60},
                       {"17", "Seventeen", 60},
                       {"300", "Three hundred", 60}};
  ASSERT_EQ(areas.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(areas[i].area_number, want[i].number);
    EXPECT_STREQ(areas[i].echo_tag, want[i].number);
    EXPECT_STREQ(areas[i].title, want[i].title);
    EXPECT_EQ(areas[i].area_flags, want[i].flags);
    EXPECT_EQ(areas[i].network_type, 1);
  }
}

TEST_F(QwkConvert, ShortAndOddControlFiles) {
  struct Case {
    std::vector<std::string> tail;  // the lines after line 10
    std::vector<std::string> numbers;
  };
  // The second column lists the areas expected after conversion. The personal area, #, comes first
  // even when no conference could be read.
  const Case cases[] = {
      {{"0", "5", "Five"}, {"#", "5"}},                  // 0 means one conference
      {{"0", "5"}, {"#", "5"}},                          // its name is missing
      {{"3", "1", "One", "2", "Two"}, {"#", "1", "2"}},  // the list ends early
      {{"-1"}, {"#"}},                                   // no conference at all
      {{}, {"#"}},                                       // no count line
      {{"nonsense", "7", "Seven"}, {"#", "7"}},          // a count that is no number
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kControlHead;
    lines.insert(lines.end(), c.tail.begin(), c.tail.end());
    InfHeader h;
    std::vector<AreaInfo> areas;
    EXPECT_EQ(convert(control_text(lines), h, areas), 1230 + 80 * int(c.numbers.size()));
    ASSERT_EQ(areas.size(), c.numbers.size()) << c.tail.size();
    for (std::size_t i = 0; i < areas.size(); ++i)
      EXPECT_STREQ(areas[i].area_number, c.numbers[i].c_str());
    // The lines end with the conferences, so no reader file may be made out of one of them.
    EXPECT_STREQ(h.readerfiles[0], "");
  }

  // A file that stops after five lines still gives a header and the personal area.
  InfHeader h;
  std::vector<AreaInfo> areas;
  // The fifth line has no line end, and its packet name must be read all the same.
  EXPECT_EQ(convert("BBS\r\n\r\n\r\nSysop\r\n1,ID", h, areas), 1230 + 80);
  EXPECT_STREQ(h.packet_id, "ID");
  EXPECT_STREQ(h.login_name, "");
  EXPECT_EQ(h.total_messages, 0);
  // An empty file too.
  EXPECT_EQ(convert("", h, areas), 1230 + 80);
}

TEST_F(QwkConvert, BbsIdAndTotalAreCheckedForTheirFields) {
  // The name is what follows the comma, without blanks around it and without a path. What is left
  // must still serve as a file name, so ".." and a name with a wildcard give an empty one.
  const std::pair<const char*, const char*> ids[] = {{"0,MYBBS", "MYBBS"}, {"0, MYBBS ", "MYBBS"},
                                                     {"0,../../X", "X"},   {"0,..", ""},
                                                     {"0,A*B", ""},        {"NO COMMA", ""}};
  for (auto [line, want] : ids) {
    std::vector<std::string> lines = kControlHead;
    lines[4] = line;
    InfHeader h;
    std::vector<AreaInfo> areas;
    convert(control_text(lines), h, areas);
    EXPECT_STREQ(h.packet_id, want) << line;
  }
  // The total goes into a 16-bit field. A value out of range becomes 0 instead of wrapping: 70000
  // would otherwise turn into 4464 and cut the index short.
  const std::pair<const char*, int> totals[] = {{"70000", 0}, {"-4", 0}, {"65535", 65535}};
  for (auto [line, want] : totals) {
    std::vector<std::string> lines = kControlHead;
    lines[9] = line;
    InfHeader h;
    std::vector<AreaInfo> areas;
    convert(control_text(lines), h, areas);
    EXPECT_EQ(h.total_messages, want) << line;
  }
}

TEST_F(QwkConvert, TheInfTakesTheDateOfControlDat) {
  std::vector<std::string> lines = kControlHead;
  lines.push_back("0");
  dir.write("control.dat", control_text(lines));
  // A date 400 days back cannot be mistaken for the time at which the INF itself is written.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(dir.file("control.dat"), when);
  ASSERT_GT(convert_control_dat(dir.file("control.dat").c_str(), dir.file("Q.inf").c_str()), 0);
  const auto got = std::filesystem::last_write_time(dir.file("Q.inf"));
  // The file date keeps minutes (the time text has no seconds).
  EXPECT_LT(std::chrono::abs(got - when), std::chrono::minutes(2));
}

TEST_F(QwkConvert, TooManyConferencesKeepWhatFitsAndSaySo) {
  std::string control = control_text(kControlHead) + "65599\r\n";
  // Counting from 0 to 65599 gives 65600 conferences. The numbers start again at 0 after 65535 so
  // that they stay within 16 bits.
  for (int i = 0; i <= 65599; ++i) control += std::to_string(i % 65536) + "\r\nC\r\n";
  control += "WELCOME\r\n";
  InfHeader h;
  std::vector<AreaInfo> areas;
  std::vector<std::string> notices;
  // The limit of 65535 records includes the personal area, so 65534 conferences are kept and the
  // remaining 66 dropped.
  EXPECT_EQ(convert(control, h, areas, &notices), 1230 + 65535 * 80);
  EXPECT_EQ(areas.size(), 65535u);
  // One notice covers all the dropped conferences.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], qwk_too_many_conferences_text());
  // The list was read to its end: the reader file after it is still found.
  EXPECT_STREQ(h.readerfiles[0], "WELCOME");
}

TEST_F(QwkConvert, GeneratedPacketIndexesIntoHeadersAndRuns) {
  ASSERT_TRUE(test::packetgen({"--kind", "qwk", "--no-zip", "--out", dir.path(), "--areas", "3",
                               "--messages", "4", "--personal", "1", "--private", "1", "--all"}));
  InfHeader h;
  std::vector<AreaInfo> areas;
  // The generator writes its names in capitals, and convert writes the same text again as
  // control.dat for the converter.
  const std::string control = dir.read("CONTROL.DAT");
  ASSERT_GT(convert(control, h, areas), 0);
  EXPECT_EQ(areas.size(), 4u);
  EXPECT_STREQ(h.readerfiles[2], "GOODBYE");

  const std::string dat = dir.read("MESSAGES.DAT");
  int steps = 0;
  Indexed got = index(dat, h, &steps);
  EXPECT_EQ(got.result, 1);
  // Three areas of four messages each.
  ASSERT_EQ(got.fti.size(), 12u);
  EXPECT_EQ(steps, 12);
  // One run per conference: the messages come area after area.
  ASSERT_EQ(got.mix.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(got.mix[i].area_number, std::to_string(i + 1).c_str());
    EXPECT_EQ(got.mix[i].total_messages, 4);
    EXPECT_EQ(got.mix[i].personal_messages, 1);
    // fti_offset counts bytes and not records: the runs start at 0, 744 and 1488.
    EXPECT_EQ(got.mix[i].fti_offset, i * 4 * 186);
  }
  expect_headers_as_in(dat, got.fti);
  int personal = 0, is_private = 0;
  for (const FtiRecord& f : got.fti) {
    // The name is compared as the index stores it, capitalised. One message in each of the three
    // areas is addressed to the user.
    personal += std::string(f.to) == "Demo User";
    // A private message has the flags value 1 and others have 0, so the sum is their number.
    is_private += f.flags;
  }
  EXPECT_EQ(personal, 3);
  EXPECT_EQ(is_private, 3);
}

TEST_F(QwkConvert, AlternatingConferencesGiveOneRunEach) {
  ASSERT_TRUE(test::packetgen({"--kind", "qwk", "--no-zip", "--out", dir.path(), "--areas", "2",
                               "--messages", "3", "--interleave", "--personal", "0"}));
  Indexed got = index(dir.read("MESSAGES.DAT"), header_with_total(0));
  EXPECT_EQ(got.result, 1);
  // The six messages alternate between two conferences. A run ends whenever the conference
  // changes, even if the same one comes back later, so each message gets a MIX record of its own.
  ASSERT_EQ(got.mix.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_STREQ(got.mix[i].area_number, i % 2 ? "2" : "1") << i;
    EXPECT_EQ(got.mix[i].total_messages, 1);
    EXPECT_EQ(got.mix[i].fti_offset, i * 186);
  }
  // A total of 3 from control.dat ends the indexing after the run that reaches it.
  Indexed limited = index(dir.read("MESSAGES.DAT"), header_with_total(3));
  EXPECT_EQ(limited.fti.size(), 3u);
  EXPECT_EQ(limited.mix.size(), 3u);
}

TEST_F(QwkConvert, DatesAndNamesOfTheHeaders) {
  const std::string dat = banner() +
                          qwk_message(1, 12, "JOHN O'BRIEN-SMITH", "demo user", "Hi", "", '*') +
                          qwk_message(1, 70000 % 65536, "A", "B", "C", "", '+');
  // The date picture is a setting that outlives the call, so it is put back right after the
  // indexing, before a failed assertion could leave the test.
  set_date_picture("DD MMM YY  ");
  Indexed got = index(dat, header_with_total(0));
  set_date_picture("MM/DD/YY");
  ASSERT_EQ(got.fti.size(), 2u);
  EXPECT_STREQ(got.fti[0].from, "John O'Brien-Smith");
  EXPECT_STREQ(got.fti[0].to, "Demo User");
  // The header has the month first, so 01-05-96 is the fifth of January. The picture ends in two
  // blanks, and no further one is added before the time.
  EXPECT_STREQ(got.fti[0].date, "05 Jan. 96  13:45");
  EXPECT_EQ(got.fti[0].flags, 1);
  EXPECT_EQ(got.fti[1].flags, 0);  // "+" is not private
  EXPECT_EQ(got.mix[0].personal_messages, 1);
  // This picture ends without a blank, so the converter has to supply one.
  Indexed plain = index(dat, header_with_total(0));
  EXPECT_STREQ(plain.fti[0].date, "01/05/96 13:45");  // one blank keeps date and time apart
}

TEST_F(QwkConvert, ABlankHeaderEndsTheIndex) {
  // The third header has neither names nor a subject. It ends the index, although a complete
  // fourth message follows.
  const std::string dat = banner() + qwk_message(1, 1, "A", "B", "First") +
                          qwk_message(1, 2, "A", "B", "Second", "text\xE3") +
                          qwk_message(1, 3, "", "", "") + qwk_message(1, 4, "A", "B", "Lost");
  Indexed got = index(dat, header_with_total(0));
  EXPECT_EQ(got.result, 1);
  ASSERT_EQ(got.fti.size(), 2u);
  ASSERT_EQ(got.mix.size(), 1u);
  EXPECT_EQ(got.mix[0].total_messages, 2);
}

TEST_F(QwkConvert, DamagedMessagesDatGivesWhatIsThere) {
  // A text of 300 bytes takes three blocks, so a message is 512 bytes and the whole is 1152. The
  // second header starts at 640 and its text at 768.
  const std::string good = banner() + qwk_message(2, 1, "A", "B", "One", std::string(300, 'x')) +
                           qwk_message(2, 2, "A", "B", "Two", std::string(300, 'y'));
  struct Case {
    const char* what;
    std::string dat;
    std::size_t messages;
  };
  // Cutting 200 bytes leaves 952, so the second text keeps 184 of its 384 bytes. Cutting at 768
  // leaves the second header complete with no text. A count of 0 or "abc" is taken as 1 and the
  // next header is found, while 999999 leads past the end and leaves one message.
  const Case cases[] = {
      {"empty file", "", 0},
      {"banner only", banner(), 0},
      {"half a header", banner() + std::string(60, ' '), 0},
      {"cut in the last text", good.substr(0, good.size() - 200), 2},
      {"cut after a header", good.substr(0, 128 + 512 + 128), 2},
      {"zero blocks",
       banner() + qwk_message(1, 1, "A", "B", "S", "", ' ', "0") + qwk_message(1, 2, "A", "B", "T"),
       2},
      {"no number",
       banner() + qwk_message(1, 1, "A", "B", "S", "", ' ', "abc") +
           qwk_message(1, 2, "A", "B", "T"),
       2},
      {"huge count",
       banner() + qwk_message(1, 1, "A", "B", "S", "", ' ', "999999") +
           qwk_message(1, 2, "A", "B", "T"),
       1},
  };
  for (const Case& c : cases) {
    Indexed got = index(c.dat, header_with_total(0));
    EXPECT_EQ(got.result, 1) << c.what;
    EXPECT_EQ(got.fti.size(), c.messages) << c.what;
    // No text range reaches past the end of the file.
    for (const FtiRecord& f : got.fti)
      EXPECT_LE(f.text_offset + f.text_length, c.dat.size()) << c.what;
  }
}

TEST_F(QwkConvert, MissingFilesFail) {
  InfHeader h;
  EXPECT_EQ(index_messages_dat(dir.file("none.dat").c_str(), dir.file("Q").c_str(), h), 0);
  EXPECT_EQ(convert_control_dat(dir.file("none.dat").c_str(), dir.file("Q.inf").c_str()), 0);
  // The input is good this time, so the failure comes from the output directory that does not
  // exist.
  dir.write("messages.dat", banner());
  EXPECT_EQ(
      index_messages_dat(dir.file("messages.dat").c_str(), dir.file("no/such/dir/Q").c_str(), h),
      0);
}

// Fields that end early, hold tabs or only blanks, odd statuses and block counts: each header
// is indexed as its bytes say, whichever way the index reads them.
TEST_F(QwkConvert, AwkwardHeadersIndexAsTheirBytesSay) {
  std::string dat = banner();
  // The length is given so that the NUL and the X behind it reach the header; the name ends at the
  // NUL.
  dat += qwk_message(1, 1, std::string("AL\0X", 4), "B", "S");
  dat += qwk_message(1, 2, "  LEADING  ", "\tTAB\t", "   ", "", '*');
  // Both names are blank, but the subject is not, so this header does not end the index.
  dat += qwk_message(1, 3, "", "", "subject only   ");
  dat += qwk_message(1, 4, "", "X", "", std::string(100, 'x'), '-', " 2 ");
  // The addressee has 29 characters and loses the last four. The subject fills its 25 bytes
  // exactly, so no blank marks its end.
  dat += qwk_message(2, 5, "mc'donald-o'neil jr.", "VERY LONG NAME THAT FILLS ALL",
                     "Re: 25 chars exactly ....");
  // The count of 7 claims 768 bytes of text where the file has one block, so the length is 128.
  dat += qwk_message(2, 9999999, "A", "B", std::string("S\0T", 3), std::string(5, 'y'), ' ', "7");
  Indexed got = index(dat, header_with_total(0));
  EXPECT_EQ(got.result, 1);
  ASSERT_EQ(got.fti.size(), 6u);
  expect_headers_as_in(dat, got.fti);
}

// The index as the header's fields read one by one give it, each through the text functions:
// the converter's single pass over the bytes must write the same records, byte for byte.
struct Reference {
  std::string fti;
  std::vector<MixRecord> mix;
  std::vector<uint32_t> personal;  // offsets of the personal messages' records
};

// Builds the expected index slowly, one field at a time. It follows the same rules as the
// converter and has to change with it when a rule changes.
Reference reference_index(const std::string& dat, const InfHeader& header,
                          const ConfigRecord& settings) {
  Reference out;
  MixRecord run;
  bool open_run = false;
  // Adds the current run to the list if there is one with messages in it. It is called before a
  // new run starts and once more after the loop.
  auto close_run = [&] {
    if (open_run && run.total_messages > 0) out.mix.push_back(run);
    open_run = false;
  };
  // A rest shorter than a whole header is not read.
  for (std::size_t at = 128; at + 128 <= dat.size();) {
    QwkHeader h = qwk_header_from_bytes(bytes_of(dat, at));
    trim_right(h.from, nullptr);
    trim_right(h.to, nullptr);
    // The end marker is a header whose names are empty after trimming and whose subject holds
    // blanks alone. A subject by itself keeps the loop going.
    if (!h.from[0] && !h.to[0] &&
        std::string(h.subject).find_first_not_of(' ') == std::string::npos)
      break;
    FtiRecord r;
    proper_case(h.from, r.from);
    proper_case(h.to, r.to);
    u4ncpy(r.subject, h.subject, sizeof r.subject);
    int year = 0, month = 0, day = 0;
    parse_fixed_date(h.date, &year, &month, &day);
    char formatted[300];
    format_date(year, month, day, formatted);
    std::string date = formatted;
    // One blank is added only if the formatted date does not already end in one.
    if (!date.empty() && date.back() != ' ') date += ' ';
    // The time stops at a NUL or at the end of the field, so a time damaged with a NUL after its
    // first digit gives that digit alone.
    date += std::string(h.time, strnlen(h.time, sizeof h.time));
    u4ncpy(r.date, date.c_str(), sizeof r.date);
    r.message_number = static_cast<uint16_t>(qwk_number(h.number));
    const int64_t blocks = std::max<int32_t>(qwk_number(h.blocks), 1);
    const int64_t text_offset = static_cast<int64_t>(at) + 128;
    r.text_offset = static_cast<uint32_t>(text_offset);
    // std::clamp requires that the lower limit is not above the upper one. That holds because
    // blocks is at least 1, which makes the upper limit 0 or more.
    r.text_length = static_cast<uint32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(dat.size()) - text_offset, 0, (blocks - 1) * 128));
    r.flags = h.status == '*' ? 1 : 0;
    r.origin_net = h.conference;
    // A run also ends when it is full. The test comes before the count is raised, so the 16-bit
    // number stops at 65535 and does not wrap to 0.
    if (!open_run || h.conference != static_cast<uint16_t>(std::atoi(run.area_number)) ||
        run.total_messages == 65535) {
      close_run();
      run = MixRecord{};
      std::snprintf(run.area_number, sizeof run.area_number, "%u", h.conference);
      // The record of this message has not been appended yet, so the present length is the offset
      // at which the run begins.
      run.fti_offset = static_cast<uint32_t>(out.fti.size());
      open_run = true;
    }
    ++run.total_messages;
    // The comparison with the user's names takes the addressee as trimmed and capitalised above.
    if (is_personal(settings, header, r.to)) {
      ++run.personal_messages;
      out.personal.push_back(static_cast<uint32_t>(out.fti.size()));
    }
    std::array<uint8_t, 186> bytes{};
    fti_record_to_bytes(r, bytes);
    out.fti.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Goes on behind the text the header claims. A count that is too large carries the offset past
    // the end and finishes the loop.
    at = static_cast<std::size_t>(text_offset + (blocks - 1) * 128);
  }
  close_run();
  return out;
}

// Headers meant to catch a pass that reads a field differently from its text: names with
// separators, high bytes, tabs, NULs and blanks on both sides, in more distinct spellings than
// any cache holds; dates valid and not, more distinct ones than a cache holds; numbers with
// signs, blanks, letters and too many digits; block counts that are damaged or run past the end.
std::string adversarial_messages(std::mt19937& random, int count) {
  // A remainder of the generator's number is used because the standard fixes the output of
  // mt19937, but not that of its distributions. The same seed gives the same messages with another
  // library too.
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string odd = std::string(" -'.,_/&0123456789\t") + "\x81\x8e\x99\xe1\xff";
  // The first nine entries are spellings of the login and the aliases, near misses and an empty
  // name. The choice of addressees below draws from them with pick(9), so the two numbers belong
  // together.
  std::vector<std::string> names = {"DEMO USER",  "demo user", "Demo  User",
                                    "DEMO USER ", "SYSOP",     "sysop",
                                    "The Alias",  "DEMO",      ""};
  while (names.size() < 3000) {
    std::string name;
    const std::size_t length = 1 + pick(25);
    for (std::size_t i = 0; i < length; ++i)
      name += pick(4) == 0 ? odd[pick(odd.size())] : letters[pick(letters.size())];
    // A NUL at a random place ends the name early, with other characters still behind it in the
    // field.
    if (pick(40) == 0) name[pick(name.size())] = '\0';
    if (pick(5) == 0) name = "  " + name;
    names.push_back(name);
  }
  std::vector<std::string> dates;
  while (dates.size() < 2000) {
    char text[40];
    // Days run to 31 in any month, so dates such as 02-31 turn up without further damage. The text
    // is always eight characters long, as the field requires.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", 1 + static_cast<int>(pick(12)),
                  1 + static_cast<int>(pick(31)), static_cast<int>(pick(100)));
    std::string date = text;
    if (pick(10) == 0) date[pick(8)] = static_cast<char>(pick(2) ? 'x' : '\0');
    if (pick(20) == 0) date = "        ";
    dates.push_back(date);
  }
  // The literals with a NUL are split because the digits behind it would otherwise be read as part
  // of the octal escape. The value of 8 digits is cut to 7 by its field, and 65536 and 70001 do
  // not fit into the 16 bits of the record.
  const std::vector<std::string> numbers = {"1",
                                            " 42",
                                            "-5",
                                            "+7",
                                            "abc",
                                            "99999999",
                                            std::string("12\0"
                                                        "34",
                                                        5),
                                            "\t9",
                                            "",
                                            "65536",
                                            "70001",
                                            std::string("\0"
                                                        "5",
                                                        2)};
  std::string dat = banner();
  uint16_t conference = 1;
  for (int m = 0; m < count; ++m) {
    // The conference changes rarely, so that runs of many messages come about as well as short
    // ones.
    if (pick(30) == 0) conference = static_cast<uint16_t>(pick(6));
    std::string h(128, ' ');
    h[0] = " *-+"[pick(4)];
    h.replace(1, 7, blank_field(numbers[pick(numbers.size())], 7));
    h.replace(8, 8, dates[pick(dates.size())]);
    h.replace(16, 5, blank_field(pick(10) ? "13:45" : std::string("1\0:4", 4), 5));
    // One in ten to the user, under a login or alias spelling, or to a near miss.
    std::string to = pick(10) ? names[pick(names.size())] : names[pick(9)];
    std::string from = names[pick(names.size())];
    // Two empty names together with a blank subject would be the header that ends the index, and
    // the messages after it would go untested.
    if (to.empty() && from.empty()) from = "X";
    h.replace(21, 25, blank_field(to, 25));
    h.replace(46, 25, blank_field(from, 25));
    h.replace(71, 25, blank_field(pick(15) ? names[pick(names.size())] : std::string(25, ' '), 25));
    const int body = static_cast<int>(pick(4));
    std::string blocks = std::to_string(body + 1);
    // The damaged counts are used only where there is no text. They are taken as 1, which is then
    // the true count, and the next header stays in step.
    if (body == 0 && pick(3) == 0) blocks = pick(2) ? "0" : "-3";
    if (pick(10) == 0) blocks = " " + blocks + "x";
    h.replace(116, 6, blank_field(blocks, 6));
    h[123] = static_cast<char>(conference & 0xFF);
    h[124] = static_cast<char>(conference >> 8);
    dat += h;
    // The text consists of random bytes, so a reader that loses its step finds nonsense in place
    // of a header.
    for (int b = 0; b < body * 128; ++b) dat += static_cast<char>(pick(256));
  }
  // The last message claims more blocks than the file holds.
  std::string last = qwk_message(conference, 1, "Last", "Demo User", "End", "", ' ', "40");
  return dat + last;
}

TEST_F(QwkConvert, OnePassWritesWhatReadingEachFieldGives) {
  // A fixed seed makes a failure repeatable.
  std::mt19937 random(20261224);
  InfHeader header = header_with_total(0);
  ConfigRecord settings = zeroed_config_record();
  // The aliases are in small letters, while the names in the messages have several spellings. The
  // converter and the reference get the same settings.
  std::strcpy(settings.Alias[0], "sysop");
  std::strcpy(settings.Alias[3], "the alias");
  // One picture ends without a blank and the other with two, so both ways of joining date and time
  // are taken. The generator is not seeded again, which gives the second round other messages.
  for (const char* picture : {"MM/DD/YY", "DD MMMM YYYY  "}) {
    set_date_picture(picture);
    const std::string dat = adversarial_messages(random, 6000);
    dir.write("messages.dat", dat);
    std::vector<uint32_t> personal;
    ASSERT_EQ(index_messages_dat(dir.file("messages.dat").c_str(), dir.file("Q").c_str(), header,
                                 {}, {}, &settings, &personal),
              1);
    const Reference want = reference_index(dat, header, settings);
    EXPECT_EQ(personal, want.personal) << picture;
    // Guards the comparison above from passing on lists with next to nothing in them.
    EXPECT_GT(want.personal.size(), 200u);
    const std::string fti = dir.read("Q.fti"), mix = dir.read("Q.mix");
    ASSERT_EQ(fti.size(), want.fti.size()) << picture;
    // Comparing record by record names the first one that differs.
    for (std::size_t at = 0; at < fti.size(); at += 186)
      ASSERT_EQ(fti.substr(at, 186), want.fti.substr(at, 186)) << picture << " record " << at / 186;
    ASSERT_EQ(mix.size(), want.mix.size() * 33) << picture;
    for (std::size_t i = 0; i < want.mix.size(); ++i) {
      const MixRecord got =
          mix_record_from_bytes(std::span<const uint8_t>(bytes_of(mix, i * 33), 33));
      EXPECT_STREQ(got.area_number, want.mix[i].area_number) << i;
      EXPECT_EQ(got.total_messages, want.mix[i].total_messages) << i;
      EXPECT_EQ(got.personal_messages, want.mix[i].personal_messages) << i;
      EXPECT_EQ(got.fti_offset, want.mix[i].fti_offset) << i;
    }
  }
  // Puts the picture back for the tests that run later in the same process.
  set_date_picture("MM/DD/YY");
}

// A conference of more than 65535 messages is indexed whole: its MIX records, 16-bit counts,
// take 65535 each and the rest follows in the next, as a Bluewave packet holds such an area.
TEST_F(QwkConvert, MoreThan65535MessagesAreAllIndexed) {
  std::string dat = banner();
  const std::string one = qwk_message(9, 1, "A", "DEMO USER", "S");
  dat.reserve(dat.size() + 70003 * one.size());
  // The 70001 messages of 128 bytes belong to one conference and are addressed to the user, so the
  // count of personal messages reaches its 16-bit limit as well.
  for (int i = 0; i < 70001; ++i) dat += one;
  dat += qwk_message(3, 1, "A", "B", "S") + qwk_message(3, 2, "A", "B", "S");
  std::vector<std::string> notices;
  Indexed got = index(dat, header_with_total(0), nullptr, &notices);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.fti.size(), 70003u);
  ASSERT_EQ(got.mix.size(), 3u);
  // The second record takes the remaining 4466 messages. The offsets come out as 0, 65535 * 186 =
  // 12189510 and 70001 * 186 = 13020186.
  const std::pair<const char*, int> runs[] = {{"9", 65535}, {"9", 70001 - 65535}, {"3", 2}};
  uint32_t offset = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(got.mix[i].area_number, runs[i].first) << i;
    EXPECT_EQ(got.mix[i].total_messages, runs[i].second) << i;
    EXPECT_EQ(got.mix[i].personal_messages, runs[i].first[0] == '9' ? runs[i].second : 0) << i;
    EXPECT_EQ(got.mix[i].fti_offset, offset) << i;
    offset += static_cast<uint32_t>(runs[i].second) * 186;
  }
  // Splitting the conference loses nothing, so the user is not told about it.
  EXPECT_TRUE(notices.empty());
  // The last header points at the last text.
  EXPECT_EQ(got.fti.back().text_offset, dat.size());
}

TEST_F(QwkConvert, TheHostFileOfTheGeneratorHoldsTheConvertedAreas) {
  ASSERT_TRUE(test::packetgen({"--kind", "qwk", "--no-zip", "--out", dir.path(), "--areas", "4",
                               "--name", "HOSTQ", "--host-file", dir.file("HOSTQ.QNF")}));
  InfHeader h;
  std::vector<AreaInfo> areas;
  const int32_t n = convert(dir.read("CONTROL.DAT"), h, areas);
  const std::string inf = dir.read("Q.inf"), host = dir.read("HOSTQ.QNF");
  // With equal sizes, the comparisons below cannot run past the end of one file.
  ASSERT_EQ(static_cast<int32_t>(host.size()), n);
  // Written independently, the two agree on every area byte and on the header's names.
  EXPECT_EQ(inf.substr(1230), host.substr(1230));
  // Pairs of offset and width in the header. Its other bytes are not compared here.
  for (auto [at, width] : {std::pair{76, 43}, {192, 41}, {235, 65}, {976, 11}, {987, 9}})
    EXPECT_EQ(inf.substr(at, width), host.substr(at, width)) << at;
}

TEST(PacketGenerator, ArchivesHoldTheDoorsFileNames) {
  test::TempDir dir;
  ASSERT_TRUE(test::packetgen({"--out", dir.path(), "--name", "mybw", "--bulletins"}));
  ASSERT_TRUE(test::packetgen(
      {"--kind", "qwk", "--out", dir.path(), "--name", "MYQ", "--areas", "2", "--newfiles"}));
  // The count at the end expects nothing but the two archives in dir, so the runner needs a
  // directory of its own.
  test::TempDir scratch;  // the runner keeps its output files there
  auto listing = [&](const std::string& archive) {
    test::Session s = test::run_program_for_test("/usr/bin/unzip", {"-Z1", dir.file(archive)}, {},
                                                 scratch.path(), 30);
    // This has to be EXPECT: the lambda returns a value, and ASSERT works only in functions that
    // return void.
    EXPECT_EQ(s.status, 0) << s.err;
    return s.out;
  };
  // The name given as mybw is in capitals here. The comparison covers the order of the entries in
  // the archive too.
  EXPECT_EQ(listing("MYBW.MO1"),
            "BLT-0.1\nBLT-0.2\nGOODBYE\nMYBW.DAT\nMYBW.FTI\nMYBW.INF\nMYBW.MIX\nNEWS\nWELCOME\n");
  EXPECT_EQ(listing("MYQ.QWK"),
            "001.NDX\n002.NDX\nCONTROL.DAT\nDOOR.ID\nMESSAGES.DAT\nNEWFILES.DAT\nPERSONAL.NDX\n");
  // The scratch files of the packing are gone.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST(QwkLineRules, TheLineReaderSplitsAt227WhenGivenThem) {
  test::TempDir dir;
  // Byte 227 is 0xE3. Two in a row enclose an empty line, and the last line needs none to be
  // complete. A letter from a to f right after the escape would become part of it.
  dir.write("m.dat", "first\xE3second line\xE3\xE3last");
  Handle h = file_open(dir.file("m.dat").c_str(), kOpenRead);
  ASSERT_GE(h, 0);
  char line[2049];
  std::vector<std::string> lines;
  while (!file_at_end(h)) lines.push_back(read_line(h, line, kQwkLineRules));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second line", "", "last"}));
  file_close(h);
}

}  // namespace
}  // namespace kelpo
