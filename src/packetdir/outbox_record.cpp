/*
 * Maps replies field by field between the form record and the index record, in both directions.
 * The packet kind decides which address fields take part, so both calls need the same kind.
 * Neither function touches a file or the packet.
 */
#include "packetdir/outbox_record.h"

#include <cstring>

#include "settings/identity.h"
#include "text/text_utils.h"
#include "writer/fidonet_address.h"

namespace kelpo {

namespace {

bool rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

template <std::size_t N, std::size_t M>
void copy(char (&to)[N], const char (&from)[M]) {
  // The source may lack a terminating zero, so a bounded string is made first.
  u4ncpy(to, std::string(from, strnlen(from, M)).c_str(), N);
}

}  // namespace

StoredReply outbox_stored_reply(const ReplyRecord& r, int kind) {
  StoredReply s;
  copy(s.from, r.from);
  copy(s.to, r.to);
  u4ncpy(s.subject, std::string(r.subject, strnlen(r.subject, sizeof r.subject)).c_str(), 72);
  if (r.is_private) s.flags |= kReplyPrivate;
  // A blank address leaves the zone at 0, which marks a reply without a Fidonet destination; the
  // gateway mark is set only along with a destination.
  if (!rfc_kind(kind) && !is_blank(r.fido_address)) {
    const FidonetAddress a = parse_fidonet_address(r.fido_address);
    s.dest_zone = a.zone;
    s.dest_net = a.net;
    s.dest_node = a.node;
    s.dest_point = a.point;
    s.flags |= kReplyNetmail;
    s.more_flags |= kReplyNetmailMore;
    if (!is_blank(r.internet_address)) s.gateway = 1;
  }
  s.time_stamp = r.time_stamp;
  s.reply_to = r.source_number;
  copy(s.text_file, r.text_file);
  copy(s.area_tag, r.area_tag);
  s.area_flags = r.area_flags;
  if (rfc_kind(kind)) {
    copy(s.internet_address, r.internet_address);
    reply_texts_to_bytes(r, std::span<uint8_t, kReplyStoredTextsSize>(s.internet_texts));
  }
  return s;
}

ReplyRecord outbox_reply_record(const StoredReply& s, int kind) {
  ReplyRecord r;
  copy(r.from, s.from);
  copy(r.to, s.to);
  copy(r.subject, s.subject);
  if (s.dest_zone)
    u4ncpy(r.fido_address,
           format_fidonet_address({s.dest_zone, s.dest_net, s.dest_node, s.dest_point}).c_str(),
           sizeof r.fido_address);
  r.is_private = (s.flags & kReplyPrivate) ? 1 : 0;
  r.time_stamp = s.time_stamp;
  // Only the low 16 bits fit here: 70000 becomes 4464. A caller that needs the full number must
  // carry it over itself.
  r.source_number = static_cast<uint16_t>(s.reply_to);
  copy(r.text_file, s.text_file);
  copy(r.area_tag, s.area_tag);
  r.area_flags = s.area_flags;
  if (rfc_kind(kind)) {
    copy(r.internet_address, s.internet_address);
    reply_texts_from_bytes(s.internet_texts, r);
  }
  return r;
}

}  // namespace kelpo
