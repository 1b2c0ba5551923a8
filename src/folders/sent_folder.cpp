/*
 * Turns replies into Mail-Sent records: the fixed fields are laid out in the folder's own record
 * buffer, the message text is built with its header in front, and the append stores the result.
 * The bulk import walks a reply index and sends its entries through that same single-reply path.
 */
#include "folders/sent_folder.h"

#include <cstring>

#include "settings/identity.h"
#include "storage/record_layout.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {}  // namespace

int save_to_sent(RecordFile& folder, const std::string& dir, const StoredReply& reply,
                 const RfcIdentity& identity) {
  if (!folder.is_open()) return 0;
  uint8_t* r = folder.record();
  // Clears what the previous record left in the shared buffer.
  std::memset(r, 0, kSentRecordSize);
  const ReplyInternetFields fields = reply_internet_fields(reply);
  // A news reply with nobody named shows where it went.
  const bool news_to_nobody = identity.kind == kPacketSoup && reply.to[0] == '\0';
  const std::string to = news_to_nobody ? fields.newsgroups.substr(0, 35)
                                        : std::string(reply.to, strnlen(reply.to, sizeof reply.to));
  u4ncpy(reinterpret_cast<char*>(r + kSentToAt), to.c_str(), 36);
  // A 10-character subject gives a bound of 11; one of 71 or more gives 72, the field's width.
  u4ncpy(reinterpret_cast<char*>(r + kSentSubjectAt), reply.subject,
         std::min<std::size_t>(72, strnlen(reply.subject, sizeof reply.subject) + 1));
  put_le32(r + kSentTimeAt, reply.time_stamp);
  uint16_t header_length = 0;
  const std::string message = prefixed_message_text(dir, reply, identity, &header_length, true);
  // Known only once the text is built, and needed in the record before the append.
  put_le16(r + kSentHeaderLengthAt, header_length);
  return rf_append(folder, message);
}

int import_reply_index(RecordFile& folder, const std::string& dir, const std::string& index_path,
                       const RfcIdentity& identity) {
  const File h_file = File::open(index_path.c_str(), kOpenRead);
  if (!h_file) return 0;
  const Handle h = h_file.get();
  ReplyIndexHeader header;
  if (!read_reply_index_header(h, header)) return 0;
  const int32_t count = stored_reply_count(header, file_length(h));
  int stored = 0;
  for (int32_t n = 0; n < count; ++n) {
    StoredReply reply;
    if (!read_stored_reply(h, header, n, reply)) break;
    // Replies appended before a failure are not taken back; the smaller count tells the caller.
    if (!save_to_sent(folder, dir, reply, identity)) break;
    ++stored;
  }
  return stored;
}

}  // namespace kelpo
