#include "packets/message_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "packets/area_info_file.h"
#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/convert_packet.h"
#include "packets/group_rules.h"
#include "packets/soup_packet.h"
#include "platform/environment.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

const InfHeader& empty_header() {
  static const InfHeader header = [] {
    InfHeader h;
    h.header_length = kInfHeaderSize;
    h.area_record_length = kAreaInfoSize;
    h.mix_record_length = kMixRecordMinSize;
    h.fti_record_length = kFtiRecordSize;
    return h;
  }();
  return header;
}

// Where a status byte of no message goes: written freely, read as nothing set.
uint8_t spare_status[kXtiRecordSize];

// Case-blind through the code page's upper-case map, over at most `limit` characters.
bool same_name(const char* a, const char* b, std::size_t limit) {
  for (std::size_t i = 0; i < limit; ++i) {
    const unsigned char x = to_upper_char(static_cast<unsigned char>(a[i]));
    const unsigned char y = to_upper_char(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    if (!x) return true;
  }
  return true;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

void read_area_table(MessageBase& base, std::vector<AreaEntry>& areas) {
  const std::string mix = join(base.work_dir(), base.base_name() + ".MIX");
  const File h = File::open(mix.c_str(), kOpenRead);
  if (!h) return;
  const int record_length = std::max<int>(base.header().mix_record_length, kMixRecordMinSize);
  // The whole length counts: a table of more than 64 KB keeps every area.
  const int32_t length = file_length(h.get());
  const int32_t count = length > 0 ? length / record_length : 0;
  std::vector<uint8_t> record(static_cast<std::size_t>(record_length));
  file_seek(h.get(), 0, 0);
  for (int32_t i = 0; i < count; ++i) {
    if (file_read(h.get(), record.data(), record_length) != record_length) break;
    areas.push_back(area_entry_from_bytes(record.data(), record_length));
  }
}

int64_t header_file_length(const MessageBase& base) {
  const std::string fti = join(base.work_dir(), base.base_name() + ".FTI");
  const Handle h = file_open(fti.c_str(), kOpenRead);
  if (h < 0) return 0;
  const int32_t length = file_length(h);
  file_close(h);
  return std::max<int32_t>(length, 0);
}

// A fresh Bluewave packet gets its personal mail marked once, in a new status file.
void mark_personal_mail(MessageBase& base) {
  const std::string xti = join(base.work_dir(), base.base_name() + ".XTI");
  if (file_exists(xti.c_str(), 0)) return;
  std::vector<uint8_t> table(static_cast<std::size_t>(base.message_count()) * kXtiRecordSize, 0);
  const std::string fti = join(base.work_dir(), base.base_name() + ".FTI");
  if (const File h = File::open(fti.c_str(), kOpenRead)) {
    std::vector<MixRecord> runs;
    for (const AreaEntry& e : base.areas()) {
      MixRecord m;
      std::memcpy(m.area_number, e.area_number, sizeof m.area_number - 1);
      m.total_messages = e.total;
      m.personal_messages = e.personal;
      m.fti_offset = e.fti_offset;
      runs.push_back(m);
    }
    if (mark_personal_messages(h.get(), base.header(), runs, table) > 0) base.set_xti_changed();
  }
  file_replace_with(xti.c_str(), table.data(), static_cast<int>(table.size()));
}

// A SOUP area is indexed when it is first entered, with the spinner in the status line.
void index_soup_area_now(AreaEntry& entry, const MessageBase& base) {
  const char* const scanning = "Scanning messages, please wait [ ]";
  const Attribute attr = static_cast<Attribute>(config().status_color);
  status_line(scanning, attr);
  BusyIndicator busy;
  busy.row = screen_last_row();
  busy.col = static_cast<int>(std::strchr(scanning, '[') - scanning) + 1;
  busy.attr = attr;
  const SoupJob job{.work_dir = base.work_dir(),
                    .settings = &config(),
                    .rules = &group_rules(),
                    .progress = [&busy] { busy_step(busy); },
                    .notice = [](const char* text) { show_message(text); }};
  const ImportResult r =
      index_soup_area(entry, job, join(base.work_dir(), base.base_name() + ".inf"));
  if (r.status != ImportStatus::kDone) show_message(import_failure_text(r.status));
}

}  // namespace

AreaEntry area_entry_from_bytes(const uint8_t* bytes, int length) {
  AreaEntry e;
  const std::size_t n = bytes && length > 0 ? static_cast<std::size_t>(length) : 0;
  read_record(padded_record<kAreaEntrySize>(std::span<const uint8_t>(bytes, n)).data(), e);
  return e;
}

void area_entry_to_bytes(const AreaEntry& entry, uint8_t out[kAreaEntrySize]) {
  std::memset(out, 0, kAreaEntrySize);
  write_record(entry, out);
}

MessageBase::MessageBase() = default;

MessageBase::~MessageBase() {
  close_message_base(*this);
}

const InfHeader& MessageBase::header() const {
  return area_info_ && area_info_->loaded() ? area_info_->header() : empty_header();
}

int MessageBase::fti_record_length() const {
  return std::max<int>(header().fti_record_length, kFtiRecordSize);
}

MessageBaseOptions message_base_options(const ConfigRecord& c) {
  return {.kind = c.packet_type,
          .list_empty_areas = c.List_Empty_Area != 0,
          .use_bookmark = c.use_bookmark != 0};
}

int16_t load_message_base(MessageBase& base, const char* work_dir, const char* packet_file,
                          const MessageBaseOptions& options) {
  close_message_base(base);
  u4ncpy(base.packet_name_, packet_file ? packet_file : "", sizeof base.packet_name_);
  base.work_dir_ = absolute_path(work_dir ? work_dir : "");
  char name[9] = {};
  split_path(base.packet_name_, nullptr, nullptr, name, nullptr);
  base.base_name_ = name;
  base.kind_ = options.kind;

  base.area_info_ = std::make_unique<AreaInfoFile>();
  base.area_info_->load(join(base.work_dir_, base.base_name_ + ".INF").c_str());

  std::vector<AreaEntry> all;
  read_area_table(base, all);
  // The counts come from the packet: each is held to the headers the header file has from the
  // area's first one on, and the sum to the whole file, so that no total overflows and no
  // status table outgrows the messages there are. SOUP areas count their own files.
  int64_t messages = 0, personal = 0;
  const int64_t length = base.kind_ == kPacketSoup ? 0 : header_file_length(base);
  const int stride = base.fti_record_length();
  for (AreaEntry& e : all) {
    if (base.kind_ != kPacketSoup) {
      const int64_t held = e.fti_offset < length ? (length - e.fti_offset) / stride : 0;
      e.total = static_cast<uint16_t>(std::min<int64_t>(e.total, held));
      e.personal = std::min(e.personal, e.total);
    }
    messages += e.total;
    personal += e.personal;
  }
  if (base.kind_ != kPacketSoup) messages = std::min(messages, length / stride);
  base.message_count_ = static_cast<int>(std::min<int64_t>(messages, INT32_MAX));
  base.personal_count_ = static_cast<int>(std::min<int64_t>(personal, base.message_count_));
  // An all-empty packet keeps its areas, so that the area list can say it holds nothing.
  if (options.list_empty_areas || base.message_count_ == 0) {
    base.areas_ = std::move(all);
  } else {
    for (AreaEntry& e : all)
      if (e.total > 0) base.areas_.push_back(e);
  }

  if (base.kind_ == kPacketBluewave && base.personal_count_ > 0 && options.use_bookmark)
    mark_personal_mail(base);
  if (base.kind_ == kPacketSoup) base.message_count_ = 1;

  base.bulletin_masks_ = bulletin_mask_list(base.work_dir_, base.kind_, base.header());
  return 1;
}

void close_message_base(MessageBase& base) {
  close_area(base);
  base.areas_.clear();
  base.area_info_.reset();
  base.xti_table_.clear();
  base.packet_name_[0] = 0;
  base.work_dir_.clear();
  base.base_name_.clear();
  base.kind_ = 0;
  base.message_count_ = 0;
  base.personal_count_ = 0;
  base.newfiles_seen_ = false;
  base.xti_changed_ = false;
  base.bulletin_masks_.clear();
}

int open_area(MessageBase& base, const char* name, AreaEntry& entry) {
  close_area(base);
  std::string text, headers, status;
  if (base.kind_ == kPacketSoup) {
    if (!entry.mode[0] || !std::strchr("ubBmM", entry.mode[0])) {
      char message[120];
      std::snprintf(message, sizeof message,
                    "Mode %s in SOUP packet is not supported in the current version", entry.mode);
      show_message(message);
      return 0;
    }
    // The prefix names files of the work directory; one that would lead elsewhere is refused.
    char plain[13];
    if (!plain_packet_file_name(entry.prefix, plain) || std::strcmp(plain, entry.prefix) != 0)
      return 0;
    if (entry.counted == 0) index_soup_area_now(entry, base);
    base.message_count_ = entry.message_count;
    text = std::string(entry.prefix) + ".MSG";
    headers = std::string(entry.prefix) + ".FTI";
    status = std::string(entry.prefix) + ".XTI";
  } else {
    const std::string n = name ? name : base.base_name_;
    text = base.kind_ == kPacketQwk ? std::string("messages.DAT") : n + ".DAT";
    headers = n + ".FTI";
    status = n + ".XTI";
  }
  const std::string text_path = join(base.work_dir_, text);
  const std::string fti_path = join(base.work_dir_, headers);
  const std::string xti_path = join(base.work_dir_, status);

  File text_file = File::open(text_path.c_str(), kOpenRead);
  File fti_file = File::open(fti_path.c_str(), kOpenRead);
  if (!text_file || !fti_file) return 0;
  base.text_file_ = std::move(text_file);
  base.fti_file_ = std::move(fti_file);
  base.open_entry_ = &entry;

  base.xti_table_.assign(
      static_cast<std::size_t>(std::max(base.message_count_, 0)) * kXtiRecordSize, 0);
  if (file_exists(xti_path.c_str(), 0)) {
    base.xti_file_ = File::open(xti_path.c_str(), kOpenReadWrite);
    if (base.xti_file_ && !base.xti_table_.empty())
      file_read(base.xti_file_.get(), base.xti_table_.data(),
                static_cast<int>(base.xti_table_.size()));
  } else {
    base.xti_file_ = File::create(xti_path.c_str(), 0);
  }
  base.xti_path_ = xti_path;
  return 1;
}

void close_area(MessageBase& base) {
  base.fti_file_.close();
  base.text_file_.close();
  if (base.xti_file_) {
    const Handle xti = base.xti_file_.get();
    const int size = static_cast<int>(base.xti_table_.size());
    std::vector<uint8_t> on_disk(static_cast<std::size_t>(size) + 1);
    file_seek(xti, 0, 0);
    // One byte more than the table: a longer file on disk differs too.
    const int got = file_read(xti, on_disk.data(), size + 1);
    on_disk.resize(static_cast<std::size_t>(std::max(got, 0)));
    const bool same = on_disk == base.xti_table_;
    if (!same) base.xti_changed_ = true;
    base.xti_file_.close();
    // The status goes back as a whole new file: a crash while it is written leaves the old
    // status, never a part of the new one. A status read and left as it was is not written
    // again: leaving an area costs no file replaced.
    if (!same) file_replace_with(base.xti_path_.c_str(), base.xti_table_.data(), size);
  }
  base.xti_table_.clear();
  base.open_entry_ = nullptr;
}

uint8_t* xti_entry(MessageBase& base, uint32_t fti_offset) {
  const std::size_t slot =
      static_cast<std::size_t>(fti_offset / base.fti_record_length()) * kXtiRecordSize;
  if (slot + kXtiRecordSize > static_cast<std::size_t>(base.xti_table_size())) {
    spare_status[0] = spare_status[1] = 0;
    return spare_status;
  }
  return base.xti_table() + slot;
}

AreaInfo area_info_of_entry(const MessageBase& base, const AreaEntry& entry) {
  AreaInfo info;
  if (base.area_info()) base.area_info()->record_by_number(entry.area_number, info);
  return info;
}

AreaInfo area_of_header(const MessageBase& base, uint32_t fti_offset) {
  const AreaEntry* found = nullptr;
  for (const AreaEntry& e : base.areas()) {
    if (e.fti_offset > fti_offset) break;
    found = &e;
  }
  return found ? area_info_of_entry(base, *found) : AreaInfo{};
}

PersonalScope personal_scope(MessageBase& base) {
  if (base.areas().empty()) return {};
  if (base.kind() != kPacketSoup) return {&base.areas().front(), 0};
  for (AreaEntry& e : base.areas())
    if (std::strcmp(e.area_number, "*****") == 0) return {&e, e.fti_offset};
  // SOUP packets made by other packers carry no personal-mail area: the personal mail is in
  // the mail area, whose lists share the header file of its prefix.
  for (AreaEntry& e : base.areas())
    if (e.personal > 0) return {&e, 0};
  return {};
}

bool is_personal(const ConfigRecord& c, const InfHeader& header, const char* name) {
  if (!name) return false;
  // An empty login name (a header that lost it) names nobody.
  if (header.login_name[0] && same_name(name, header.login_name, 39)) return true;
  for (const auto& alias : c.Alias) {
    if (alias[0] && same_name(name, alias, 25)) return true;
  }
  return false;
}

}  // namespace kelpo
