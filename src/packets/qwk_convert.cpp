#include "packets/qwk_convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/message_base.h"
#include "packets/qwk_fields.h"
#include "settings/config_record.h"
#include "storage/bulk_io.h"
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
constexpr std::size_t kFtiWriteBlock = 256 * 1024;
// Positions in messages.dat are read as 31-bit numbers: the message headers address 2 GB.
constexpr int64_t kMaxPosition = INT32_MAX;
constexpr std::size_t kHeaderReadBlock = 256 * 1024;

// The lines of control.dat. A file of the usual size is read whole first: a line at a time,
// the small file was read again at every line.
class ControlLines {
 public:
  explicit ControlLines(Handle h) : h_(h) {
    const int32_t length = file_length(h);
    if (length < 0 || length > kInMemory) return;
    bytes_.resize(static_cast<std::size_t>(length));
    const int got = length > 0 ? file_read(h, bytes_.data(), length) : 0;
    bytes_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    whole_ = true;
  }

  // The next line, or false at the end of the file (a last line without its line end counts).
  bool next(char* buffer) {
    buffer[0] = 0;
    if (!whole_) {
      if (file_at_end(h_)) return false;
      read_line(h_, buffer);
      return true;
    }
    if (at_ >= bytes_.size()) return false;
    at_ += take_line(bytes_.data() + at_, bytes_.size() - at_, buffer);
    return true;
  }
  bool at_end() const { return whole_ ? at_ >= bytes_.size() : file_at_end(h_) != 0; }

 private:
  static constexpr int32_t kInMemory = 16 << 20;
  Handle h_;
  bool whole_ = false;
  std::string bytes_;
  std::size_t at_ = 0;
};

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
  ControlLines lines(in.get());

  char line[2049];
  for (int n = 1; n <= 10 && lines.next(line); ++n) {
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
  if (lines.next(line)) conferences = static_cast<int64_t>(text_to_number(line)) + 1;
  int64_t kept = 0;
  for (int64_t i = 0; i < conferences; ++i) {
    char number[2049];
    if (!lines.next(number)) break;  // the list ends early: keep what it gave
    lines.next(line);
    if (kept == kMaxConferences) continue;  // read past the rest of the list
    trim_right(number, nullptr);
    if (!write_area(out.get(), number, number, line, 60)) return 0;
    written += kAreaInfoSize;
    ++kept;
  }
  if (conferences > kMaxConferences && kept == kMaxConferences && notice)
    notice(qwk_too_many_conferences_text());

  if (!lines.at_end()) {
    int slot = 0;
    for (int n = 0; n < 3 && lines.next(line); ++n)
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
  explicit HeaderBlocks(Handle h) : reader_(h, kHeaderReadBlock) {}

  // The header block at `offset`; nullptr when the file ends before it. Valid until the next
  // call; offsets come in increasing order. Headers lie at multiples of their size, so none
  // lies across two blocks.
  const uint8_t* at(int64_t offset) {
    static_assert(kHeaderReadBlock % kQwkBlockSize == 0);
    if (offset + kQwkBlockSize > kMaxPosition || offset % kQwkBlockSize != 0) return nullptr;
    const std::span<const uint8_t> block = reader_.block_at(offset);
    const auto in_block = static_cast<std::size_t>(offset % static_cast<int64_t>(kHeaderReadBlock));
    if (in_block + kQwkBlockSize > block.size()) return nullptr;
    // The block was copied in by another processor: the next headers are asked for some way
    // ahead, so that they are near by the time they are looked at.
    if (block.data() != ahead_block_) ahead_block_ = block.data(), ahead_ = 0;
    const std::size_t until = std::min(in_block + kPrefetchDistance, block.size());
    for (ahead_ = std::max(ahead_, in_block); ahead_ < until; ahead_ += 64)
      __builtin_prefetch(block.data() + ahead_);
    return block.data() + in_block;
  }

 private:
  static constexpr std::size_t kPrefetchDistance = 8192;
  BlockReader reader_;
  const uint8_t* ahead_block_ = nullptr;
  std::size_t ahead_ = 0;
};

// The header fields the index takes, where the 128-byte block holds them.
constexpr int kStatusAt = 0, kNumberAt = 1, kNumberWidth = 7, kDateAt = 8, kTimeAt = 16,
              kTimeWidth = 5, kToAt = 21, kFromAt = 46, kNameWidth = 25, kSubjectAt = 71,
              kBlocksAt = 116, kBlocksWidth = 6, kConferenceAt = 123;

// Header fields are read eight bytes at a time (the host is little-endian, as the records
// are): every field lies at least 32 bytes before the block's end, so whole words can be read.
static_assert(std::endian::native == std::endian::little);
uint64_t word_at(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes of a word below byte `n` (0 to 8).
uint64_t low_bytes(std::size_t n) {
  return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}

// A text field's length as a text: it ends at its first NUL, if it has one.
std::size_t text_length(const uint8_t* field, std::size_t width) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  for (std::size_t at = 0; at < width; at += 8) {
    const uint64_t v = word_at(field + at);
    // The lowest flagged byte of a word is its first NUL.
    if (const uint64_t nul = (v - kOnes) & ~v & kHighs)
      return std::min(width, at + static_cast<std::size_t>(__builtin_ctzll(nul)) / 8);
  }
  return width;
}

// A name field as the index takes it: without its trailing blanks, in words whose bytes past
// the name are cleared, which say with its length which name it is.
struct NameWords {
  uint64_t words[4] = {};
  std::size_t length = 0;
  bool operator==(const NameWords&) const = default;
};

NameWords name_words(const uint8_t* field) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  const std::size_t end = text_length(field, kNameWidth);
  NameWords name;
  for (std::size_t k = 4; k-- > 0;) {
    if (8 * k >= end) continue;
    const uint64_t v = word_at(field + 8 * k) & low_bytes(end - 8 * k);
    if (const uint64_t shown = (v ^ kBlanks) & low_bytes(end - 8 * k)) {
      name.length = 8 * k + static_cast<std::size_t>(63 - __builtin_clzll(shown)) / 8 + 1;
      break;
    }
  }
  for (std::size_t k = 0; 8 * k < name.length; ++k)
    name.words[k] = word_at(field + 8 * k) & low_bytes(name.length - 8 * k);
  return name;
}

// A decimal field as text_to_number reads its text.
int32_t field_number(const uint8_t* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n]) ++n;
  std::size_t i = 0;
  while (i < n && (field[i] == ' ' || field[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < n && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::min<long long>(value, INT32_MAX));
}

// The capitalised names of the headers, and whether each is the user's: a packet holds few
// distinct names, and capitalising and comparing cost more than the rest of a header. Kept
// for one run over the file (the case maps and the names to compare stay put meanwhile).
class NameTexts {
 public:
  NameTexts(const ConfigRecord& aliases, const InfHeader& header)
      : aliases_(aliases), header_(header) {}

  // The name of a field into `out` (26 bytes, NUL-padded); whether it is the user's.
  bool put(const NameWords& name, char* out) {
    const uint64_t hash = name.words[0] ^ (name.words[1] * 0x9E3779B97F4A7C15ull) ^
                          (name.words[2] * 0xC2B2AE3D27D4EB4Full) ^ (name.words[3] << 17) ^
                          name.length;
    Entry& e = *probe_slot(entries_, mixed_bits(hash, kSlotBits),
                           [&name](const Entry& x) { return x.name == name; });
    if (!e.used) {
      char trimmed[kNameWidth + 1] = {};
      std::memcpy(trimmed, name.words, name.length);
      e.name = name;
      std::memset(e.text, 0, sizeof e.text);
      proper_case(trimmed, e.text);
      e.personal = is_personal(aliases_, header_, e.text);
      e.used = true;
    }
    std::memcpy(out, e.text, sizeof e.text);  // NUL-padded: one fixed copy
    return e.personal;
  }

 private:
  static constexpr int kSlotBits = 10;
  struct Entry {
    bool used = false;
    bool personal = false;
    NameWords name;
    char text[kNameWidth + 1] = {};
  };
  const ConfigRecord& aliases_;
  const InfHeader& header_;
  std::array<Entry, 1 << kSlotBits> entries_{};
};

// The index record's fields, where its description puts them.
constexpr FieldSpan kFtiFrom = field_of(&FtiRecord::from), kFtiTo = field_of(&FtiRecord::to),
                    kFtiSubject = field_of(&FtiRecord::subject),
                    kFtiDate = field_of(&FtiRecord::date),
                    kFtiNumber = field_of(&FtiRecord::message_number),
                    kFtiTextOffset = field_of(&FtiRecord::text_offset),
                    kFtiTextLength = field_of(&FtiRecord::text_length),
                    kFtiFlags = field_of(&FtiRecord::flags),
                    kFtiConference = field_of(&FtiRecord::origin_net);

// What a header block gives the index besides its record.
struct Indexed {
  int64_t blocks = 1;  // of the message, its header included
  uint16_t conference = 0;
  bool personal = false;
};

// The header at `block` into the index record at `record` (kFtiRecordSize zero bytes), each
// field looked at once and written straight into its place; false for the blank header that
// ends the messages. The text's place is the caller's to fill in.
bool index_header(const uint8_t* block, NameTexts& names, QwkDateTexts& dates, uint8_t* record,
                  Indexed& out) {
  const NameWords from = name_words(block + kFromAt), to = name_words(block + kToAt);
  const uint8_t* subject = block + kSubjectAt;
  const std::size_t subject_length = text_length(subject, kNameWidth);
  if (from.length == 0 && to.length == 0) {
    std::size_t i = 0;
    while (i < subject_length && subject[i] == ' ') ++i;
    if (i == subject_length) return false;
  }
  char* text = reinterpret_cast<char*>(record);
  names.put(from, text + kFtiFrom.offset);
  out.personal = names.put(to, text + kFtiTo.offset);
  // The whole field in one copy; a NUL in it (seldom) ends the subject, and the rest is 0.
  std::memcpy(record + kFtiSubject.offset, subject, kNameWidth);
  if (subject_length < kNameWidth)
    std::memset(record + kFtiSubject.offset + subject_length, 0, kNameWidth - subject_length);
  static_assert(kFtiDate.width == QwkDateTexts::kFieldSize);
  dates.put(block + kDateAt, block + kTimeAt, text_length(block + kTimeAt, kTimeWidth),
            text + kFtiDate.offset);
  put_le16(record + kFtiNumber.offset,
           static_cast<uint16_t>(field_number(block + kNumberAt, kNumberWidth)));
  out.blocks = std::max<int32_t>(field_number(block + kBlocksAt, kBlocksWidth), 1);
  put_le16(record + kFtiFlags.offset, block[kStatusAt] == '*' ? kFtiPrivate : 0);
  out.conference = get_le16(block + kConferenceAt);
  put_le16(record + kFtiConference.offset, out.conference);
  return true;
}

}  // namespace

int index_messages_dat(const char* messages_path, const char* base_name, const InfHeader& header,
                       const std::function<void()>& progress, const QwkNotice& notice,
                       const ConfigRecord* settings, std::vector<uint32_t>* personal) {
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
  // Headers go out in blocks, copied into the file by a thread of their own while the next
  // block is built.
  BlockAppender out(fti.get());
  // The block is zeroed once as a whole and filled record by record behind `used`: zeroing
  // each record on its own cost more than indexing its header.
  std::vector<uint8_t> pending(kFtiWriteBlock, 0);
  std::size_t used = 0;
  auto flush_pending = [&] {
    if (used == 0) return;
    pending.resize(used);
    out.append(std::move(pending));
    pending = out.buffer();
    pending.assign(kFtiWriteBlock, 0);
    used = 0;
  };
  bool stop = false;
  NameTexts names(aliases, header);
  QwkDateTexts dates;
  // Each header is indexed straight into the next record of the pending block; a header that
  // is not taken (the blank one at the end, one past the total) gives its place back.
  const auto next_record = [&pending, &used] {
    uint8_t* record = pending.data() + used;
    used += kFtiRecordSize;
    return record;
  };
  const auto drop_record = [&pending, &used] {
    used -= kFtiRecordSize;
    std::memset(pending.data() + used, 0, kFtiRecordSize);
  };
  Indexed head;
  bool have = block && index_header(block, names, dates, next_record(), head);
  if (!have && block) drop_record();
  while (have && !stop) {
    const uint16_t conference = head.conference;
    MixRecord run;
    run.fti_offset = fti_written;
    while (have && head.conference == conference && run.total_messages < kMaxRunMessages) {
      if (limit != 0 && indexed > limit) {
        stop = true;
        break;
      }
      uint8_t* record = pending.data() + used - kFtiRecordSize;
      const int64_t text_offset = at + kQwkBlockSize;
      const int64_t text_length = (head.blocks - 1) * kQwkBlockSize;
      put_le32(record + kFtiTextOffset.offset, static_cast<uint32_t>(text_offset));
      // A damaged block count must not send the viewer past the end of the file.
      put_le32(record + kFtiTextLength.offset,
               static_cast<uint32_t>(std::clamp<int64_t>(in_length - text_offset, 0, text_length)));
      if (used + kFtiRecordSize > kFtiWriteBlock) flush_pending();
      fti_written += kFtiRecordSize;
      ++indexed;
      ++run.total_messages;
      if (head.personal) {
        ++run.personal_messages;
        if (personal) personal->push_back(fti_written - kFtiRecordSize);
      }
      at = text_offset + text_length;
      if (at + kQwkBlockSize > kMaxPosition && at < in_length) {
        // More follows than positions can reach: said once, and the rest is left out.
        if (notice) notice(qwk_too_many_messages_text());
        block = nullptr;
      } else {
        block = blocks.at(at);
      }
      if (progress) progress();
      if (!block) {
        have = false;
      } else if (!index_header(block, names, dates, next_record(), head)) {
        drop_record();
        have = false;
        stop = true;
      }
    }
    if (run.total_messages > 0) {
      u4ncpy(run.area_number, std::to_string(conference).c_str(), sizeof run.area_number);
      std::array<uint8_t, kMixRecordSize> bytes{};
      mix_record_to_bytes(run, bytes);
      if (file_write(mix.get(), bytes.data(), kMixRecordSize) != kMixRecordSize) writes_ok = false;
    }
    if (limit != 0 && indexed >= limit) stop = true;
  }
  if (have) drop_record();  // indexed, but past the end
  flush_pending();
  if (!out.finish()) writes_ok = false;
  if (!fti.close()) writes_ok = false;
  if (!mix.close()) writes_ok = false;
  // Every write counts: a full disk in the middle is a failure even if a later write fits.
  return indexed == 0 || writes_ok ? 1 : 0;
}

}  // namespace kelpo
