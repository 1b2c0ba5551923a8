/*
 * Converts between the record the composer edits and the one the reply index stores. The packet
 * kind decides what is carried: Internet and SOUP take the Internet address and the block of
 * header texts, the other kinds a numeric Fidonet destination with its marks. Names, subject,
 * times, flags and file name go across for every kind. Both functions build a fresh record, so
 * what they do not copy stays at its default.
 */
#include "writer/stored_reply.h"

#include <cstring>

#include "settings/identity.h"
#include "text/text_utils.h"
#include "writer/fidonet_address.h"

namespace kelpo {

namespace {

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

}  // namespace

StoredReply stored_reply_of(const ReplyRecord& record, int kind) {
  StoredReply s;
  // The index limits the names to the host's length; the subject keeps its terminator.
  u4ncpy(s.from, record.from, sizeof s.from);
  u4ncpy(s.to, record.to, sizeof s.to);
  u4ncpy(s.subject, record.subject, sizeof s.subject);
  // A blank address means no net mail: the numbers, marks and gateway flag are then left alone.
  // For Internet and SOUP the Fidonet address is ignored even when filled.
  const bool destination = !is_rfc_kind(kind) && !is_blank(record.fido_address);
  if (destination) {
    const FidonetAddress a = parse_fidonet_address(record.fido_address);
    s.dest_zone = a.zone;
    s.dest_net = a.net;
    s.dest_node = a.node;
    s.dest_point = a.point;
    s.flags |= kReplyNetmail;
    s.more_flags |= kReplyNetmailMore;
    if (!is_blank(record.internet_address)) s.gateway = 1;
  }
  if (record.is_private) s.flags |= kReplyPrivate;
  s.time_stamp = record.time_stamp;
  // Here `reply_to` is the answered message's number, unlike the text of the same name in
  // ReplyRecord.
  s.reply_to = record.source_number;
  u4ncpy(s.text_file, record.text_file, sizeof s.text_file);
  u4ncpy(s.area_tag, record.area_tag, sizeof s.area_tag);
  s.area_flags = record.area_flags;
  if (is_rfc_kind(kind)) {
    u4ncpy(s.internet_address, record.internet_address, sizeof s.internet_address);
    reply_texts_to_bytes(record, std::span<uint8_t, kReplyStoredTextsSize>(s.internet_texts));
  }
  return s;
}

ReplyRecord reply_record_of(const StoredReply& stored, int kind) {
  // The area number and the source text are not stored, so they come back empty.
  ReplyRecord r;
  u4ncpy(r.from, stored.from, sizeof r.from);
  u4ncpy(r.to, stored.to, sizeof r.to);
  u4ncpy(r.subject, stored.subject, sizeof r.subject);
  // Zone 0 stands for no destination, whatever the other numbers hold.
  if (stored.dest_zone != 0)
    u4ncpy(r.fido_address,
           format_fidonet_address(
               {stored.dest_zone, stored.dest_net, stored.dest_node, stored.dest_point})
               .c_str(),
           sizeof r.fido_address);
  r.is_private = (stored.flags & kReplyPrivate) ? 1 : 0;
  r.time_stamp = stored.time_stamp;
  r.source_number = static_cast<uint16_t>(stored.reply_to);
  u4ncpy(r.text_file, stored.text_file, sizeof r.text_file);
  u4ncpy(r.area_tag, stored.area_tag, sizeof r.area_tag);
  r.area_flags = stored.area_flags;
  if (is_rfc_kind(kind)) {
    u4ncpy(r.internet_address, stored.internet_address, sizeof r.internet_address);
    // Fills Cc to the end of the record only, so the fields set above are kept.
    reply_texts_from_bytes(stored.internet_texts, r);
  }
  return r;
}

}  // namespace kelpo
