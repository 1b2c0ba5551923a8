/*
 * Turns stored replies into a QWK reply file and back. Writing walks the index record by record,
 * loads the text file a record names, recodes its line ends, pads it to whole blocks and puts a
 * header block in front. Reading steps from header to header by the block count, writes active
 * messages to numbered text files and appends a record for them to a new index. Both directions
 * use text files by bare name, so they count on the current directory being the one that holds
 * them.
 */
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

// An empty file succeeds with empty bytes; false means the file could not be opened, measured or
// read in full. The caller needs the difference: an empty reply still becomes a message, an
// unreadable one is left out.
bool read_whole(const char* name, std::string& bytes) {
  File h = File::open(name, kOpenRead);
  if (!h) return false;
  const int32_t length = file_length(h.get());
  if (length < 0) return false;
  bytes.assign(static_cast<std::size_t>(length), '\0');
  return length == 0 || file_read(h.get(), bytes.data(), length) == length;
}

// The text as QWK carries it: lines split at LF (CR dropped, NUL shown as a blank, as the line
// reader does), byte 227 between lines, none after the last one.
std::string qwk_body(const std::string& text) {
  std::string body;
  body.reserve(text.size());
  // False at the start and right after a line end. It tells a closing line end from a last line
  // that itself ends in the character 227: "a\nb\n" gives a, 227, b, while the 227 of an
  // unfinished last line is kept.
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
  QwkHeader h;
  h.status = (reply.flags & kReplyPrivate) ? '*' : ' ';
  // For QWK the area tag holds the conference number as text.
  u4ncpy(h.number, reply.area_tag, sizeof h.number);
  put_qwk_date_time(h, reply.time_stamp);
  // The fields to and from are both 36 bytes, so one buffer serves both; it has to grow if from
  // ever becomes longer than to.
  char text[sizeof reply.to];
  text_upper(reply.to, text);
  u4ncpy(h.to, text, sizeof h.to);
  text_upper(reply.from, text);
  u4ncpy(h.from, text, sizeof h.from);
  u4ncpy(h.subject, reply.subject, sizeof h.subject);
  if (reply.reply_to != 0)
    u4ncpy(h.reference, std::to_string(reply.reply_to).c_str(), sizeof h.reference);
  u4ncpy(h.blocks, std::to_string(blocks).c_str(), sizeof h.blocks);
  h.active = kQwkActive;
  // The conference goes into the header twice, as text and as a 16-bit number. Clamping keeps a
  // large number from wrapping in the cast: 70000 is stored as 65535, not as 4464.
  const int32_t conference = text_to_number(reply.area_tag);
  h.conference = static_cast<uint16_t>(std::clamp<int32_t>(conference, 0, 65535));
  return qwk_header_bytes(h);
}

}  // namespace

const char* qwk_too_many_replies_text() {
  return "This reply packet holds more replies than can be read;only the first 99999 are kept";
}

int write_qwk_replies(const char* index_path, const char* target_path, const char* bbs_id,
                      QwkReplyTexts texts) {
  File index = File::open(index_path, kOpenRead);
  if (!index) return 0;
  File out = File::create(target_path, 0);
  if (!out) return 0;

  std::array<uint8_t, kQwkBlockSize> first;
  put_qwk_text(first.data(), kQwkBlockSize, bbs_id);
  if (file_write(out.get(), first.data(), kQwkBlockSize) != kQwkBlockSize) return 0;

  ReplyIndexHeader header;
  // An index without a whole header holds no replies.
  if (!read_reply_index_header(index.get(), header)) return out.close() ? 1 : 0;
  const int32_t count = stored_reply_count(header, file_length(index.get()));
  for (int32_t n = 0; n < count; ++n) {
    StoredReply reply;
    if (!read_stored_reply(index.get(), header, n, reply)) break;
    // The name comes from an index that may have travelled in a packet: only a plain name of
    // the current directory is opened (and deleted); a name with a directory part is refused.
    char name[13];
    std::string text;
    if (std::strpbrk(reply.text_file, "/\\") || !plain_packet_file_name(reply.text_file, name) ||
        !read_whole(name, text))
      continue;
    std::string message = qwk_body(text);
    // Rounded up to whole 128-byte blocks, and the count below adds 1 for the header block: a body
    // of 130 bytes is padded to 256 and counts 3 blocks, an empty body stays at 0 and counts 1.
    // The count must match the bytes written, since a reader finds the next header by it.
    const std::size_t padded = (message.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize;
    message.resize(padded, ' ');
    const int32_t blocks = static_cast<int32_t>(padded / kQwkBlockSize) + 1;
    const auto block = reply_header_block(reply, blocks);
    message.insert(0, reinterpret_cast<const char*>(block.data()), kQwkBlockSize);
    if (file_write(out.get(), message.data(), static_cast<int>(message.size())) !=
        static_cast<int>(message.size()))
      return 0;
    if (texts == QwkReplyTexts::kDelete) file_delete(name);
  }
  return out.close() ? 1 : 0;
}

int read_qwk_replies(const char* source_path, const char* index_path, const InfHeader& inf,
                     const QwkNotice& notice) {
  File in = File::open(source_path, kOpenRead);
  if (!in) return 0;
  File index = File::create(index_path, 0);
  if (!index) return 0;

  ReplyIndexHeader header;
  // The records appended below are this long and follow the header without a gap, so both lengths
  // must agree with what is written or the index cannot be read back.
  header.header_length = kReplyIndexHeaderSize;
  header.record_length = kStoredReplySize;
  u4ncpy(header.login_name, inf.login_name, sizeof header.login_name);
  u4ncpy(header.alias_name, inf.alias_name, sizeof header.alias_name);
  if (!write_reply_index_header(index.get(), header)) return 0;

  const int64_t length = file_length(in.get());
  // The first block holds the BBS id and no message, so the walk starts at the second one.
  int64_t at = kQwkBlockSize;
  int32_t count = 0;
  std::array<uint8_t, kQwkBlockSize> block{};
  while (at + kQwkBlockSize <= length) {
    if (file_seek(in.get(), static_cast<int32_t>(at), 0) != at ||
        file_read(in.get(), block.data(), kQwkBlockSize) != kQwkBlockSize)
      break;
    // Every message moves on by at least its header, whatever its block count says.
    const QwkHeader head = qwk_header_from_bytes(block.data());
    const int64_t blocks = std::max<int32_t>(qwk_number(head.blocks), 1);
    const int64_t text_at = at + kQwkBlockSize;
    // With 3 blocks at 128, the text is bytes 256 to 511 and the next header is at 512. A count
    // that runs past the end of the file is cut to the file length; a count of 1 leaves no text.
    const int64_t text_end = std::min(at + blocks * kQwkBlockSize, length);
    // Moved on before the checks below, so that skipping an inactive message still reaches the
    // next header.
    at += blocks * kQwkBlockSize;
    if (head.active != kQwkActive) continue;
    if (count == kMaxReplies) {
      if (notice) notice(qwk_too_many_replies_text());
      break;
    }
    // Inactive messages are not counted, so the text file names have no gaps and number N belongs
    // to record N - 1 of the index.
    ++count;

    QwkFields fields = qwk_fields_of(head);
    StoredReply reply;
    u4ncpy(reply.to, fields.to, sizeof reply.to);
    u4ncpy(reply.from, fields.from, sizeof reply.from);
    u4ncpy(reply.subject, fields.subject, sizeof reply.subject);
    // A negative time becomes 0, because the cast to unsigned would turn it into a date far in the
    // future.
    reply.time_stamp = static_cast<uint32_t>(std::max<int64_t>(qwk_date_time_epoch(head), 0));
    reply.reply_to = static_cast<uint32_t>(std::max<int32_t>(qwk_number(head.reference), 0));
    char area[sizeof head.number];
    u4ncpy(area, head.number, sizeof area);
    trim_right(area, nullptr);
    u4ncpy(reply.area_tag, area, sizeof reply.area_tag);
    if (head.status == '*') reply.flags = kReplyPrivate;
    const std::string name = "qwkmsg." + std::to_string(count);
    u4ncpy(reply.text_file, name.c_str(), sizeof reply.text_file);

    // A text that cannot be read in full becomes empty, but the reply keeps its record. The blanks
    // that fill up the last block are stripped next, and with them blanks that ended the text
    // itself.
    std::string text(static_cast<std::size_t>(std::max<int64_t>(text_end - text_at, 0)), '\0');
    if (!text.empty() && (file_seek(in.get(), static_cast<int32_t>(text_at), 0) != text_at ||
                          file_read(in.get(), text.data(), static_cast<int>(text.size())) !=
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
    File out = File::create(name.c_str(), 0);
    if (!out) return 0;
    const bool wrote = converted.empty() || file_write(out.get(), converted.data(),
                                                       static_cast<int>(converted.size())) ==
                                                static_cast<int>(converted.size());
    // The close comes first in the test, so it runs even after a failed write, and its own failure
    // counts as well.
    if (!out.close() || !wrote) return 0;

    // At 320 bytes the record ends before internet_texts, so that field is not stored.
    std::array<uint8_t, kStoredReplySize> record{};
    stored_reply_to_bytes(reply, record);
    if (file_write(index.get(), record.data(), kStoredReplySize) != kStoredReplySize) return 0;
  }
  return index.close() ? 1 : 0;
}

}  // namespace kelpo
