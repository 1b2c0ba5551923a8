#pragma once
// A packet's converted files written from a list of messages, for tests that need exact
// senders, subjects and texts: TEST.INF, .MIX, .FTI and the text file (MESSAGES.DAT for QWK,
// TEST.DAT otherwise) in a scratch directory, loaded as a message base.
//
//   kelpo::test::BuiltPacket p(kPacketQwk, {{.from = "Pat Example", .text = "Hi\xE3"}});

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "support/temp_dir.h"

namespace kelpo::test {

struct BuiltMessage {
  std::string from = "Pat Example";
  std::string to = "Sam Sample";
  std::string subject = "Hello";
  std::string text;
  int area = 0;  // index into the packet's areas
  uint16_t flags = 0;
  uint16_t word180 = 0;  // Internet and SOUP: the RFC header block's length
  uint16_t word182 = 0;  // Internet and SOUP: flag bits (8 MIME, 16 news)
};

class BuiltPacket {
 public:
  // Messages are stored area by area in the order of `area_names`.
  BuiltPacket(int kind, std::vector<BuiltMessage> messages,
              std::vector<std::string> area_names = {"General chat"})
      : kind_(kind) {
    config().packet_type = static_cast<int16_t>(kind);
    InfHeader inf;
    inf.header_length = kInfHeaderSize;
    inf.area_record_length = kAreaInfoSize;
    inf.mix_record_length = kMixRecordMinSize;
    inf.fti_record_length = kFtiRecordSize;
    std::strcpy(inf.login_name, "Sam Sample");
    std::strcpy(inf.system_name, "Test BBS");
    std::string info = bytes(inf_header_bytes(inf));
    std::string mix, fti, dat;
    uint32_t record = 0;
    for (std::size_t a = 0; a < area_names.size(); ++a) {
      AreaInfo area;
      const std::string number = std::to_string(kind == kPacketQwk ? a + 7 : a + 1);
      std::strcpy(area.area_number, number.c_str());
      const std::string tag = "AREA_" + std::to_string(a + 1);
      std::strncpy(area.echo_tag, tag.c_str(), sizeof area.echo_tag - 1);
      std::snprintf(area.title, sizeof area.title, "%s", area_names[a].c_str());
      std::array<uint8_t, kAreaInfoSize> area_bytes{};
      area_info_to_bytes(area, area_bytes);
      info += bytes(area_bytes);
      MixRecord m;
      std::strcpy(m.area_number, number.c_str());
      m.fti_offset = record * kFtiRecordSize;
      for (std::size_t i = 0; i < messages.size(); ++i) {
        const BuiltMessage& msg = messages[i];
        if (msg.area != static_cast<int>(a)) continue;
        FtiRecord r;
        std::strncpy(r.from, msg.from.c_str(), sizeof r.from - 1);
        std::strncpy(r.to, msg.to.c_str(), sizeof r.to - 1);
        std::strncpy(r.subject, msg.subject.c_str(), sizeof r.subject - 1);
        std::strcpy(r.date, "01 Feb 24  10:11:12");
        r.message_number = static_cast<uint16_t>(record + 1);
        r.text_offset = static_cast<uint32_t>(dat.size());
        r.text_length = static_cast<uint32_t>(msg.text.size());
        r.flags = msg.flags;
        r.origin_zone = msg.word180;
        r.origin_net = kind == kPacketQwk ? static_cast<uint16_t>(a + 7) : msg.word182;
        std::array<uint8_t, kFtiRecordSize> rb{};
        fti_record_to_bytes(r, rb);
        fti += bytes(rb);
        dat += msg.text;
        offsets.push_back(record * kFtiRecordSize);
        ++record;
        ++m.total_messages;
      }
      std::vector<uint8_t> mix_bytes(kMixRecordMinSize);
      mix_record_to_bytes(m, mix_bytes);
      mix += std::string(mix_bytes.begin(), mix_bytes.end());
    }
    dir.write("TEST.INF", info);
    dir.write("TEST.MIX", mix);
    dir.write("TEST.FTI", fti);
    dir.write(text_file_name(), dat);
    base = std::make_unique<MessageBase>();
    EXPECT_EQ(open_message_base(*base, dir.path().c_str(), dir.path().c_str(), "TEST.BW", true), 1);
  }

  std::string text_file_name() const { return kind_ == kPacketQwk ? "MESSAGES.DAT" : "TEST.DAT"; }

  template <typename Bytes>
  static std::string bytes(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }

  TempDir dir;
  std::unique_ptr<MessageBase> base;
  std::vector<uint32_t> offsets;  // of each message's header, in storing order

 private:
  int kind_;
};

}  // namespace kelpo::test
