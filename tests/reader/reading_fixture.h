#pragma once
// Packets from the packet generator, converted and loaded as a message base, for the tests of
// the reading windows; and small readers of the scripted screen.
//
//   kelpo::test::GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "5"});
//   p.set_area_total(1, 0);  // the middle area empty
//   ASSERT_TRUE(p.load());

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/qwk_convert.h"
#include "platform/scripted_screen.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "support/packetgen.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo::test {

// Puts the settings and the list order back after each test.
class ReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = config();
    saved_order_ = message_list_order();
    config() = default_config_record();
    set_message_list_order(kOrderNumberForTests);
  }
  void TearDown() override {
    config() = saved_;
    set_message_list_order(saved_order_);
  }
  static constexpr int16_t kOrderNumberForTests = 3;

 private:
  ConfigRecord saved_{};
  int16_t saved_order_ = 0;
};

class GeneratedPacket {
 public:
  // The generator's packet "DEMO" unpacked into a scratch directory; QWK files are converted
  // as opening a packet does. The user is "Demo User".
  GeneratedPacket(int kind, const std::vector<std::string>& args) : kind_(kind) {
    std::vector<std::string> all = {"--kind", kind == kPacketQwk ? "qwk" : "bluewave", "--no-zip",
                                    "--out", dir.path()};
    all.insert(all.end(), args.begin(), args.end());
    generated_ = packetgen(all);
    if (generated_ && kind == kPacketQwk) {
      generated_ =
          convert_control_dat(dir.file("CONTROL.DAT").c_str(), dir.file("DEMO.INF").c_str()) > 0;
      InfHeader header;
      load_inf_header(dir.file("DEMO.INF").c_str(), header);
      generated_ = generated_ && index_messages_dat(dir.file("MESSAGES.DAT").c_str(),
                                                    dir.file("DEMO").c_str(), header) == 1;
    }
  }

  // Loads the files as the message base (the packet kind becomes the current one).
  bool load() {
    if (!generated_) return false;
    config().packet_type = static_cast<int16_t>(kind_);
    base = std::make_unique<MessageBase>();
    return open_message_base(*base, dir.path().c_str(), dir.path().c_str(),
                             kind_ == kPacketQwk ? "DEMO.QWK" : "DEMO.MO1", true) == 1;
  }

  // Loads the files as another kind's (their layout is the same once converted).
  void set_kind(int kind) { kind_ = kind; }

  // Changes a MIX record's total (and personal count) before loading; the headers stay.
  void set_area_total(int area, uint16_t total, uint16_t personal = 0) {
    patch(mix_name(), static_cast<std::size_t>(area) * mix_length() + 6,
          {static_cast<char>(total), static_cast<char>(total >> 8), static_cast<char>(personal),
           static_cast<char>(personal >> 8)});
  }
  // Writes `text` (cut to the field) into a header's field at `offset` of `size` bytes.
  void set_header_field(int record, int offset, int size, const std::string& text) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.replace(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)),
                  text.substr(0, static_cast<std::size_t>(size - 1)));
    patch(fti_name(), static_cast<std::size_t>(record) * kFtiRecordSize + offset, bytes);
  }

  void set_header_word(int record, int offset, uint16_t value) {
    patch(fti_name(), static_cast<std::size_t>(record) * kFtiRecordSize + offset,
          std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
  }

  std::string fti_name() const { return kind_ == kPacketQwk ? "DEMO.fti" : "DEMO.FTI"; }
  std::string mix_name() const { return kind_ == kPacketQwk ? "DEMO.mix" : "DEMO.MIX"; }
  std::size_t mix_length() const {
    return kind_ == kPacketQwk ? kMixRecordSize : kMixRecordMinSize;
  }

  // A header as the generator wrote it.
  FtiRecord header(int record) const {
    const std::string bytes = dir.read(fti_name());
    const std::size_t at = static_cast<std::size_t>(record) * kFtiRecordSize;
    if (at + kFtiRecordSize > bytes.size()) return FtiRecord{};
    return fti_record_from_bytes(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + at, kFtiRecordSize));
  }
  // The bytes of a message's text in the packet's text file.
  std::string text_of(int record) const {
    const FtiRecord h = header(record);
    const std::string all = dir.read(kind_ == kPacketQwk ? "MESSAGES.DAT" : "DEMO.DAT");
    return all.substr(h.text_offset, h.text_length);
  }

  TempDir dir;
  std::unique_ptr<MessageBase> base;

 private:
  void patch(const std::string& name, std::size_t at, const std::string& bytes) {
    std::fstream f(dir.file(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  int kind_;
  bool generated_ = false;
};

// `n` cells of a snapshot row from `col`, as code page 437 bytes.
inline std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  const std::string& r = s.cp437.at(static_cast<std::size_t>(row));
  return r.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
}

// The first row of a snapshot holding `text`, or -1.
inline int row_holding(const ScreenSnapshot& s, const std::string& text) {
  for (int r = 0; r < s.rows(); ++r)
    if (s.cp437[static_cast<std::size_t>(r)].find(text) != std::string::npos) return r;
  return -1;
}

inline const ScreenSnapshot& snap(const std::string& name) {
  static const ScreenSnapshot none;
  const ScreenSnapshot* s = find_snapshot(name);
  EXPECT_NE(s, nullptr) << "no snapshot " << name;
  return s ? *s : none;
}

}  // namespace kelpo::test
