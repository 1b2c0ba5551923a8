#include "reader/rfc_header_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "packets/rfc_names.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

bool is_blank_char(char c) {
  return c == ' ' || c == '\t';
}

// The longest header block read from the text file for a digest's head (the length is a
// 16-bit word).
constexpr std::size_t kHeadBlockMax = 0xFFFF;

}  // namespace

std::string rfc_address_of(const char* value, std::size_t size) {
  if (!value || size == 0) return {};
  std::string a = rfc_bare_address(value);
  if (a.size() > size - 1) a.resize(size - 1);
  return a;
}

void RfcHeaderReader::set(const char* text, std::size_t text_length, std::size_t block_length) {
  text_ = text;
  block_length_ = text ? std::min(block_length, text_length) : 0;
  position_ = 0;
}

void RfcHeaderReader::set_files(Handle fti, Handle text, int fti_record_length,
                                const FtiRecord& header) {
  fti_ = fti;
  text_file_ = text;
  fti_record_length_ = std::max(fti_record_length, kFtiRecordSize);
  header_ = header;
  have_header_ = true;
}

void RfcHeaderReader::clear() {
  *this = RfcHeaderReader();
}

bool RfcHeaderReader::next_line(std::string& line) {
  line.clear();
  // One physical line from the read position, its line end skipped (CR LF as one). Bytes
  // beyond the limit are passed over, so that the tail of a long line never reads as a field.
  auto physical = [&](std::string& out, std::size_t room) {
    while (position_ < block_length_ && text_[position_] != '\r' && text_[position_] != '\n') {
      if (room > 0) {
        out += text_[position_];
        --room;
      }
      ++position_;
    }
    if (position_ < block_length_ && text_[position_] == '\r') ++position_;
    if (position_ < block_length_ && text_[position_] == '\n') ++position_;
  };
  if (!text_ || position_ >= block_length_) return false;
  physical(line, kRfcLineMax);
  if (line.empty()) {
    position_ = block_length_;  // the empty line ends the block
    return false;
  }
  while (position_ < block_length_ && is_blank_char(text_[position_])) {
    ++position_;  // a continuation loses its first character
    std::string more;
    physical(more, kRfcLineMax - std::min<std::size_t>(line.size(), kRfcLineMax));
    line += more;
  }
  return true;
}

std::string RfcHeaderReader::value(const char* field) {
  if (!field) return {};
  rewind();
  std::string line;
  while (next_line(line)) {
    if (!starts_nocase(line, field)) continue;
    std::size_t at = std::strlen(field);
    while (at < line.size() && is_blank_char(line[at])) ++at;
    return line.substr(at);
  }
  return {};
}

std::string RfcHeaderReader::address(const char* field) {
  std::string a = rfc_address_of(value(field).c_str());
  const uint16_t bits = header_.origin_net;
  if (a.empty() && have_header_ && (bits & kRfcDigestPart) && !(bits & kRfcDigestHead))
    a = rfc_address_of(head_value(field).c_str());
  return a;
}

std::string RfcHeaderReader::reply_address() {
  switch (reply_mode_) {
    case kReplySender:
      return address(rfc_field::kSender);
    case kReplyReplyTo:
      return address(rfc_field::kReplyTo);
    default:
      return address(rfc_field::kFrom);
  }
}

// The field as the digest's head message has it: the head is the header whose number the part
// keeps at offset 184, looked for at that record first and then through the whole file.
std::string RfcHeaderReader::head_value(const char* field) {
  if (fti_ <= 0 || text_file_ <= 0) return {};
  const uint16_t number = header_.origin_node;
  FtiRecord head{};
  bool found =
      read_fti_record(fti_, static_cast<int32_t>(number) * fti_record_length_, head) == 1 &&
      head.message_number == number;
  if (!found) {
    const int32_t length = file_length(fti_);
    for (int32_t at = 0; length > 0 && at + kFtiRecordSize <= length; at += fti_record_length_) {
      if (read_fti_record(fti_, at, head) != 1) break;
      if (head.message_number == number) {
        found = true;
        break;
      }
    }
  }
  if (!found) return {};
  const std::size_t want = std::min<std::size_t>(head.origin_zone, kHeadBlockMax);
  if (want == 0 || head.text_offset > static_cast<uint32_t>(INT32_MAX)) return {};
  if (file_seek(text_file_, static_cast<int32_t>(head.text_offset), 0) < 0) return {};
  std::vector<char> block(want);
  const int got = file_read(text_file_, block.data(), static_cast<int>(want));
  if (got <= 0) return {};
  RfcHeaderReader head_reader;
  head_reader.set(block.data(), static_cast<std::size_t>(got), static_cast<std::size_t>(got));
  return head_reader.value(field);
}

}  // namespace kelpo
