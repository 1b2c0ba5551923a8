#include "packets/qwk_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/message_base.h"
#include "packets/qwk_fields.h"
#include "settings/config_record.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

// The header's total is a 16-bit count: a larger one cannot be kept and reads as no limit.
constexpr int32_t kMaxTotal = 65535;
// A MIX record counts its messages in 16 bits: a longer run of one conference goes on in the
// next record, as Bluewave packets hold such an area.
constexpr int32_t kMaxRunMessages = 65535;
// Areas are counted in 16 bits; the personal area "#" takes one of them.
constexpr int32_t kMaxConferences = 65534;
constexpr std::size_t kFtiWriteBlock = 64 * 1024;
// Positions in messages.dat are read as 31-bit numbers: the message headers address 2 GB.
constexpr int64_t kMaxPosition = INT32_MAX;
constexpr int kHeaderReadBlock = 1 << 20;

// The next line, or false at the end of the file (a last line without its line end counts).
bool next_line(Handle h, char* buffer) {
  buffer[0] = 0;
  if (file_at_end(h)) return false;
  read_line(h, buffer);
  return true;
}

void set_date_like(const char* inf_path, const char* date, const char* time) {
  if (is_blank(date)) return;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  parse_fixed_date(date, &year, &month, &day);
  parse_time(time, &hour, &minute, &second);
  set_file_date(inf_path, year, month, day);
  set_file_time(inf_path, hour, minute, second);
}

bool write_area(Handle out, const char* number, const char* tag, const char* title,
                uint16_t flags) {
  AreaInfo area;
  u4ncpy(area.area_number, number, sizeof area.area_number);
  u4ncpy(area.echo_tag, tag, sizeof area.echo_tag);
  u4ncpy(area.title, title, sizeof area.title);
  area.area_flags = flags;
  area.network_type = 1;
  std::array<uint8_t, kAreaInfoSize> bytes{};
  area_info_to_bytes(area, bytes);
  return file_write(out, bytes.data(), kAreaInfoSize) == kAreaInfoSize;
}

}  // namespace

void qwk_notice_box(const char* message) {
  ask_key(prompt_row(), message, nullptr, kAlertAttr);
}

const char* qwk_too_many_messages_text() {
  return "This packet's messages.dat is larger than 2 GB, more than the message headers can "
         "address;only the messages in its first 2 GB are shown";
}

const char* qwk_too_many_conferences_text() {
  return "This packet lists more conferences than can be shown;only the first 65534 are kept";
}

int32_t convert_control_dat(const char* control_path, const char* inf_path,
                            const QwkNotice& notice) {
  char date[32] = {}, time[32] = {};
  file_date_text(control_path, date);
  file_time_text(control_path, time);
  File in = File::open(control_path, kOpenRead);
  if (!in) return 0;
  File out = File::create(inf_path, 0);
  if (!out) return 0;

  // QWK carries 25 characters of names and subject.
  InfHeader header = converted_inf_header(25, 25);

  char line[2049];
  for (int n = 1; n <= 10 && next_line(in.get(), line); ++n) {
    switch (n) {
      case 1:
        u4ncpy(header.system_name, line, sizeof header.system_name);
        break;
      case 4:
        u4ncpy(header.sysop_name, line, sizeof header.sysop_name);
        break;
      case 5:
        if (const char* comma = std::strchr(line, ',')) {
          u4ncpy(header.packet_id, comma + 1, sizeof header.packet_id);
          // The BBS id names the reply files in the upload directory.
          repair_packet_id(header.packet_id);
        }
        break;
      case 7:
        u4ncpy(header.login_name, line, sizeof header.login_name);
        trim_right(header.login_name, nullptr);
        break;
      case 10: {
        const int32_t total = text_to_number(line);
        header.total_messages = static_cast<uint16_t>(total > kMaxTotal ? 0 : std::max(total, 0));
        break;
      }
      default:
        break;
    }
  }
  auto header_bytes = inf_header_bytes(header);
  if (file_write(out.get(), header_bytes.data(), kInfHeaderSize) != kInfHeaderSize) return 0;
  int32_t written = kInfHeaderSize;

  if (!write_area(out.get(), "#", "#", "PERSONAL MAIL(INCOMING)", 28)) return 0;
  written += kAreaInfoSize;
  // Line 11 holds the number of conferences minus one.
  int64_t conferences = 0;
  if (next_line(in.get(), line)) conferences = static_cast<int64_t>(text_to_number(line)) + 1;
  int64_t kept = 0;
  for (int64_t i = 0; i < conferences; ++i) {
    char number[2049];
    if (!next_line(in.get(), number)) break;  // the list ends early: keep what it gave
    next_line(in.get(), line);
    if (kept == kMaxConferences) continue;  // read past the rest of the list
    trim_right(number, nullptr);
    if (!write_area(out.get(), number, number, line, 60)) return 0;
    written += kAreaInfoSize;
    ++kept;
  }
  if (conferences > kMaxConferences && kept == kMaxConferences && notice)
    notice(qwk_too_many_conferences_text());

  if (!file_at_end(in.get())) {
    int slot = 0;
    for (int n = 0; n < 3 && next_line(in.get(), line); ++n)
      if (plain_packet_file_name(line, header.readerfiles[slot])) ++slot;
    header_bytes = inf_header_bytes(header);
    if (file_seek(out.get(), 0, 0) != 0 ||
        file_write(out.get(), header_bytes.data(), kInfHeaderSize) != kInfHeaderSize)
      return 0;
  }
  in.close();
  if (!out.close()) written = 0;
  if (written > 0) set_date_like(inf_path, date, time);
  return written;
}

namespace {

// messages.dat read forward in large blocks: a header is taken where it lies in the block, and
// skipping a text moves on within it, reading again only past the block's end.
class HeaderBlocks {
 public:
  explicit HeaderBlocks(Handle h) : h_(h), buffer_(kHeaderReadBlock) {}

  // The header block at `offset`; nullptr when the file ends before it.
  const uint8_t* at(int64_t offset) {
    if (offset >= start_ && offset + kQwkBlockSize <= end_) return &buffer_[offset - start_];
    if (offset + kQwkBlockSize > kMaxPosition ||
        file_seek(h_, static_cast<int32_t>(offset), 0) != offset)
      return nullptr;
    const int got = file_read(h_, buffer_.data(), kHeaderReadBlock);
    if (got < kQwkBlockSize) return nullptr;
    start_ = offset;
    end_ = offset + got;
    return buffer_.data();
  }

 private:
  Handle h_;
  std::vector<uint8_t> buffer_;
  int64_t start_ = 0, end_ = 0;
};

bool only_blanks(const char* text) {
  while (*text == ' ') ++text;
  return *text == 0;
}

}  // namespace

int index_messages_dat(const char* messages_path, const char* base_name, const InfHeader& header,
                       const std::function<void()>& progress, const QwkNotice& notice,
                       const ConfigRecord* settings) {
  const std::string base = base_name ? base_name : "";
  // Without settings only the login name marks personal mail.
  static const ConfigRecord no_aliases = zeroed_config_record();
  const ConfigRecord& aliases = settings ? *settings : no_aliases;
  File in = File::open(messages_path, kOpenRead);
  if (!in) return 0;
  File fti = File::create((base + ".fti").c_str(), 0);
  if (!fti) return 0;
  File mix = File::create((base + ".mix").c_str(), 0);
  if (!mix) return 0;

  // A file too long for a 31-bit length goes on at least to the last position read.
  const int32_t length = file_length(in.get());
  const int64_t in_length = length >= 0 ? length : kMaxPosition;
  const int32_t limit = header.total_messages;
  HeaderBlocks blocks(in.get());
  int64_t at = kQwkBlockSize;  // past the packet's banner
  const uint8_t* block = blocks.at(at);

  int64_t indexed = 0;
  uint32_t fti_written = 0;
  bool writes_ok = true;
  // Headers go out in blocks: one write per header would cost a system call each.
  std::vector<uint8_t> pending;
  pending.reserve(kFtiWriteBlock);
  auto flush_pending = [&] {
    if (pending.empty()) return;
    const int n = static_cast<int>(pending.size());
    if (file_write(fti.get(), pending.data(), n) != n) writes_ok = false;
    pending.clear();
  };
  bool stop = false;
  QwkHeader head;
  if (block) head = qwk_header_from_bytes(block);
  while (block && !stop) {
    const uint16_t conference = head.conference;
    MixRecord run;
    run.fti_offset = fti_written;
    while (block && head.conference == conference && run.total_messages < kMaxRunMessages) {
      if (limit != 0 && indexed > limit) {
        stop = true;
        break;
      }
      // Each field once: the names lose their trailing blanks in place and are capitalised
      // straight into the record.
      trim_right(head.from, nullptr);
      trim_right(head.to, nullptr);
      if (!head.from[0] && !head.to[0] && only_blanks(head.subject)) {
        stop = true;
        break;
      }
      FtiRecord record;
      proper_case(head.from, record.from);
      proper_case(head.to, record.to);
      u4ncpy(record.subject, head.subject, sizeof record.subject);
      qwk_fti_date(head, record.date, sizeof record.date);
      record.message_number = static_cast<uint16_t>(qwk_number(head.number));
      const int64_t text_offset = at + kQwkBlockSize;
      const int64_t blocks_field = std::max<int32_t>(qwk_number(head.blocks), 1);
      const int64_t text_length = (blocks_field - 1) * kQwkBlockSize;
      record.text_offset = static_cast<uint32_t>(text_offset);
      // A damaged block count must not send the viewer past the end of the file.
      record.text_length =
          static_cast<uint32_t>(std::clamp<int64_t>(in_length - text_offset, 0, text_length));
      record.flags = head.status == '*' ? kFtiPrivate : 0;
      record.origin_net = conference;
      const std::size_t put = pending.size();
      pending.resize(put + kFtiRecordSize);
      fti_record_to_bytes(record,
                          std::span<uint8_t, kFtiRecordSize>(pending.data() + put, kFtiRecordSize));
      if (pending.size() + kFtiRecordSize > kFtiWriteBlock) flush_pending();
      fti_written += kFtiRecordSize;
      ++indexed;
      ++run.total_messages;
      if (is_personal(aliases, header, record.to)) ++run.personal_messages;
      at = text_offset + text_length;
      if (at + kQwkBlockSize > kMaxPosition && at < in_length) {
        // More follows than positions can reach: said once, and the rest is left out.
        if (notice) notice(qwk_too_many_messages_text());
        block = nullptr;
      } else {
        block = blocks.at(at);
        if (block) head = qwk_header_from_bytes(block);
      }
      if (progress) progress();
    }
    if (run.total_messages > 0) {
      u4ncpy(run.area_number, std::to_string(conference).c_str(), sizeof run.area_number);
      std::array<uint8_t, kMixRecordSize> bytes{};
      mix_record_to_bytes(run, bytes);
      if (file_write(mix.get(), bytes.data(), kMixRecordSize) != kMixRecordSize) writes_ok = false;
    }
    if (limit != 0 && indexed >= limit) stop = true;
  }
  flush_pending();
  if (!fti.close()) writes_ok = false;
  if (!mix.close()) writes_ok = false;
  // Every write counts: a full disk in the middle is a failure even if a later write fits.
  return indexed == 0 || writes_ok ? 1 : 0;
}

}  // namespace kelpo
