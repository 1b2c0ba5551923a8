#include "packets/qwk_replies.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/qwk_fields.h"
#include "packets/reply_index_layout.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// "qwkmsg." and the number must fit the 13-byte name field.
constexpr int32_t kMaxReplies = 99999;

bool read_whole(const char* name, std::string& bytes) {
  Handle h = file_open(name, kOpenRead);
  if (h < 0) return false;
  HandleCloser close{h};
  const int32_t length = file_length(h);
  if (length < 0) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  return length == 0 || file_read(h, bytes.data(), length) == length;
}

// The text as QWK carries it: lines split at LF (CR dropped, NUL shown as a blank, as the line
// reader does), byte 227 between lines, none after the last one.
std::string qwk_body(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  bool line_open = false;
  for (char c : text) {
    if (c == '\n') {
      body += static_cast<char>(kQwkLineEnd);
      line_open = false;
      continue;
    }
    if (c == '\r') continue;
    body += c == 0 ? ' ' : c;
    line_open = true;
  }
  // A final line end belongs to the last line, which takes no 227 after it.
  if (!line_open && !body.empty() && static_cast<unsigned char>(body.back()) == kQwkLineEnd)
    body.pop_back();
  return body;
}

std::array<uint8_t, kQwkBlockSize> reply_header_block(const StoredReply& reply, int32_t blocks) {
  std::array<uint8_t, kQwkBlockSize> b;
  b.fill(' ');
  uint8_t* at = b.data();
  at[0] = (reply.flags & kReplyPrivate) ? '*' : ' ';
  // For QWK the area tag holds the conference number as text.
  put_qwk_text(at + 1, 7, reply.area_tag);
  put_qwk_date_time(at, reply.time_stamp);
  char text[80];
  text_upper(reply.to, text);
  put_qwk_text(at + 21, 25, text);
  text_upper(reply.from, text);
  put_qwk_text(at + 46, 25, text);
  put_qwk_text(at + 71, 25, reply.subject);
  if (reply.reply_to != 0) put_qwk_text(at + 108, 8, std::to_string(reply.reply_to).c_str());
  put_qwk_text(at + 116, 6, std::to_string(blocks).c_str());
  at[122] = kQwkActive;
  const int32_t conference = text_to_number(reply.area_tag);
  put_le16(at + 123, static_cast<uint16_t>(std::clamp<int32_t>(conference, 0, 65535)));
  return b;
}

}  // namespace

const char* qwk_too_many_replies_text() {
  return "This reply packet holds more replies than can be read;only the first 99999 are kept";
}

int write_qwk_replies(const char* index_path, const char* target_path, const char* bbs_id,
                      QwkReplyTexts texts) {
  Handle index = file_open(index_path, kOpenRead);
  HandleCloser close_index{index};
  if (index < 0) return 0;
  Handle out = file_create(target_path, 0);
  HandleCloser close_out{out};
  if (out < 0) return 0;

  std::array<uint8_t, kQwkBlockSize> first;
  put_qwk_text(first.data(), kQwkBlockSize, bbs_id);
  if (file_write(out, first.data(), kQwkBlockSize) != kQwkBlockSize) return 0;

  ReplyIndexHeader header;
  // An index without a whole header holds no replies.
  if (!read_reply_index_header(index, header)) return close_out.close() ? 1 : 0;
  const int32_t count = stored_reply_count(header, file_length(index));
  for (int32_t n = 0; n < count; ++n) {
    StoredReply reply;
    if (!read_stored_reply(index, header, n, reply)) break;
    // The name comes from an index that may have travelled in a packet: only a plain name of
    // the current directory is opened (and deleted); a name with a directory part is refused.
    char name[13];
    std::string text;
    if (std::strpbrk(reply.text_file, "/\\") || !plain_packet_file_name(reply.text_file, name) ||
        !read_whole(name, text))
      continue;
    std::string message = qwk_body(text);
    const std::size_t padded = (message.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize;
    message.resize(padded, ' ');
    const int32_t blocks = static_cast<int32_t>(padded / kQwkBlockSize) + 1;
    const auto block = reply_header_block(reply, blocks);
    message.insert(0, reinterpret_cast<const char*>(block.data()), kQwkBlockSize);
    if (file_write(out, message.data(), static_cast<int>(message.size())) !=
        static_cast<int>(message.size()))
      return 0;
    if (texts == QwkReplyTexts::kDelete) file_delete(name);
  }
  return close_out.close() ? 1 : 0;
}

int read_qwk_replies(const char* source_path, const char* index_path, const InfHeader& inf,
                     const QwkNotice& notice) {
  Handle in = file_open(source_path, kOpenRead);
  HandleCloser close_in{in};
  if (in < 0) return 0;
  Handle index = file_create(index_path, 0);
  HandleCloser close_index{index};
  if (index < 0) return 0;

  ReplyIndexHeader header;
  header.header_length = kReplyIndexHeaderSize;
  header.record_length = kStoredReplySize;
  u4ncpy(header.login_name, inf.login_name, sizeof header.login_name);
  u4ncpy(header.alias_name, inf.alias_name, sizeof header.alias_name);
  if (!write_reply_index_header(index, header)) return 0;

  const int64_t length = file_length(in);
  int64_t at = kQwkBlockSize;
  int32_t count = 0;
  std::array<uint8_t, kQwkBlockSize> block{};
  while (at + kQwkBlockSize <= length) {
    if (file_seek(in, static_cast<int32_t>(at), 0) != at ||
        file_read(in, block.data(), kQwkBlockSize) != kQwkBlockSize)
      break;
    // Every message moves on by at least its header, whatever its block count says.
    const int64_t blocks = std::max<int32_t>(qwk_number(block.data() + 116, 6), 1);
    const int64_t text_at = at + kQwkBlockSize;
    const int64_t text_end = std::min(at + blocks * kQwkBlockSize, length);
    at += blocks * kQwkBlockSize;
    if (block[122] != kQwkActive) continue;
    if (count == kMaxReplies) {
      if (notice) notice(qwk_too_many_replies_text());
      break;
    }
    ++count;

    QwkFields fields = qwk_fields_of(block.data());
    StoredReply reply;
    u4ncpy(reply.to, fields.to, sizeof reply.to);
    u4ncpy(reply.from, fields.from, sizeof reply.from);
    u4ncpy(reply.subject, fields.subject, sizeof reply.subject);
    reply.time_stamp =
        static_cast<uint32_t>(std::max<int64_t>(qwk_date_time_epoch(block.data()), 0));
    reply.reply_to = static_cast<uint32_t>(std::max<int32_t>(qwk_number(block.data() + 108, 8), 0));
    char area[8];
    qwk_text(block.data() + 1, 7, area);
    trim_right(area, nullptr);
    u4ncpy(reply.area_tag, area, sizeof reply.area_tag);
    if (block[0] == '*') reply.flags = kReplyPrivate;
    const std::string name = "qwkmsg." + std::to_string(count);
    u4ncpy(reply.text_file, name.c_str(), sizeof reply.text_file);

    std::string text(static_cast<std::size_t>(std::max<int64_t>(text_end - text_at, 0)), '\0');
    if (!text.empty() && (file_seek(in, static_cast<int32_t>(text_at), 0) != text_at ||
                          file_read(in, text.data(), static_cast<int>(text.size())) !=
                              static_cast<int>(text.size())))
      text.clear();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::string converted;
    converted.reserve(text.size() + text.size() / 32);
    for (char c : text) {
      if (static_cast<unsigned char>(c) == kQwkLineEnd)
        converted += "\r\n";
      else
        converted += c;
    }
    Handle out = file_create(name.c_str(), 0);
    if (out < 0) return 0;
    const bool wrote = converted.empty() ||
                       file_write(out, converted.data(), static_cast<int>(converted.size())) ==
                           static_cast<int>(converted.size());
    if (!file_close(out) || !wrote) return 0;

    std::array<uint8_t, kStoredReplySize> record{};
    stored_reply_to_bytes(reply, record);
    if (file_write(index, record.data(), kStoredReplySize) != kStoredReplySize) return 0;
  }
  return close_index.close() ? 1 : 0;
}

}  // namespace kelpo
